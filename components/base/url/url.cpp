#include "components/base/url/url.h"

#include <fmt/format.h>

#include "components/base/url/url_record.h"

namespace vantorel::base {

namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return s.port;
  }
  return std::nullopt;
}

Url::Url(const Record& r) {
  std::size_t size = r.scheme.size() + r.username.size() + r.password.size() + r.path.size() + 16;
  if (r.host) size += r.host->text.size();
  if (r.query) size += r.query->size();
  if (r.fragment) size += r.fragment->size();
  href_.reserve(size);

  auto append = [this](std::string_view text) {
    Range range{href_.size(), href_.size() + text.size()};
    href_.append(text);
    return range;
  };

  scheme_ = append(r.scheme);
  href_.push_back(':');
  special_ = is_special_scheme(r.scheme);
  port_number_ = r.port;
  opaque_path_ = r.opaque_path;
  if (r.host) {
    href_.append("//");
    username_ = append(r.username);
    if (!r.password.empty()) {
      href_.push_back(':');
      password_ = append(r.password);
    } else {
      password_ = {href_.size(), href_.size()};
    }
    if (!r.username.empty() || !r.password.empty()) href_.push_back('@');
    host_kind_ = r.host->kind;
    hostname_ = append(r.host->text);
    if (r.port) {
      href_.push_back(':');
      port_ = append(fmt::format("{}", *r.port));
    } else {
      port_ = {href_.size(), href_.size()};
    }
  } else {
    username_ = password_ = hostname_ = port_ = {href_.size(), href_.size()};
    // Without a host, a path starting with an empty segment would read back as "//host"; "/."
    // keeps the path a path.
    if (!r.opaque_path && r.path.starts_with("//")) href_.append("/.");
  }
  pathname_ = append(r.path);
  has_query_ = r.query.has_value();
  if (r.query) {
    href_.push_back('?');
    query_ = append(*r.query);
  } else {
    query_ = {href_.size(), href_.size()};
  }
  has_fragment_ = r.fragment.has_value();
  if (r.fragment) {
    href_.push_back('#');
    fragment_ = append(*r.fragment);
  } else {
    fragment_ = {href_.size(), href_.size()};
  }
}

std::expected<Url, UrlError> Url::parse(std::string_view input, std::string_view base) {
  auto base_url = parse(base);
  if (!base_url) return std::unexpected(base_url.error());
  return parse(input, &*base_url);
}

std::string_view Url::href_without_fragment() const {
  if (!has_fragment_) return href_;
  return std::string_view(href_).substr(0, fragment_.begin - 1);
}

std::string_view Url::protocol() const {
  return std::string_view(href_).substr(0, scheme_.end + 1);
}

std::string_view Url::username() const { return view(username_); }

std::string_view Url::password() const { return view(password_); }

std::string_view Url::host() const {
  if (!host_kind_) return {};
  return view({hostname_.begin, port_number_ ? port_.end : hostname_.end});
}

std::string_view Url::hostname() const { return view(hostname_); }

std::string_view Url::port() const { return view(port_); }

std::string_view Url::pathname() const { return view(pathname_); }

std::string_view Url::search() const {
  if (query_.begin == query_.end) return {};
  return view({query_.begin - 1, query_.end});
}

std::string_view Url::hash() const {
  if (fragment_.begin == fragment_.end) return {};
  return view({fragment_.begin - 1, fragment_.end});
}

std::string Url::origin() const {
  std::string_view s = scheme();
  if (s == "blob") {
    // A blob URL's origin is that of the document that made it, which it carries as its path.
    auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (special_ && s != "file") return fmt::format("{}//{}", protocol(), host());
  return "null";
}

std::string_view Url::scheme() const { return view(scheme_); }

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port_number_) return port_number_;
  return default_port(scheme());
}

std::vector<std::string_view> Url::path_segments() const {
  std::vector<std::string_view> segments;
  if (opaque_path_) return segments;
  std::string_view path = pathname();
  while (!path.empty()) {
    path.remove_prefix(1);  // the "/" before each segment
    std::size_t slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash);
  }
  return segments;
}

std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return view(query_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return view(fragment_);
}

SearchParams Url::search_params() const {
  return SearchParams(parse_form_urlencoded(view(query_)));
}

}  // namespace vantorel::base
