#pragma once

// URLs as browsers read them: any text a user, a web page or a peer hands over is parsed the way
// the WHATWG URL Standard's basic parser does (scheme-relative and relative references resolved
// against a base, hosts through IDNA, IPv4/IPv6 normalised, paths with "." and ".." resolved,
// components percent-encoded), then kept in its serialised form.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/url/form_urlencoded.h"
#include "components/base/url/host.h"
#include "components/base/url/url_error.h"

namespace vantorel::base {

// True for the schemes with their own host and path rules: ftp, file, http, https, ws, wss.
bool is_special_scheme(std::string_view scheme);
// 21, 80, 443, 80, 443 for ftp, http, https, ws, wss; nullopt for every other scheme (file too).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// A parsed URL. Immutable once made: share and read it from any number of threads. Copying
// copies one string and a few offsets. Getters hand out views into the URL itself, valid for as
// long as it lives.
class Url {
 public:
  // Parses `input` (UTF-8; ill-formed bytes are read as U+FFFD), resolving it against `base`
  // when it is relative. Leading and trailing controls and spaces are ignored, as are tabs and
  // newlines anywhere.
  // Errors: MissingSchemeNonRelativeUrl (relative without a usable base), HostMissing,
  // PortOutOfRange, PortInvalid, and the host kinds of parse_host.
  [[nodiscard]] static std::expected<Url, UrlError> parse(std::string_view input,
                                                          const Url* base = nullptr);
  // Parses `base` first (without a base of its own), then `input` against it. Errors as above,
  // for either text.
  [[nodiscard]] static std::expected<Url, UrlError> parse(std::string_view input,
                                                          std::string_view base);

  // The serialised URL, e.g. "https://user:pw@example.com:8080/a/b?q=1#top".
  const std::string& href() const { return href_; }
  // The href without "#" and the fragment.
  std::string_view href_without_fragment() const;

  // The getters browsers expose, with their exact texts:
  std::string_view protocol() const;  // "https:"
  std::string_view username() const;  // "user" (percent-encoded as stored)
  std::string_view password() const;  // "pw"
  std::string_view host() const;      // "example.com:8080"; "" when there is no host
  std::string_view hostname() const;  // "example.com"; IPv6 with brackets
  std::string_view port() const;      // "8080"; "" when absent or the scheme's default
  std::string_view pathname() const;  // "/a/b", or an opaque path such as "you@example.com"
  std::string_view search() const;    // "?q=1"; "" when the query is absent or empty
  std::string_view hash() const;      // "#top"; "" when the fragment is absent or empty
  // "https://example.com:8080" for http(s), ws(s) and ftp; for blob: the origin of the URL it
  // wraps when that is http(s); "null" for every other URL (the origin is opaque).
  std::string origin() const;

  // The components themselves:
  std::string_view scheme() const;  // "https", lower-case
  bool is_special() const { return special_; }
  // Which kind of host the URL has; nullopt when it has none ("mailto:x", "sc:/p").
  std::optional<HostKind> host_kind() const { return host_kind_; }
  std::optional<std::uint16_t> port_number() const { return port_number_; }
  // The explicit port, or else the scheme's default port.
  std::optional<std::uint16_t> port_or_default() const;
  // True for URLs such as "mailto:x" or "vantorel:install" whose path is one opaque text.
  bool has_opaque_path() const { return opaque_path_; }
  // The path's segments, percent-encoded as stored ("/a/b/" gives "a", "b", ""); empty for an
  // opaque path.
  std::vector<std::string_view> path_segments() const;
  // The query without "?" (may be empty); nullopt when the URL has no "?".
  std::optional<std::string_view> query() const;
  // The fragment without "#" (may be empty); nullopt when the URL has no "#".
  std::optional<std::string_view> fragment() const;
  // The query read as form data ("a=1&b=2"); an empty list when there is no query.
  SearchParams search_params() const;

  // URLs are equal when their serialisations are.
  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  struct Record;
  friend class UrlParser;

  explicit Url(const Record& record);
  std::string_view view(Range r) const {
    return std::string_view(href_).substr(r.begin, r.end - r.begin);
  }

  std::string href_;
  Range scheme_, username_, password_, hostname_, port_, pathname_, query_, fragment_;
  std::optional<HostKind> host_kind_;
  std::optional<std::uint16_t> port_number_;
  bool special_ = false;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
};

}  // namespace vantorel::base
