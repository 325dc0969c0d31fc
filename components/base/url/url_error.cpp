#include "components/base/url/url_error.h"

namespace vantorel::base {

const char* UrlError::kind_name(Kind kind) {
  switch (kind) {
    case Kind::MissingSchemeNonRelativeUrl:
      return "MissingSchemeNonRelativeUrl";
    case Kind::HostMissing:
      return "HostMissing";
    case Kind::PortOutOfRange:
      return "PortOutOfRange";
    case Kind::PortInvalid:
      return "PortInvalid";
    case Kind::HostInvalidCodePoint:
      return "HostInvalidCodePoint";
    case Kind::DomainInvalidCodePoint:
      return "DomainInvalidCodePoint";
    case Kind::DomainToAscii:
      return "DomainToAscii";
    case Kind::Ipv4TooManyParts:
      return "Ipv4TooManyParts";
    case Kind::Ipv4NonNumericPart:
      return "Ipv4NonNumericPart";
    case Kind::Ipv4OutOfRangePart:
      return "Ipv4OutOfRangePart";
    case Kind::Ipv6Unclosed:
      return "Ipv6Unclosed";
    case Kind::Ipv6InvalidCompression:
      return "Ipv6InvalidCompression";
    case Kind::Ipv6TooManyPieces:
      return "Ipv6TooManyPieces";
    case Kind::Ipv6MultipleCompression:
      return "Ipv6MultipleCompression";
    case Kind::Ipv6InvalidCodePoint:
      return "Ipv6InvalidCodePoint";
    case Kind::Ipv6TooFewPieces:
      return "Ipv6TooFewPieces";
    case Kind::Ipv4InIpv6TooManyPieces:
      return "Ipv4InIpv6TooManyPieces";
    case Kind::Ipv4InIpv6InvalidCodePoint:
      return "Ipv4InIpv6InvalidCodePoint";
    case Kind::Ipv4InIpv6OutOfRangePart:
      return "Ipv4InIpv6OutOfRangePart";
    case Kind::Ipv4InIpv6TooFewParts:
      return "Ipv4InIpv6TooFewParts";
  }
  return "Unknown";
}

std::string UrlError::to_string() const { return std::string(kind_name(kind)) + ": " + detail; }

}  // namespace vantorel::base
