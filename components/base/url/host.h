#pragma once

// Hosts of URLs: domains (through IDNA to their ASCII form), IPv4 addresses in every number form
// browsers accept, IPv6 addresses, and the opaque hosts of non-special schemes. Pure functions;
// thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "components/base/url/url_error.h"

namespace vantorel::base {

enum class HostKind {
  Domain,  // an ASCII domain, lower-case, IDNA-processed ("xn--fa-hia.de")
  Ipv4,    // an IPv4 address, written in dotted decimal
  Ipv6,    // an IPv6 address, written compressed between brackets
  Opaque,  // the host of a non-special URL, kept as written with controls escaped
  Empty,   // no characters at all ("file:///x", "sc://")
};

// A parsed host: what kind it is and its written (serialised) form. Plain value type.
struct Host {
  HostKind kind = HostKind::Empty;
  std::string text;

  friend bool operator==(const Host&, const Host&) = default;
};

// The eight 16-bit pieces of an IPv6 address, most significant first.
using Ipv6Address = std::array<std::uint16_t, 8>;

// Reads the host of a URL. `special` is true for the schemes with a host syntax of their own
// (http, https, ws, wss, ftp, file): their hosts are percent-decoded and go through IDNA or become
// IPv4 addresses; for other schemes the host is opaque. A bracketed input is an IPv6 address
// for both. `input` must be non-empty when `special`.
// Errors: Ipv6* and Ipv4InIpv6* for bad bracketed addresses; DomainToAscii,
// DomainInvalidCodePoint and Ipv4* for special hosts; HostInvalidCodePoint for opaque hosts.
[[nodiscard]] std::expected<Host, UrlError> parse_host(std::string_view input, bool special);

// The longest domain with non-ASCII characters that goes through IDNA, in bytes of UTF-8. A name
// DNS can resolve has at most 253 bytes in its ASCII form; even written in four-byte characters
// and padded with characters IDNA drops, a real one stays far below this.
inline constexpr std::size_t kMaxIdnaInputBytes = 4096;

// The ASCII form of a domain, lower-cased. An all-ASCII domain is only lower-cased (its "xn--"
// labels are kept unchecked, as browsers now do); any other goes through UTS #46 non-transitional
// processing without hyphen or DNS length checks.
// Errors: DomainToAscii when IDNA refuses it, it maps to nothing, or it has non-ASCII characters
// and is longer than kMaxIdnaInputBytes; DomainInvalidCodePoint when the result holds a character
// a domain may not contain (space, "%", "/", controls, ...).
[[nodiscard]] std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain);

// An IPv4 address from 1 to 4 dotted numbers, each decimal, octal (leading 0) or hex (0x); the
// last number fills the remaining bytes ("127.1", "0x7f000001").
// Errors: Ipv4TooManyParts, Ipv4NonNumericPart, Ipv4OutOfRangePart.
[[nodiscard]] std::expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input);

// An IPv6 address without brackets, with "::" compression and an optional trailing dotted IPv4.
// Errors: the Ipv6* and Ipv4InIpv6* kinds.
[[nodiscard]] std::expected<Ipv6Address, UrlError> parse_ipv6(std::string_view input);

// "192.168.0.1".
std::string serialize_ipv4(std::uint32_t address);
// Lower-case hex, the first longest run of two or more zero pieces written "::", no brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace vantorel::base
