#include "components/base/url/url_error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::base {

namespace {

using K = UrlError::Kind;

constexpr error::KindTable<K, K::Ipv4InIpv6TooFewParts> kKinds{{
    {K::MissingSchemeNonRelativeUrl, "MissingSchemeNonRelativeUrl"},
    {K::HostMissing, "HostMissing"},
    {K::PortOutOfRange, "PortOutOfRange"},
    {K::PortInvalid, "PortInvalid"},
    {K::HostInvalidCodePoint, "HostInvalidCodePoint"},
    {K::DomainInvalidCodePoint, "DomainInvalidCodePoint"},
    {K::DomainToAscii, "DomainToAscii"},
    {K::Ipv4TooManyParts, "Ipv4TooManyParts"},
    {K::Ipv4NonNumericPart, "Ipv4NonNumericPart"},
    {K::Ipv4OutOfRangePart, "Ipv4OutOfRangePart"},
    {K::Ipv6Unclosed, "Ipv6Unclosed"},
    {K::Ipv6InvalidCompression, "Ipv6InvalidCompression"},
    {K::Ipv6TooManyPieces, "Ipv6TooManyPieces"},
    {K::Ipv6MultipleCompression, "Ipv6MultipleCompression"},
    {K::Ipv6InvalidCodePoint, "Ipv6InvalidCodePoint"},
    {K::Ipv6TooFewPieces, "Ipv6TooFewPieces"},
    {K::Ipv4InIpv6TooManyPieces, "Ipv4InIpv6TooManyPieces"},
    {K::Ipv4InIpv6InvalidCodePoint, "Ipv4InIpv6InvalidCodePoint"},
    {K::Ipv4InIpv6OutOfRangePart, "Ipv4InIpv6OutOfRangePart"},
    {K::Ipv4InIpv6TooFewParts, "Ipv4InIpv6TooFewParts"},
}};

}  // namespace

// The names are string literals, so each view ends in a NUL.
const char* UrlError::kind_name(Kind kind) { return kKinds.name(kind).data(); }

std::string UrlError::to_string() const { return error::wrapped_text(kKinds.name(kind), detail); }

std::string UrlError::debug_string() const {
  return error::quoted_debug(kKinds.name(kind), detail);
}

}  // namespace vantorel::base
