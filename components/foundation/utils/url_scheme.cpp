#include "components/foundation/utils/url_scheme.h"

#include <algorithm>

#include <fmt/format.h>

#include "components/base/url/url.h"
#include "components/foundation/utils/text.h"

namespace vantorel::foundation::utils {

namespace {

// The refused list. Keep one lower-case scheme per line.
constexpr std::string_view kRefusedSchemes = R"(# Local and shared paths: opening them reaches files the user did not pick.
file
smb
afp
nfs
cifs
ftp
ftps

# Script and inline content.
javascript
vbscript
data
blob

# Handlers of other systems known to be abused to run code.
ms-msdt
search-ms
search
ms-officecmd
)";

}  // namespace

std::string UrlRefusal::to_string() const {
  if (kind == Kind::Unparseable) return "the link cannot be parsed as a URL";
  return fmt::format("links with the scheme `{}` are not opened", scheme);
}

std::vector<std::string> parse_scheme_list(std::string_view text) {
  std::vector<std::string> schemes;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim_white_space(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    schemes.emplace_back(line);
  }
  return schemes;
}

const std::vector<std::string>& refused_schemes() {
  static const std::vector<std::string> kList = parse_scheme_list(kRefusedSchemes);
  return kList;
}

std::expected<void, UrlRefusal> check_openable_url(std::string_view link) {
  auto url = base::Url::parse(trim_white_space(link));
  if (!url) return std::unexpected(UrlRefusal{UrlRefusal::Kind::Unparseable, {}});
  const auto& refused = refused_schemes();
  const std::string scheme(url->scheme());
  if (std::find(refused.begin(), refused.end(), scheme) != refused.end()) {
    return std::unexpected(UrlRefusal{UrlRefusal::Kind::RefusedScheme, scheme});
  }
  return {};
}

}  // namespace vantorel::foundation::utils
