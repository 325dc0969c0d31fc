#include "components/base/url/host.h"

#include <fmt/format.h>
#include <unicode/uidna.h>

#include <optional>
#include <vector>

#include "components/base/bytes.h"
#include "components/base/text/ascii.h"
#include "components/base/url/percent_encoding.h"

namespace vantorel::base {

namespace {

using Kind = UrlError::Kind;

UrlError error(Kind kind, std::string_view detail) { return UrlError{kind, std::string(detail)}; }

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_hex(char c) { return hex_digit_value(c) >= 0; }

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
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
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// One dotted part of an IPv4 address: decimal, "0"-prefixed octal or "0x"-prefixed hex. Values
// beyond 32 bits are clamped (they are out of range in any position); nullopt when not a number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 33;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = hex_digit_value(c);
    } else if (is_ascii_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kClamp) value = kClamp;
  }
  return value;
}

// Whether a domain must be read as an IPv4 address: its last non-empty label is a number.
bool ends_in_a_number(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

// One processor for the whole program: ICU documents UTS #46 instances as immutable and safe to
// use from several threads at once.
class Uts46 {
 public:
  Uts46() {
    UErrorCode status = U_ZERO_ERROR;
    // Browsers' settings: bidi and joiner checks on, non-transitional (so "ß" stays "ß"), no STD3
    // rules (the URL layer forbids its own characters afterwards).
    idna_ = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
    if (U_FAILURE(status)) idna_ = nullptr;
  }
  ~Uts46() {
    if (idna_) uidna_close(idna_);
  }
  Uts46(const Uts46&) = delete;
  Uts46& operator=(const Uts46&) = delete;

  // The ASCII form, or nullopt with `why` set when processing reports an error that counts.
  // `domain` is at most kMaxIdnaInputBytes long.
  std::optional<std::string> to_ascii(std::string_view domain, std::string& why) const {
    if (!idna_) {
      why = "IDNA processor unavailable";
      return std::nullopt;
    }
    // Punycode makes short labels longer: "é." (3 bytes) becomes "xn--9ca." (8). Four times the
    // input covers that and most mappings, so ICU normally runs once; a rare larger expansion
    // (some ligatures map to many characters) is caught by the retry below.
    std::string out(domain.size() * 4 + 16, '\0');
    for (;;) {
      UErrorCode status = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t n =
          uidna_nameToASCII_UTF8(idna_, domain.data(), static_cast<int32_t>(domain.size()),
                                 out.data(), static_cast<int32_t>(out.size()), &info, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(n));
        continue;
      }
      if (U_FAILURE(status)) {
        why = u_errorName(status);
        return std::nullopt;
      }
      // Length limits and hyphen placement are DNS registration rules, not URL syntax.
      constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
      if ((info.errors & ~kIgnored) != 0) {
        why = fmt::format("IDNA error bits {:#x}", info.errors & ~kIgnored);
        return std::nullopt;
      }
      out.resize(static_cast<std::size_t>(n));
      return out;
    }
  }

 private:
  UIDNA* idna_ = nullptr;
};

const Uts46& uts46() {
  static const Uts46 instance;
  return instance;
}

// An all-ASCII domain is only lower-cased: browsers no longer decode and check ASCII punycode
// labels ("xn--pokxncvks" stays as written), so the IDNA library is only needed for domains
// with other characters.
bool needs_idna(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::expected<Host, UrlError> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(error(Kind::HostInvalidCodePoint, input));
    }
  }
  if (input.empty()) return Host{HostKind::Empty, {}};
  return Host{HostKind::Opaque, percent_encode(input, EncodeSet::C0Control)};
}

}  // namespace

std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (needs_idna(domain)) {
    if (domain.size() > kMaxIdnaInputBytes) {
      // ICU rewrites the whole name once per label, so its time grows with the square of the
      // length; the limit keeps a hostile host from holding a thread for seconds. The detail
      // names only the length: the text itself may be megabytes.
      return std::unexpected(error(Kind::DomainToAscii,
                                   fmt::format("domain of {} bytes, more than the {} IDNA handles",
                                               domain.size(), kMaxIdnaInputBytes)));
    }
    std::string why;
    auto mapped = uts46().to_ascii(domain, why);
    if (!mapped)
      return std::unexpected(error(Kind::DomainToAscii, fmt::format("{} ({})", domain, why)));
    result = std::move(*mapped);
  } else {
    result.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) result[i] = text::ascii_lower(domain[i]);
  }
  if (result.empty()) return std::unexpected(error(Kind::DomainToAscii, domain));
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(error(Kind::DomainInvalidCodePoint, result));
    }
  }
  return result;
}

std::expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(error(Kind::Ipv4TooManyParts, input));
  std::uint64_t numbers[4] = {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto n = parse_ipv4_number(parts[i]);
    if (!n) return std::unexpected(error(Kind::Ipv4NonNumericPart, input));
    numbers[i] = *n;
  }
  std::size_t last = parts.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    if (numbers[i] > 255) return std::unexpected(error(Kind::Ipv4OutOfRangePart, input));
  }
  // The last number fills all bytes the earlier ones left: 2^32 alone, 2^8 after three others.
  if (numbers[last] >= (std::uint64_t{1} << (8 * (4 - last)))) {
    return std::unexpected(error(Kind::Ipv4OutOfRangePart, input));
  }
  std::uint64_t address = numbers[last];
  for (std::size_t i = 0; i < last; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::expected<Ipv6Address, UrlError> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  auto fail = [&](Kind kind) { return std::unexpected(error(kind, input)); };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return fail(Kind::Ipv6InvalidCompression);
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != -1) {
    if (piece_index == 8) return fail(Kind::Ipv6TooManyPieces);
    if (at(pointer) == ':') {
      if (compress) return fail(Kind::Ipv6MultipleCompression);
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(pointer) != -1 && is_ascii_hex(static_cast<char>(at(pointer)))) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(static_cast<char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // A trailing dotted IPv4 address fills the last two pieces.
      if (length == 0) return fail(Kind::Ipv4InIpv6InvalidCodePoint);
      pointer -= length;
      if (piece_index > 6) return fail(Kind::Ipv4InIpv6TooManyPieces);
      int numbers_seen = 0;
      while (at(pointer) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return fail(Kind::Ipv4InIpv6InvalidCodePoint);
          }
        }
        if (at(pointer) == -1 || !is_ascii_digit(static_cast<char>(at(pointer)))) {
          return fail(Kind::Ipv4InIpv6InvalidCodePoint);
        }
        while (at(pointer) != -1 && is_ascii_digit(static_cast<char>(at(pointer)))) {
          unsigned number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return fail(Kind::Ipv4InIpv6InvalidCodePoint);
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return fail(Kind::Ipv4InIpv6OutOfRangePart);
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return fail(Kind::Ipv4InIpv6TooFewParts);
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == -1) return fail(Kind::Ipv6InvalidCodePoint);
    } else if (at(pointer) != -1) {
      return fail(Kind::Ipv6InvalidCodePoint);
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Move the pieces after "::" to the end; the zeros they leave behind are the compressed run.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return fail(Kind::Ipv6TooFewPieces);
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                     address & 0xFF);
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of at least two zero pieces is the one written as "::".
  std::optional<std::size_t> compress;
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    i = end;
  }
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    fmt::format_to(std::back_inserter(out), "{:x}", address[i]);
    if (i != 7) out.push_back(':');
  }
  return out;
}

std::expected<Host, UrlError> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') {
      return std::unexpected(error(Kind::Ipv6Unclosed, input));
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    return Host{HostKind::Ipv6, "[" + serialize_ipv6(*address) + "]"};
  }
  if (!special) return parse_opaque_host(input);
  auto ascii = domain_to_ascii(percent_decode(input));
  if (!ascii) return std::unexpected(ascii.error());
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(address.error());
    return Host{HostKind::Ipv4, serialize_ipv4(*address)};
  }
  return Host{HostKind::Domain, std::move(*ascii)};
}

}  // namespace vantorel::base
