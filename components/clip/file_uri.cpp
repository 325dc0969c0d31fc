// Turning a file URI into local path bytes: the parts of the WHATWG URL parser that a URL with
// the "file" scheme goes through (input clean-up, scheme, file host with the Windows drive letter
// quirk, host parsing, path segments with dot segments), then the RFC 8089 reading of the parsed
// URL as a Unix path. Other schemes are only recognised, not validated further.

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/base/text/utf8.h"
#include "components/clip/local_file_path.h"

namespace vantorel::clip::detail {

namespace {

constexpr char kUnsupported[] = "File URI does not represent a supported local path";
constexpr char kNotFile[] = "Expected a file URI without query or fragment";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_digit(s[i + 1]);
      const int lo = hex_digit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool is_single_dot(std::string_view s) { return s == "." || lower_ascii(s) == "%2e"; }

bool is_double_dot(std::string_view s) {
  const std::string l = lower_ascii(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

bool is_forbidden_domain_code_point(unsigned char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
    case '%':
    case 0x7F:
      return true;
    default:
      return c < 0x20;
  }
}

// Whether an IPv4 part parses as a number (decimal, 0x hexadecimal or 0 octal).
bool parse_ipv4_number(std::string_view part, std::uint64_t& out) {
  if (part.empty()) return false;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  out = 0;
  for (char c : part) {
    const int d = hex_digit(c);
    if (d < 0 || d >= radix) return false;
    out = out * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (out > 0xFFFFFFFFull) out = 0x100000000ull;  // saturate; only the range matters
  }
  return true;
}

bool ends_in_a_number(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (true) {
    const auto dot = host.find('.', i);
    parts.push_back(
        host.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i));
    if (dot == std::string_view::npos) break;
    i = dot + 1;
  }
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  std::uint64_t ignored;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         parse_ipv4_number(last, ignored);
}

bool valid_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (true) {
    const auto dot = host.find('.', i);
    parts.push_back(
        host.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i));
    if (dot == std::string_view::npos) break;
    i = dot + 1;
  }
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return false;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    std::uint64_t n;
    if (!parse_ipv4_number(p, n)) return false;
    numbers.push_back(n);
  }
  for (std::size_t k = 0; k + 1 < numbers.size(); ++k) {
    if (numbers[k] > 255) return false;
  }
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  return numbers.back() < limit;
}

// The host of a file URI in its serialised form ("" for localhost), or the parse error.
Result<std::string> parse_host(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::unexpected(Error::url_parse("invalid IPv6 address"));
    const std::string inner(input.substr(1, input.size() - 2));
    unsigned char buf[16];
    if (inet_pton(AF_INET6, inner.c_str(), buf) != 1) {
      return std::unexpected(Error::url_parse("invalid IPv6 address"));
    }
    return std::string(input);
  }
  std::string domain = percent_decode(input);
  const bool ascii = std::all_of(domain.begin(), domain.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string ascii_domain;
  if (ascii) {
    ascii_domain = lower_ascii(domain);
  } else {
    if (!base::text::is_valid_utf8(domain)) {
      return std::unexpected(Error::url_parse("invalid international domain name"));
    }
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status))
      return std::unexpected(Error::url_parse("invalid international domain name"));
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    std::string out(domain.size() * 4 + 64, '\0');
    const int32_t len =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    uidna_close(idna);
    // Hyphen placement and label lengths are not checked for URL hosts.
    const uint32_t tolerated = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                               UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_LABEL_TOO_LONG |
                               UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_EMPTY_LABEL;
    if (U_FAILURE(status) || (info.errors & ~tolerated) != 0) {
      return std::unexpected(Error::url_parse("invalid international domain name"));
    }
    out.resize(static_cast<std::size_t>(len));
    ascii_domain = out;
  }
  if (ascii_domain.empty()) return std::unexpected(Error::url_parse("empty host"));
  for (char c : ascii_domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(Error::url_parse("invalid domain character"));
    }
  }
  if (ends_in_a_number(ascii_domain) && !valid_ipv4(ascii_domain)) {
    return std::unexpected(Error::url_parse("invalid IPv4 address"));
  }
  if (ascii_domain == "localhost") return std::string();
  return ascii_domain;
}

}  // namespace

Result<std::string> file_uri_to_path(std::string_view raw) {
  // Leading and trailing C0 controls and spaces are dropped, tabs and line breaks anywhere.
  std::size_t b = 0;
  std::size_t e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string input;
  input.reserve(e - b);
  for (std::size_t i = b; i < e; ++i) {
    if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') input += raw[i];
  }

  // Scheme.
  std::size_t p = 0;
  if (input.empty() || !is_alpha(input[0])) {
    return std::unexpected(Error::url_parse("relative URL without a base"));
  }
  while (p < input.size() && (is_alpha(input[p]) || is_digit(input[p]) || input[p] == '+' ||
                              input[p] == '-' || input[p] == '.')) {
    ++p;
  }
  if (p >= input.size() || input[p] != ':') {
    return std::unexpected(Error::url_parse("relative URL without a base"));
  }
  if (lower_ascii(std::string_view(input).substr(0, p)) != "file") {
    return std::unexpected(Error::invalid_uri(kNotFile));
  }
  ++p;

  auto is_slash = [](char c) { return c == '/' || c == '\\'; };
  const std::size_t n = input.size();
  std::string host;
  std::string buffer;
  bool path_has_drive_quirk = false;

  if (p < n && is_slash(input[p])) {
    ++p;
    if (p < n && is_slash(input[p])) {
      ++p;
      // File host: up to the next separator, "?" or "#".
      std::size_t q = p;
      while (q < n && !is_slash(input[q]) && input[q] != '?' && input[q] != '#') ++q;
      const std::string_view candidate = std::string_view(input).substr(p, q - p);
      if (is_windows_drive_letter(candidate)) {
        // "file://C:/x": the drive letter starts the path instead of naming a host.
        buffer = std::string(candidate);
        path_has_drive_quirk = true;
      } else if (!candidate.empty()) {
        auto parsed = parse_host(candidate);
        if (!parsed) return std::unexpected(std::move(parsed.error()));
        host = std::move(*parsed);
      }
      p = q;
      // Path start: a leading separator is consumed by the path state.
    }
  }

  // Path state.
  std::vector<std::string> path;
  bool query = false;
  bool fragment = false;
  if (!path_has_drive_quirk && p < n && is_slash(input[p])) ++p;
  for (;; ++p) {
    const bool at_end = p >= n;
    const char c = at_end ? '\0' : input[p];
    if (at_end || is_slash(c) || c == '?' || c == '#') {
      if (is_double_dot(buffer)) {
        if (!(path.size() == 1 && is_normalized_windows_drive_letter(path[0])) && !path.empty()) {
          path.pop_back();
        }
        if (at_end || !is_slash(c)) path.emplace_back();
      } else if (is_single_dot(buffer) && (at_end || !is_slash(c))) {
        path.emplace_back();
      } else if (!is_single_dot(buffer)) {
        if (path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
        path.push_back(buffer);
      }
      buffer.clear();
      if (at_end) break;
      if (c == '?') {
        query = true;
        const auto hash = input.find('#', p);
        fragment = hash != std::string::npos;
        break;
      }
      if (c == '#') {
        fragment = true;
        break;
      }
      continue;
    }
    buffer += c;
  }

  if (query || fragment) return std::unexpected(Error::invalid_uri(kNotFile));
  if (!host.empty()) return std::unexpected(Error::invalid_uri(kUnsupported));

  std::string bytes;
  for (const auto& segment : path) {
    bytes += '/';
    bytes += percent_decode(segment);
  }
  if (bytes.size() > 2 && is_alpha(bytes[bytes.size() - 2]) &&
      (bytes.back() == ':' || bytes.back() == '|')) {
    bytes += '/';
  }
  if (bytes.empty() || bytes[0] != '/') return std::unexpected(Error::invalid_uri(kUnsupported));
  return bytes;
}

}  // namespace vantorel::clip::detail
