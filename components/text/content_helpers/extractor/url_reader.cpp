#include "components/text/content_helpers/extractor/url_reader.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>

#include "components/base/text/utf8.h"
#include "components/text/content_helpers/extractor/domain_suffix.h"
#include "components/text/content_helpers/extractor/uri_scheme.h"

namespace vantorel::text::content_helpers::extractor::url_nom::detail {

namespace {

constexpr std::size_t kMaxRememberedRuns = 4;
// "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255": no address text is longer.
constexpr std::size_t kLongestIpv6Text = 45;
constexpr std::size_t kLongestIpv4Text = 15;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character at i (U+FFFD with length 1 for an ill-formed byte).
base::text::Utf8Step char_at(std::string_view text, std::size_t i) {
  return base::text::decode_utf8(text, i);
}

}  // namespace

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_alnum(char32_t c) {
  if (c < 0x80) return is_ascii_alnum(static_cast<unsigned char>(c));
  const auto cp = static_cast<UChar32>(c);
  if (u_isUAlphabetic(cp)) return true;
  const auto type = u_charType(cp);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_userinfo_byte(unsigned char c) {
  return is_ascii_alnum(c) || c == '%' || c == '-' || c == '.' || c == '_' || c == '~';
}

bool is_ipv6_byte(unsigned char c) { return hex_value(c) >= 0 || c == ':'; }

bool is_domain_char(char32_t c) { return c == '-' || c == '.' || is_alnum(c); }

bool is_scheme_char(char32_t c) { return c == '+' || c == '-' || c == '.' || is_alnum(c); }

bool is_fragment_char(char32_t c) {
  switch (c) {
    case '%':
    case '&':
    case '-':
    case '.':
    case '/':
    case '=':
    case '?':
    case '_':
    case '~':
      return true;
    default:
      return is_alnum(c);
  }
}

bool is_query_byte(unsigned char c) {
  switch (c) {
    case '%':
    case '&':
    case '+':
    case ',':
    case '-':
    case '.':
    case '=':
    case '_':
    case '~':
      return true;
    default:
      return is_ascii_alnum(c);
  }
}

std::optional<Ipv4> parse_ipv4(std::string_view text) {
  if (text.size() > kLongestIpv4Text) return std::nullopt;
  Ipv4 ip;
  std::size_t i = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
    const std::size_t start = i;
    unsigned value = 0;
    while (i < text.size() && is_digit(static_cast<unsigned char>(text[i])) && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    const std::size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    if (i < text.size() && is_digit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    ip.octets[part] = static_cast<std::uint8_t>(value);
  }
  if (i != text.size()) return std::nullopt;
  return ip;
}

std::optional<Ipv6> parse_ipv6(std::string_view text) {
  if (text.size() > kLongestIpv6Text) return std::nullopt;
  std::array<std::uint16_t, 8> head{};
  std::array<std::uint16_t, 8> tail{};
  std::size_t head_n = 0;
  std::size_t tail_n = 0;
  bool compressed = false;
  std::size_t i = 0;
  // Reads groups separated by ":" into `out` until the text ends, "::" or something else comes.
  const auto read_groups = [&](std::array<std::uint16_t, 8>& out, std::size_t& n,
                               std::size_t room) -> bool {
    while (i < text.size() && n < room) {
      // A dotted IPv4 address fills the last two groups.
      if (n + 2 <= room) {
        std::size_t end = text.find(':', i);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(i, end - i).find('.') != std::string_view::npos) {
          auto v4 = parse_ipv4(text.substr(i, end - i));
          if (!v4 || end != text.size()) return false;
          out[n++] = static_cast<std::uint16_t>(v4->octets[0] << 8 | v4->octets[1]);
          out[n++] = static_cast<std::uint16_t>(v4->octets[2] << 8 | v4->octets[3]);
          i = end;
          return true;
        }
      }
      const std::size_t start = i;
      unsigned value = 0;
      while (i < text.size() && hex_value(static_cast<unsigned char>(text[i])) >= 0 &&
             i - start < 4) {
        value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(text[i])));
        ++i;
      }
      if (i == start) return false;
      out[n++] = static_cast<std::uint16_t>(value);
      if (i >= text.size()) return true;
      if (text[i] != ':') return false;
      if (i + 1 < text.size() && text[i + 1] == ':') return true;  // "::" follows
      ++i;
      if (i >= text.size()) return false;  // a trailing single ":"
    }
    return true;
  };
  if (!text.starts_with("::")) {
    if (!read_groups(head, head_n, 8)) return std::nullopt;
  }
  if (i < text.size()) {
    if (head_n == 8 || !text.substr(i).starts_with("::")) return std::nullopt;
    compressed = true;
    i += 2;
    if (i < text.size() && !read_groups(tail, tail_n, 7 - head_n)) return std::nullopt;
    if (i != text.size()) return std::nullopt;
  }
  if (!compressed && head_n != 8) return std::nullopt;
  if (compressed && head_n + tail_n > 7) return std::nullopt;
  Ipv6 ip;
  std::array<std::uint16_t, 8> groups{};
  for (std::size_t g = 0; g < head_n; ++g) groups[g] = head[g];
  for (std::size_t g = 0; g < tail_n; ++g) groups[8 - tail_n + g] = tail[g];
  for (std::size_t g = 0; g < 8; ++g) {
    ip.octets[2 * g] = static_cast<std::uint8_t>(groups[g] >> 8);
    ip.octets[2 * g + 1] = static_cast<std::uint8_t>(groups[g] & 0xFF);
  }
  return ip;
}

std::string format_ipv4(const Ipv4& ip) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", ip.octets[0], ip.octets[1], ip.octets[2],
                ip.octets[3]);
  return buf;
}

std::string format_ipv6(const Ipv6& ip) {
  std::array<unsigned, 8> g{};
  for (std::size_t i = 0; i < 8; ++i)
    g[i] = static_cast<unsigned>(ip.octets[2 * i] << 8 | ip.octets[2 * i + 1]);
  const bool mapped =
      g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF;
  if (mapped) {
    return "::ffff:" +
           format_ipv4(Ipv4{{ip.octets[12], ip.octets[13], ip.octets[14], ip.octets[15]}});
  }
  std::size_t best_start = 8;
  std::size_t best_len = 1;
  for (std::size_t i = 0; i < 8;) {
    if (g[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && g[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  std::string out;
  char buf[8];
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      out += "::";
      i += best_len - 1;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    std::snprintf(buf, sizeof buf, "%x", g[i]);
    out += buf;
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        hex_value(static_cast<unsigned char>(text[i + 1])) >= 0 &&
        hex_value(static_cast<unsigned char>(text[i + 2])) >= 0) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(text[i + 2])));
      i += 2;
    } else {
      out += text[i];
    }
  }
  if (!base::text::is_valid_utf8(out)) return std::string(text);
  return out;
}

std::size_t TextIndex::userinfo_run_end(std::size_t i, std::size_t limit) {
  for (const Span& span : userinfo_runs_) {
    if (i >= span.from && i <= span.to) return std::max(i, std::min(span.to, limit));
  }
  std::size_t j = i;
  while (j < text_.size() && is_userinfo_byte(static_cast<unsigned char>(text_[j]))) ++j;
  userinfo_runs_[next_userinfo_slot_] = Span{i, j};
  next_userinfo_slot_ = (next_userinfo_slot_ + 1) % userinfo_runs_.size();
  return std::max(i, std::min(j, limit));
}

const TextIndex::DomainRun& TextIndex::run_at(std::size_t i) {
  for (std::size_t k = 0; k < runs_.size(); ++k) {
    if (i >= runs_[k].start && i < runs_[k].end) {
      // The most recently used run goes last, so that eviction takes the coldest.
      if (k + 1 != runs_.size())
        std::rotate(runs_.begin() + static_cast<std::ptrdiff_t>(k),
                    runs_.begin() + static_cast<std::ptrdiff_t>(k) + 1, runs_.end());
      return runs_.back();
    }
  }
  DomainRun run;
  run.start = i;
  std::size_t j = i;
  while (j < text_.size()) {
    const auto step = char_at(text_, j);
    if (!step.valid || !is_domain_char(step.scalar)) break;
    if (step.scalar == '.') run.dots.push_back(j);
    j += step.length;
  }
  run.end = j;
  run.end_before_dots = j;
  while (run.end_before_dots > i && text_[run.end_before_dots - 1] == '.') --run.end_before_dots;
  const std::size_t n = run.dots.size();
  run.next_bad.assign(n + 1, n);
  for (std::size_t k = n; k-- > 0;) {
    const std::size_t label_start = run.dots[k] + 1;
    const std::size_t label_end = k + 1 < n ? run.dots[k + 1] : run.end;
    const bool bad =
        label_start == label_end || text_[label_start] == '-' || text_[label_end - 1] == '-';
    run.next_bad[k] = bad ? k : run.next_bad[k + 1];
  }
  const std::size_t longest = tld::longest_suffix_bytes();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t label_start = run.dots[k] + 1;
    const std::size_t label_end = k + 1 < n ? run.dots[k + 1] : run.end;
    if (label_start == label_end || text_[label_start] == '-') continue;
    for (std::size_t x = label_start; x < label_end && x - label_start < longest;) {
      x += char_at(text_, x).length;
      if (text_[x - 1] != '-' && tld::is_valid_suffix(text_.substr(label_start, x - label_start))) {
        run.suffix_ends.push_back(x);
      }
    }
  }
  if (runs_.size() >= kMaxRememberedRuns) runs_.erase(runs_.begin());
  runs_.push_back(std::move(run));
  return runs_.back();
}

std::size_t TextIndex::domain_run_end(std::size_t i, std::size_t limit) {
  if (i >= text_.size() || i >= limit) return i;
  const auto step = char_at(text_, i);
  if (!step.valid || !is_domain_char(step.scalar)) return i;
  return std::min(run_at(i).end, limit);
}

std::size_t TextIndex::domain_run_end_before_dots(std::size_t i) {
  const std::size_t end = domain_run_end(i, text_.size());
  if (end == i) return i;
  return std::max(i + 1, run_at(i).end_before_dots);
}

namespace {

// The first dot at or after h within the run, as its index in `dots`.
std::size_t first_dot_index(const std::vector<std::size_t>& dots, std::size_t h) {
  return static_cast<std::size_t>(std::lower_bound(dots.begin(), dots.end(), h) - dots.begin());
}

}  // namespace

bool TextIndex::domain_valid(std::size_t h, std::size_t x) {
  if (h >= x || !is_ascii_alnum(static_cast<unsigned char>(text_[h]))) return false;
  const DomainRun& run = run_at(h);
  const std::size_t jf = first_dot_index(run.dots, h);
  if (jf >= run.dots.size() || run.dots[jf] >= x) return false;  // a single label
  if (text_[run.dots[jf] - 1] == '-') return false;
  if (!std::binary_search(run.suffix_ends.begin(), run.suffix_ends.end(), x)) return false;
  // The last label follows the last dot before x; the labels between the first dot and it are
  // whole and must all be good.
  const std::size_t jd = first_dot_index(run.dots, x) - 1;
  return run.next_bad[jf] >= jd;
}

std::optional<std::size_t> TextIndex::longest_valid_domain(std::size_t h, std::size_t upper) {
  if (h >= upper || !is_ascii_alnum(static_cast<unsigned char>(text_[h]))) return std::nullopt;
  const DomainRun& run = run_at(h);
  const std::size_t jf = first_dot_index(run.dots, h);
  if (jf >= run.dots.size() || text_[run.dots[jf] - 1] == '-') return std::nullopt;
  // No label after the first bad one can be the last: the bad one would sit in the middle.
  const std::size_t jb = run.next_bad[jf];
  std::size_t cap = upper;
  if (jb + 1 < run.dots.size()) cap = std::min(cap, run.dots[jb + 1]);
  auto it = std::upper_bound(run.suffix_ends.begin(), run.suffix_ends.end(), cap);
  if (it == run.suffix_ends.begin()) return std::nullopt;
  const std::size_t x = *std::prev(it);
  if (x <= run.dots[jf]) return std::nullopt;
  return x;
}

namespace {

class Reader {
 public:
  Reader(TextIndex& index, std::size_t begin, std::size_t limit)
      : index_(index), text_(index.text()), pos_(begin), limit_(limit) {}

  std::expected<Url, HostFailure> read() {
    Url url;
    read_scheme(url);
    const auto user_info = read_user_info();
    if (!read_host(url)) return std::unexpected(HostFailure{pos_});
    // Decoded only once the host has read: a failed read costs nothing for a long user name.
    if (user_info) {
      UserInfo info;
      info.username = percent_decode(
          text_.substr(user_info->name_start, user_info->name_end - user_info->name_start));
      if (user_info->password_end) {
        info.password = percent_decode(text_.substr(
            user_info->name_end + 1, *user_info->password_end - user_info->name_end - 1));
      }
      url.authority.user_info = std::move(info);
    }
    read_port(url);
    read_path(url);
    read_query(url);
    read_fragment(url);
    return url;
  }

 private:
  struct UserInfoSpan {
    std::size_t name_start;
    std::size_t name_end;
    std::optional<std::size_t> password_end;
  };

  bool at(std::size_t i, char c) const { return i < limit_ && text_[i] == c; }

  void read_scheme(Url& url) {
    // A run longer than the longest registered name cannot be one; reading stops there.
    const std::size_t longest = uri_schemes::longest_scheme_bytes();
    std::size_t i = pos_;
    while (i < limit_ && i - pos_ <= longest) {
      const auto step = char_at(text_, i);
      if (!step.valid || !is_scheme_char(step.scalar) || i + step.length > limit_) break;
      i += step.length;
    }
    if (i == pos_ || i - pos_ > longest) return;
    if (!(at(i, ':') && at(i + 1, '/') && at(i + 2, '/'))) return;
    const std::string_view name = text_.substr(pos_, i - pos_);
    if (!uri_schemes::UriScheme::from_scheme_str(name)) return;
    url.scheme = std::string(name);
    pos_ = i + 3;
  }

  std::optional<UserInfoSpan> read_user_info() {
    const std::size_t name_end = index_.userinfo_run_end(pos_, limit_);
    if (name_end == pos_) return std::nullopt;
    std::optional<std::size_t> password_end;
    std::size_t after = name_end;
    if (at(name_end, ':')) {
      password_end = index_.userinfo_run_end(name_end + 1, limit_);
      after = *password_end;
    }
    if (!at(after, '@')) return std::nullopt;
    const UserInfoSpan span{pos_, name_end, password_end};
    pos_ = after + 1;
    return span;
  }

  bool read_host(Url& url) {
    const std::size_t h = pos_;
    if (at(h, '[')) {
      std::size_t i = h + 1;
      while (i < limit_ && i - h <= kLongestIpv6Text + 1 &&
             is_ipv6_byte(static_cast<unsigned char>(text_[i]))) {
        ++i;
      }
      if (i > h + 1 && at(i, ']')) {
        if (auto ip = parse_ipv6(text_.substr(h + 1, i - h - 1))) {
          url.authority.host = *ip;
          pos_ = i + 1;
          return true;
        }
      }
      return false;
    }
    std::size_t i = h;
    while (i < limit_ && i - h <= kLongestIpv4Text &&
           (is_digit(static_cast<unsigned char>(text_[i])) || text_[i] == '.')) {
      ++i;
    }
    if (i > h && i - h <= kLongestIpv4Text) {
      if (auto ip = parse_ipv4(text_.substr(h, i - h))) {
        url.authority.host = *ip;
        pos_ = i;
        return true;
      }
    }
    const std::size_t end = index_.domain_run_end(h, limit_);
    if (end > h && index_.domain_valid(h, end)) {
      url.authority.host = std::string(text_.substr(h, end - h));
      pos_ = end;
      return true;
    }
    return false;
  }

  void read_port(Url& url) {
    if (!at(pos_, ':')) return;
    std::size_t i = pos_ + 1;
    unsigned long value = 0;
    while (i < limit_ && is_digit(static_cast<unsigned char>(text_[i]))) {
      value = std::min(value * 10 + static_cast<unsigned long>(text_[i] - '0'), 100000UL);
      ++i;
    }
    if (i == pos_ + 1 || value > 65535) return;
    url.authority.port = static_cast<std::uint16_t>(value);
    pos_ = i;
  }

  void read_path(Url& url) {
    if (!at(pos_, '/')) return;
    ++pos_;
    bool any_segment = false;
    bool trailing = false;
    std::size_t end = index_.userinfo_run_end(pos_, limit_);
    if (end > pos_) {
      url.path.push_back(percent_decode(text_.substr(pos_, end - pos_)));
      any_segment = true;
      pos_ = end;
      while (at(pos_, '/')) {
        end = index_.userinfo_run_end(pos_ + 1, limit_);
        if (end == pos_ + 1) break;
        url.path.push_back(percent_decode(text_.substr(pos_ + 1, end - pos_ - 1)));
        pos_ = end;
      }
    }
    if (at(pos_, '/')) {
      ++pos_;
      trailing = true;
    }
    if (!any_segment || trailing) url.path.emplace_back();
  }

  void read_query(Url& url) {
    if (!at(pos_, '?')) return;
    std::size_t i = pos_ + 1;
    while (i < limit_ && is_query_byte(static_cast<unsigned char>(text_[i]))) ++i;
    url.query.text = std::string(text_.substr(pos_ + 1, i - pos_ - 1));
    pos_ = i;
  }

  void read_fragment(Url& url) {
    if (!at(pos_, '#')) return;
    std::size_t i = pos_ + 1;
    while (i < limit_) {
      const auto step = char_at(text_, i);
      if (!step.valid || !is_fragment_char(step.scalar) || i + step.length > limit_) break;
      i += step.length;
    }
    url.fragment = percent_decode(text_.substr(pos_ + 1, i - pos_ - 1));
    pos_ = i;
  }

  TextIndex& index_;
  std::string_view text_;
  std::size_t pos_;
  std::size_t limit_;
};

}  // namespace

std::expected<Url, HostFailure> read_url(TextIndex& index, std::size_t begin, std::size_t limit) {
  return Reader(index, begin, limit).read();
}

std::optional<std::size_t> longest_host_prefix(TextIndex& index, std::size_t h, std::size_t limit) {
  const std::string_view text = index.text();
  if (h + 1 >= limit) return std::nullopt;
  std::optional<std::size_t> best;
  // An IPv4 address: the prefix must end within the run of digits and dots.
  std::size_t run = h;
  while (run < limit && run - h <= kLongestIpv4Text &&
         (is_digit(static_cast<unsigned char>(text[run])) || text[run] == '.')) {
    ++run;
  }
  for (std::size_t x = std::min({run, limit - 1, h + kLongestIpv4Text}); x > h; --x) {
    if (parse_ipv4(text.substr(h, x - h))) {
      best = x;
      break;
    }
  }
  // A domain: the prefix must end within the run of domain characters.
  const std::size_t end = index.domain_run_end(h, limit);
  if (end > h) {
    if (auto x = index.longest_valid_domain(h, std::min(end, limit - 1))) {
      if (!best || *x > *best) best = x;
    }
  }
  return best;
}

}  // namespace vantorel::text::content_helpers::extractor::url_nom::detail
