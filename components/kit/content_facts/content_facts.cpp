#include "components/kit/content_facts/content_facts.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "components/base/json/text_reader.h"
#include "components/base/text/ascii.h"
#include "components/base/text/utf8.h"
#include "components/base/url/url.h"

namespace vantorel::kit::content_facts {

namespace {

namespace text = base::text;

// A text with many http matches that are no links would make the link search try a candidate,
// up to the end of the text, at every one of them; past this many the search gives up.
constexpr int kMaxLinkCandidates = 32;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char c) { return is_ascii_digit(c) || is_ascii_letter(c); }
bool all_ascii_digits(std::string_view s) { return std::ranges::all_of(s, is_ascii_digit); }

// Alphabetic, or a number of general category Nd, Nl or No.
bool is_alphanumeric(char32_t c) {
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Whether every character of `s` passes `test`; an ill-formed byte passes nothing.
template <class Test>
bool all_chars(std::string_view s, Test test) {
  for (std::size_t i = 0; i < s.size();) {
    const auto step = text::decode_utf8(s, i);
    if (!step.valid || !test(step.scalar)) return false;
    i += step.length;
  }
  return true;
}

bool has_white_space(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto step = text::decode_utf8(s, i);
    if (step.valid && text::is_white_space(step.scalar)) return true;
    i += step.length;
  }
  return false;
}

bool starts_with_white_space(std::string_view s) {
  if (s.empty()) return false;
  const auto step = text::decode_utf8(s, 0);
  return step.valid && text::is_white_space(step.scalar);
}

std::uint32_t saturate(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// The lines of `s`: split at line feeds, a carriage return before the line feed dropped, no
// line after a final line feed.
std::vector<std::string_view> lines_of(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    const std::size_t lf = s.find('\n');
    std::string_view line = s.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    s = lf == std::string_view::npos ? std::string_view() : s.substr(lf + 1);
  }
  return lines;
}

std::size_t count_lines(std::string_view s) {
  if (s.empty()) return 0;
  return static_cast<std::size_t>(std::ranges::count(s, '\n')) + (s.back() == '\n' ? 0 : 1);
}

// The decimal conversion: an optional sign, digits, an optional fraction and exponent, or the
// words for infinity and not-a-number. A value beyond the range of a double reads as an
// infinity, one too small for it as zero.
std::optional<double> read_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range && end == last) {
    long double wide = 0;
    const auto [wide_end, wide_ec] = std::from_chars(first, last, wide);
    if (wide_ec == std::errc() && wide_end == last) {
      value = static_cast<double>(wide);
    } else {
      // Beyond even the wide range: the exponent's sign tells large from small.
      const std::size_t e = s.find_first_of("eE");
      const bool small = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
      value = small ? 0.0 : std::numeric_limits<double>::infinity();
    }
    ec = std::errc();
  }
  if (ec != std::errc() || end != last) return std::nullopt;
  return negative ? -value : value;
}

// Whether `piece` reads as a number from 0 to `max`; with `percent` it must end with "%" (which
// is removed) and lie from 0 to 100 instead. NaN fails every comparison and so every range.
bool in_range(std::string_view piece, double max, bool percent) {
  if (percent) {
    if (!piece.ends_with('%')) return false;
    piece.remove_suffix(1);
    max = 100;
  }
  const auto value = read_decimal(piece);
  return value && *value >= 0 && *value <= max;
}

bool in_range_or_percent(std::string_view piece, double max) {
  return in_range(piece, max, piece.ends_with('%'));
}

// --- the tests, each on the trimmed text ---

bool is_url(std::string_view t) {
  if (t.empty() || has_white_space(t)) return false;
  if (t.size() > 4 && text::starts_with_ignoring_ascii_case(t, "www.")) {
    const auto url = base::Url::parse("https://" + std::string(t));
    return url && !url->hostname().empty();
  }
  const auto url = base::Url::parse(t);
  if (!url) return false;
  if (url->scheme() == "mailto") return !url->pathname().empty();
  if (url->scheme() == "http" || url->scheme() == "https") return !url->hostname().empty();
  return false;
}

bool is_email(std::string_view t) {
  const std::size_t at = t.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view local = t.substr(0, at);
  const std::string_view domain = t.substr(at + 1);

  constexpr std::string_view kLocalPunctuation = ".!#$%&'*+/=?^_`{|}~-";
  if (text::count_chars(local) > 64 || local.starts_with('.') || local.ends_with('.') ||
      local.find("..") != std::string_view::npos) {
    return false;
  }
  const bool local_ok = all_chars(local, [&](char32_t c) {
    return is_alphanumeric(c) || (c < 0x80 && kLocalPunctuation.find(static_cast<char>(c)) !=
                                                  std::string_view::npos);
  });
  if (!local_ok) return false;

  std::size_t labels = 0;
  std::string_view last;
  for (std::string_view rest = domain;;) {
    const std::size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.starts_with('-') || label.ends_with('-') ||
        !all_chars(label, [](char32_t c) { return c == U'-' || is_alphanumeric(c); })) {
      return false;
    }
    ++labels;
    last = label;
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  return labels >= 2 && text::count_chars(last) >= 2 && !all_ascii_digits(last);
}

bool is_phone(std::string_view t) {
  std::string_view s = t;
  const bool plus = s.starts_with('+');
  if (plus) s.remove_prefix(1);
  if (s.empty()) return false;
  std::size_t digits = 0;
  std::size_t opens = 0;
  std::size_t closes = 0;
  std::size_t open_at = 0;
  std::size_t close_at = 0;
  bool separator = false;  // any separator but "."
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (is_ascii_digit(c)) {
      ++digits;
    } else if (c == '(') {
      ++opens;
      open_at = i;
      separator = true;
    } else if (c == ')') {
      ++closes;
      close_at = i;
      separator = true;
    } else if (c == ' ' || c == '-') {
      separator = true;
    } else if (c != '.') {
      return false;
    }
  }
  if (digits < 7 || digits > 15 || !(plus || separator)) return false;
  if (opens > 1 || closes != opens || (opens == 1 && close_at < open_at)) return false;
  if (!is_ascii_digit(s.front()) && s.front() != '(') return false;
  if (!is_ascii_digit(t.back()) && t.back() != ')') return false;
  return !is_date(t);
}

bool is_json(std::string_view t) {
  if (t.empty() || (t.front() != '{' && t.front() != '[')) return false;
  base::json::TextReader reader(t);
  return reader.skip().has_value() && reader.end().has_value();
}

bool is_hex_color(std::string_view t) {
  if (t.size() != 4 && t.size() != 5 && t.size() != 7 && t.size() != 9) return false;
  return std::ranges::all_of(t.substr(1), [](char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool is_color(std::string_view t) {
  if (t.starts_with('#')) return is_hex_color(t);
  return functional_color(text::ascii_lowercase(t));
}

// A slash-separated date such as 2024/1/15, 12/25/2024 or 1/2/24, which reads as a division but
// is not meant as one.
bool is_slash_date(std::string_view t) {
  std::array<std::size_t, 3> lengths{};
  std::size_t pieces = 0;
  for (std::string_view rest = t;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (pieces == lengths.size() || piece.empty() || !all_ascii_digits(piece)) return false;
    lengths[pieces++] = piece.size();
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  if (pieces != 3) return false;
  const auto [a, b, c] = lengths;
  return (a == 4 && b <= 2 && c <= 2) || (a <= 2 && b <= 2 && c >= 2 && c <= 4);
}

std::optional<double> math_value_of(std::string_view t) {
  constexpr std::string_view kMathCharacters = "0123456789 %()*+-./^";
  if (t.find_first_not_of(kMathCharacters) != std::string_view::npos) return std::nullopt;
  MathParser parser(t);
  const auto value = parser.expr(0);
  if (!value || t.find_first_not_of(' ', parser.pos) != std::string_view::npos) return std::nullopt;
  if (!std::isfinite(*value) || parser.operators < 1) return std::nullopt;
  if (is_date(t) || is_slash_date(t)) return std::nullopt;
  return value;
}

bool is_number(std::string_view t) {
  std::string_view s = t;
  if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
  std::string_view integer = s;
  if (const std::size_t dot = s.find('.'); dot != std::string_view::npos) {
    integer = s.substr(0, dot);
    const std::string_view fraction = s.substr(dot + 1);
    if (fraction.empty() || !all_ascii_digits(fraction)) return false;
  } else if (integer.empty()) {
    return false;
  }
  if (all_ascii_digits(integer)) return true;

  // Grouped thousands: the first non-digit character is the separator, used throughout.
  const std::size_t first_sep = static_cast<std::size_t>(
      std::ranges::find_if_not(integer, is_ascii_digit) - integer.begin());
  const auto step = text::decode_utf8(integer, first_sep);
  if (!step.valid) return false;
  const char32_t c = step.scalar;
  if (c != U',' && c != U'_' && c != U'\u2009' && c != U'\u202F') return false;
  const std::string_view separator = integer.substr(first_sep, step.length);
  bool first = true;
  for (std::string_view rest = integer;;) {
    const std::size_t at = rest.find(separator);
    const std::string_view group = rest.substr(0, at);
    if (!all_ascii_digits(group)) return false;
    if (first ? group.empty() || group.size() > 3 : group.size() != 3) return false;
    first = false;
    if (at == std::string_view::npos) return true;
    rest = rest.substr(at + separator.size());
  }
}

bool is_path(std::string_view t) {
  if (t.size() < 2 || t.find_first_of("\r\n") != std::string_view::npos) return false;
  std::size_t prefix = 0;
  if (t.starts_with("~/")) {
    if (t.size() < 3) return false;
    prefix = 2;
  } else if (t.starts_with('/')) {
    prefix = 1;
  } else if (t.size() >= 4 && is_ascii_letter(t[0]) && t[1] == ':' &&
             (t[2] == '\\' || t[2] == '/')) {
    prefix = 3;
  } else {
    return false;
  }
  return t[prefix] != '/' && !starts_with_white_space(t.substr(prefix));
}

bool is_keyword_line(std::string_view line) {
  if (line.starts_with("if (") || line.starts_with("#include")) return true;
  constexpr std::array<std::string_view, 9> kKeywords = {
      "fn", "function", "def", "class", "import", "return", "const", "let", "var"};
  for (const std::string_view keyword : kKeywords) {
    if (!line.starts_with(keyword)) continue;
    const std::string_view rest = line.substr(keyword.size());
    if (rest.empty()) return true;
    const auto step = text::decode_utf8(rest, 0);
    if (step.scalar != U'_' && !(step.valid && is_alphanumeric(step.scalar))) return true;
  }
  return false;
}

// Leading white space of a line: its bytes, up to the first character that is not white space.
std::string_view leading_white_space(std::string_view line) {
  const std::string_view rest = text::trim_white_space(line);
  if (rest.empty()) return line;
  return line.substr(0, static_cast<std::size_t>(rest.data() - line.data()));
}

bool is_code(std::string_view t, bool json) {
  if (json) return false;
  const auto lines = lines_of(t);
  if (lines.size() < 2) return false;

  bool closing = false;
  bool keyword = false;
  std::size_t indented = 0;
  bool spaces_only = true;
  bool tabs_only = true;
  for (const std::string_view line : lines) {
    const std::string_view trimmed = text::trim_white_space(line);
    if (trimmed.empty()) continue;
    closing = closing || trimmed.ends_with('{') || trimmed.ends_with('}') || trimmed.ends_with(';');
    keyword = keyword || is_keyword_line(trimmed);
    const std::string_view indent = leading_white_space(line);
    if (indent.empty()) continue;
    ++indented;
    spaces_only = spaces_only && indent.find_first_not_of(' ') == std::string_view::npos;
    tabs_only = tabs_only && indent.find_first_not_of('\t') == std::string_view::npos;
  }
  const bool indentation = indented >= 2 && (spaces_only || tabs_only);
  return int{closing} + int{indentation} + int{keyword} >= 2;
}

// The candidate link at `start`: the printable ASCII run that follows, with trailing punctuation
// and unbalanced closing brackets cut off.
std::string_view link_candidate(std::string_view text, std::size_t start) {
  constexpr std::string_view kStoppers = "\"'<>`";
  constexpr std::array<std::pair<char, char>, 3> kPairs = {{{'(', ')'}, {'[', ']'}, {'{', '}'}}};
  std::array<std::size_t, 3> open{};
  std::array<std::size_t, 3> close{};
  std::size_t end = start;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c < 0x21 || c > 0x7E || kStoppers.find(c) != std::string_view::npos) break;
    for (std::size_t k = 0; k < kPairs.size(); ++k) {
      open[k] += c == kPairs[k].first;
      close[k] += c == kPairs[k].second;
    }
  }
  std::string_view candidate = text.substr(start, end - start);
  constexpr std::string_view kTrailing = ",.:;!?";
  while (!candidate.empty()) {
    const char last = candidate.back();
    bool cut = kTrailing.find(last) != std::string_view::npos;
    for (std::size_t k = 0; k < kPairs.size() && !cut; ++k) {
      if (last == kPairs[k].second && close[k] > open[k]) {
        --close[k];
        cut = true;
      }
    }
    if (!cut) break;
    candidate.remove_suffix(1);
  }
  return candidate;
}

std::optional<std::string> first_link(std::string_view text) {
  const std::string lower = text::ascii_lowercase(text);
  const std::string_view haystack = lower;
  int candidates = 0;
  for (std::size_t from = 0; candidates < kMaxLinkCandidates;) {
    const std::size_t at = haystack.find("http", from);
    if (at == std::string_view::npos) return std::nullopt;
    from = at + 4;
    const std::string_view rest = haystack.substr(at);
    if (!rest.starts_with("http://") && !rest.starts_with("https://")) continue;
    if (at > 0 && is_ascii_alnum(text[at - 1])) continue;
    ++candidates;
    const std::string_view candidate = link_candidate(text, at);
    const auto url = base::Url::parse(candidate);
    if (url && !url->hostname().empty()) return std::string(candidate);
  }
  return std::nullopt;
}

}  // namespace

bool is_time_with_zone(std::string_view s) {
  const auto two_digits = [&](std::size_t at, int max) {
    if (at + 2 > s.size() || !is_ascii_digit(s[at]) || !is_ascii_digit(s[at + 1])) return false;
    return (s[at] - '0') * 10 + (s[at + 1] - '0') <= max;
  };
  if (s.size() < 5 || !two_digits(0, 23) || s[2] != ':' || !two_digits(3, 59)) return false;
  std::size_t i = 5;
  if (i < s.size() && s[i] == ':') {
    if (!two_digits(i + 1, 60)) return false;
    i += 3;
    if (i < s.size() && s[i] == '.') {
      const std::size_t digits = i + 1;
      i = digits;
      while (i < s.size() && is_ascii_digit(s[i])) ++i;
      if (i == digits) return false;
    }
  }
  const std::string_view zone = s.substr(i);
  if (zone.empty() || zone == "Z" || zone == "z") return true;
  if (zone.front() != '+' && zone.front() != '-') return false;
  switch (zone.size()) {
    case 3:
      return two_digits(i + 1, 23);
    case 5:
      return two_digits(i + 1, 23) && two_digits(i + 3, 59);
    case 6:
      return two_digits(i + 1, 23) && zone[3] == ':' && two_digits(i + 4, 59);
    default:
      return false;
  }
}

bool is_date(std::string_view s) {
  if (s.size() < 10) return false;
  // The 11th byte must start a character, so that the date is cut at a character boundary.
  if (s.size() > 10 && (static_cast<unsigned char>(s[10]) & 0xC0) == 0x80) return false;
  const std::string_view date = s.substr(0, 10);
  const char sep = date[4];
  if ((sep != '-' && sep != '/') || date[7] != sep) return false;
  if (!all_ascii_digits(date.substr(0, 4)) || !all_ascii_digits(date.substr(5, 2)) ||
      !all_ascii_digits(date.substr(8, 2))) {
    return false;
  }
  const auto number = [&](std::size_t at, std::size_t len) {
    int n = 0;
    for (const char c : date.substr(at, len)) n = n * 10 + (c - '0');
    return n;
  };
  const std::chrono::year_month_day ymd{std::chrono::year{number(0, 4)},
                                        std::chrono::month{static_cast<unsigned>(number(5, 2))},
                                        std::chrono::day{static_cast<unsigned>(number(8, 2))}};
  if (!ymd.ok()) return false;
  if (s.size() == 10) return true;
  const char t = s[10];
  return sep == '-' && (t == 'T' || t == 't' || t == ' ') && is_time_with_zone(s.substr(11));
}

bool functional_color(std::string_view s) {
  const std::size_t open = s.find('(');
  if (open == std::string_view::npos || open + 1 == s.size() || !s.ends_with(')')) return false;
  const std::string_view name = s.substr(0, open);
  const bool rgb = name == "rgb" || name == "rgba";
  const bool hsl = name == "hsl" || name == "hsla";
  if (!rgb && !hsl) return false;

  std::array<std::string_view, 4> pieces;
  std::size_t count = 0;
  const std::string_view args = s.substr(open + 1, s.size() - open - 2);
  std::size_t piece_start = 0;
  const auto take = [&](std::size_t end) {
    if (end > piece_start) {
      if (count == pieces.size()) return false;
      pieces[count++] = args.substr(piece_start, end - piece_start);
    }
    return true;
  };
  for (std::size_t i = 0; i < args.size();) {
    const auto step = text::decode_utf8(args, i);
    const bool split =
        args[i] == ',' || args[i] == '/' || (step.valid && text::is_white_space(step.scalar));
    if (split) {
      if (!take(i)) return false;
      piece_start = i + step.length;
    }
    i += step.length;
  }
  if (!take(args.size()) || count < 3) return false;

  if (count == 4 && !in_range_or_percent(pieces[3], 1)) return false;
  if (rgb) {
    return std::all_of(pieces.begin(), pieces.begin() + 3,
                       [](std::string_view p) { return in_range_or_percent(p, 255); });
  }
  std::string_view hue = pieces[0];
  if (hue.ends_with("deg")) hue.remove_suffix(3);
  const auto hue_value = read_decimal(hue);
  return hue_value && std::isfinite(*hue_value) && in_range(pieces[1], 100, true) &&
         in_range(pieces[2], 100, true);
}

ContentFacts detect_content(std::string_view whole) {
  ContentFacts facts;
  facts.char_count = saturate(text::count_chars(whole));
  facts.line_count = saturate(count_lines(whole));
  if (whole.size() > kMaxAnalysedBytes) {
    facts.kinds = {ContentKind::Text};
    return facts;
  }

  const std::string_view t = text::trim_white_space(whole);
  const bool json = is_json(t);
  facts.math_value = math_value_of(t);
  const std::pair<ContentKind, bool> tests[] = {
      {ContentKind::Url, is_url(t)},
      {ContentKind::Email, is_email(t)},
      {ContentKind::Phone, is_phone(t)},
      {ContentKind::Json, json},
      {ContentKind::Color, is_color(t)},
      {ContentKind::Date, is_date(t)},
      {ContentKind::Math, facts.math_value.has_value()},
      {ContentKind::Number, is_number(t)},
      {ContentKind::Path, is_path(t)},
      {ContentKind::Code, is_code(t, json)},
  };
  for (const auto& [kind, holds] : tests) {
    if (holds) facts.kinds.push_back(kind);
  }
  facts.kinds.push_back(ContentKind::Text);
  facts.link = first_link(whole);
  return facts;
}

}  // namespace vantorel::kit::content_facts
