#pragma once

// Why a text could not be read as a URL.

#include <string>

namespace vantorel::base {

// The reason a URL or host was refused, with the offending text as detail. Plain value type.
struct UrlError {
  enum class Kind {
    MissingSchemeNonRelativeUrl,  // no scheme, and no base URL a relative reference could use
    HostMissing,                  // a special URL (or one with credentials) without a host
    PortOutOfRange,               // a port above 65535
    PortInvalid,                  // a port with something other than digits
    HostInvalidCodePoint,         // a forbidden character in an opaque host
    DomainInvalidCodePoint,       // a forbidden character in a domain after IDNA mapping
    DomainToAscii,                // IDNA processing refused the domain
    Ipv4TooManyParts,             // more than four dotted parts in a host that ends in a number
    Ipv4NonNumericPart,           // a dotted part that is not a number
    Ipv4OutOfRangePart,           // a part too large for its position
    Ipv6Unclosed,                 // "[" without the closing "]"
    Ipv6InvalidCompression,       // a leading ":" not followed by another
    Ipv6TooManyPieces,            // more than eight pieces
    Ipv6MultipleCompression,      // "::" more than once
    Ipv6InvalidCodePoint,         // a character that does not belong in an IPv6 address
    Ipv6TooFewPieces,             // fewer than eight pieces and no "::"
    Ipv4InIpv6TooManyPieces,      // an embedded IPv4 address after the sixth piece
    Ipv4InIpv6InvalidCodePoint,   // a malformed embedded IPv4 address
    Ipv4InIpv6OutOfRangePart,     // an embedded IPv4 part above 255
    Ipv4InIpv6TooFewParts,        // an embedded IPv4 address with fewer than four parts
  };
  Kind kind;
  std::string detail;

  // The kind's name, e.g. "PortOutOfRange".
  static const char* kind_name(Kind kind);
  // "PortOutOfRange: 65536" and the like.
  std::string to_string() const;
  // "PortOutOfRange(\"65536\")" and the like.
  std::string debug_string() const;
};

}  // namespace vantorel::base
