// URLs in free text. The scan tries the start tests at every character; a position where one holds
// starts a candidate that runs to the next terminator (or, at the end of the text, as far as the
// trailing scan accepts), which is read as a URL and shortened from its end until it reads.
//
// Hostile text must not make this quadratic. Every "first X at or after i" question the scan asks
// moves forward with the scan, so each is a cursor that never goes back; the runs a candidate's
// read measures are remembered by the TextIndex; and shortening a candidate jumps straight to the
// longest prefix that can read instead of dropping one character at a time (a read only fails
// when no host can be read, and which prefixes carry a host is known from the host's runs).

#include <optional>

#include "components/base/text/utf8.h"
#include "components/text/content_helpers/extractor/uri_scheme.h"
#include "components/text/content_helpers/extractor/url_nom.h"
#include "components/text/content_helpers/extractor/url_reader.h"

namespace vantorel::text::content_helpers::extractor::url_nom {

namespace {

using detail::TextIndex;

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kLongestDottedDigits = 15;
// At most this many bytes between "[" and "]" of a bracketed IP host in free text.
constexpr std::size_t kLongestBracketedHost = 39;

bool is_terminator(char c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '"':
    case '\'':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_path_byte(char c) {
  switch (c) {
    case '#':
    case '%':
    case '&':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '_':
    case '~':
      return true;
    default:
      return detail::is_ascii_alnum(static_cast<unsigned char>(c));
  }
}

// "First index >= i where the predicate holds", for questions whose i never decreases: the answer
// to one question also answers every later one up to it.
template <typename Predicate>
class Cursor {
 public:
  Cursor(std::string_view text, Predicate predicate) : text_(text), predicate_(predicate) {}

  std::size_t first_from(std::size_t i) {
    if (asked_ != kNone && i >= asked_ && (answer_ == kNone || i <= answer_)) return answer_;
    std::size_t j = i;
    while (j < text_.size() && !predicate_(text_, j)) ++j;
    asked_ = i;
    answer_ = j < text_.size() ? j : kNone;
    return answer_;
  }

 private:
  std::string_view text_;
  Predicate predicate_;
  std::size_t asked_ = kNone;
  std::size_t answer_ = kNone;
};

class Scan {
 public:
  explicit Scan(std::string_view text) : text_(text), index_(text) {}

  std::vector<UrlMatch> run() {
    std::vector<UrlMatch> matches;
    std::size_t p = 0;
    while (p < text_.size()) {
      if (auto found = candidate_at(p)) {
        if (auto match = read_candidate(p, *found)) {
          p = match->end;
          matches.push_back(std::move(*match));
          continue;
        }
      }
      p += base::text::decode_utf8(text_, p).length;
    }
    return matches;
  }

 private:
  // Where the candidate starting at p ends, when a start test holds at p.
  std::optional<std::size_t> candidate_at(std::size_t p) {
    const char c = text_[p];
    if (c == '[') {
      const std::size_t close = bracketed_ip_end(p);
      if (close == kNone) return std::nullopt;
      const std::size_t t = terminators_.first_from(close + 1);
      return t != kNone ? t : trailing_end(p);
    }
    if (!(scheme_starts(p) || dotted_digits_start(p) || user_info_starts(p) || domain_starts(p))) {
      return std::nullopt;
    }
    const std::size_t t = terminators_.first_from(p);
    return t != kNone ? t : trailing_end(p);
  }

  // The index of the "]" of a bracketed IPv4 or IPv6 address at p, or kNone.
  std::size_t bracketed_ip_end(std::size_t p) const {
    const std::size_t found = text_.substr(p + 1, kLongestBracketedHost + 1).find(']');
    if (found == kNone) return kNone;
    const std::size_t close = p + 1 + found;
    const std::string_view inner = text_.substr(p + 1, close - p - 1);
    if (!detail::parse_ipv4(inner) && !detail::parse_ipv6(inner)) return kNone;
    return close;
  }

  bool scheme_starts(std::size_t p) {
    const char c = text_[p];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    const std::size_t separator = scheme_separators_.first_from(p);
    if (separator == kNone || separator - p > uri_schemes::longest_scheme_bytes()) return false;
    return uri_schemes::UriScheme::from_scheme_str(text_.substr(p, separator - p)).has_value();
  }

  bool dotted_digits_start(std::size_t p) const {
    if (!is_digit(text_[p])) return false;
    int dots = 0;
    int digits = 0;
    for (std::size_t i = p; i < text_.size() && i - p < kLongestDottedDigits; ++i) {
      if (text_[i] == '.') {
        if (digits == 0 || dots == 3) return false;
        ++dots;
        digits = 0;
      } else if (is_digit(text_[i])) {
        ++digits;
      } else {
        break;
      }
    }
    return dots == 3 && digits > 0;
  }

  bool user_info_starts(std::size_t p) {
    const std::size_t name_end = index_.userinfo_run_end(p, text_.size());
    if (name_end < text_.size() && text_[name_end] == '@') return true;
    if (name_end >= text_.size() || text_[name_end] != ':') return false;
    const std::size_t password_end = index_.userinfo_run_end(name_end + 1, text_.size());
    return password_end < text_.size() && text_[password_end] == '@';
  }

  // The run's closing dots are left out, so that a domain ending a sentence starts a candidate
  // (which shortening then cuts before the full stop).
  bool domain_starts(std::size_t p) {
    if (!detail::is_ascii_alnum(static_cast<unsigned char>(text_[p]))) return false;
    return index_.domain_valid(p, index_.domain_run_end_before_dots(p));
  }

  // The end of a candidate that no terminator ends: from p in the host state, dots are accepted;
  // "/" switches to the path state; ASCII letters, digits and "-" are accepted; anything else only
  // before the first dot after p or directly after a dot. In the path state only path bytes are.
  std::size_t trailing_end(std::size_t p) {
    const std::size_t slash = slashes_.first_from(p);
    const std::size_t dot = dots_.first_from(p + 1);
    if (slash != kNone && (dot == kNone || slash < dot)) return path_end(path_after_slash_, slash);
    if (dot == kNone) return text_.size();
    const std::size_t stop = host_stops_.first_from(dot + 1);
    if (stop == kNone) return text_.size();
    if (text_[stop] == '/') return path_end(path_after_host_, stop);
    return stop;
  }

  template <typename C>
  std::size_t path_end(C& path_cursor, std::size_t slash) {
    const std::size_t end = path_cursor.first_from(slash + 1);
    return end == kNone ? text_.size() : end;
  }

  // The candidate text[p, end) read as a URL, shortened from its end until it reads.
  std::optional<UrlMatch> read_candidate(std::size_t p, std::size_t end) {
    std::size_t k = end;
    while (k > p) {
      auto url = detail::read_url(index_, p, k);
      if (url) return UrlMatch{std::move(*url), p, k};
      // Only the host failed. Prefixes that end after the host's start keep the scheme and user
      // info they had, so the longest of them that carries a host is the next that can read; the
      // prefix that ends at the host's start has none, and shorter ones are read afresh.
      const std::size_t h = url.error().host_start;
      if (auto x = detail::longest_host_prefix(index_, h, k)) {
        k = *x;
        continue;
      }
      if (h <= p + 1) break;
      k = h - 1;
    }
    return std::nullopt;
  }

  static bool terminator_at(std::string_view t, std::size_t i) { return is_terminator(t[i]); }

  std::string_view text_;
  TextIndex index_;
  Cursor<bool (*)(std::string_view, std::size_t)> terminators_{text_, &terminator_at};
  Cursor<bool (*)(std::string_view, std::size_t)> scheme_separators_{
      text_, [](std::string_view t, std::size_t i) { return t.substr(i, 3) == "://"; }};
  Cursor<bool (*)(std::string_view, std::size_t)> slashes_{
      text_, [](std::string_view t, std::size_t i) { return t[i] == '/'; }};
  Cursor<bool (*)(std::string_view, std::size_t)> dots_{
      text_, [](std::string_view t, std::size_t i) { return t[i] == '.'; }};
  Cursor<bool (*)(std::string_view, std::size_t)> path_after_slash_{
      text_, [](std::string_view t, std::size_t i) { return !is_path_byte(t[i]); }};
  Cursor<bool (*)(std::string_view, std::size_t)> path_after_host_{
      text_, [](std::string_view t, std::size_t i) { return !is_path_byte(t[i]); }};
  // In the host state after a dot: a "/", or a character other than an ASCII letter, digit, "-"
  // or "." that does not come directly after a dot. Continuation bytes belong to the character
  // before them and never stop it.
  Cursor<bool (*)(std::string_view, std::size_t)> host_stops_{
      text_, [](std::string_view t, std::size_t i) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == '/') return true;
        if (c >= 0x80 && c < 0xC0) return false;
        if (detail::is_ascii_alnum(c) || c == '-' || c == '.') return false;
        return t[i - 1] != '.';
      }};
};

}  // namespace

std::vector<UrlMatch> extract_urls(std::string_view text) { return Scan(text).run(); }

}  // namespace vantorel::text::content_helpers::extractor::url_nom
