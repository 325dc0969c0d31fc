// Turning a file URI into local path bytes: the URL parser reads the URI, then the parsed URL is
// read as a Unix path the way RFC 8089 describes.

#include <string>

#include "components/base/text/utf8.h"
#include "components/base/url/percent_encoding.h"
#include "components/base/url/url.h"
#include "components/clip/local_file_path.h"

namespace vantorel::clip::detail {

namespace {

constexpr char kUnsupported[] = "File URI does not represent a supported local path";
constexpr char kNotFile[] = "Expected a file URI without query or fragment";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The wording clip errors carry for each way a URL fails to parse.
std::string parse_error_text(const base::UrlError& error) {
  using Kind = base::UrlError::Kind;
  switch (error.kind) {
    case Kind::MissingSchemeNonRelativeUrl:
      return "relative URL without a base";
    case Kind::HostMissing:
      return "empty host";
    case Kind::PortOutOfRange:
    case Kind::PortInvalid:
      return "invalid port number";
    case Kind::HostInvalidCodePoint:
    case Kind::DomainInvalidCodePoint:
      return "invalid domain character";
    case Kind::DomainToAscii:
      return "invalid international domain name";
    case Kind::Ipv4TooManyParts:
    case Kind::Ipv4NonNumericPart:
    case Kind::Ipv4OutOfRangePart:
      return "invalid IPv4 address";
    case Kind::Ipv6Unclosed:
    case Kind::Ipv6InvalidCompression:
    case Kind::Ipv6TooManyPieces:
    case Kind::Ipv6MultipleCompression:
    case Kind::Ipv6InvalidCodePoint:
    case Kind::Ipv6TooFewPieces:
    case Kind::Ipv4InIpv6TooManyPieces:
    case Kind::Ipv4InIpv6InvalidCodePoint:
    case Kind::Ipv4InIpv6OutOfRangePart:
    case Kind::Ipv4InIpv6TooFewParts:
      return "invalid IPv6 address";
  }
  return error.to_string();
}

// The parser reads text as UTF-8 and would turn a stray byte into U+FFFD; written as a percent
// escape instead, the byte reaches the path unchanged, as "%FF" in the URI would.
std::string escape_non_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      base::percent_encode_append(out, std::string_view(&c, 1), base::EncodeSet::C0Control);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Result<std::string> file_uri_to_path(std::string_view text) {
  std::string escaped;
  if (!base::text::is_valid_utf8(text)) {
    escaped = escape_non_utf8(text);
    text = escaped;
  }
  auto url = base::Url::parse(text);
  if (!url) return std::unexpected(Error::url_parse(parse_error_text(url.error())));
  if (url->scheme() != "file" || url->query() || url->fragment()) {
    return std::unexpected(Error::invalid_uri(kNotFile));
  }
  // The parser writes "localhost" as the empty host; any other host is a remote file.
  if (url->host_kind() && url->host_kind() != base::HostKind::Empty) {
    return std::unexpected(Error::invalid_uri(kUnsupported));
  }

  std::string bytes;
  for (const std::string_view segment : url->path_segments()) {
    bytes += '/';
    bytes += base::percent_decode(segment);
  }
  // A path that ends in a drive letter ("/C:") names that drive's root.
  if (bytes.size() > 2 && is_alpha(bytes[bytes.size() - 2]) &&
      (bytes.back() == ':' || bytes.back() == '|')) {
    bytes += '/';
  }
  return bytes;
}

}  // namespace vantorel::clip::detail
