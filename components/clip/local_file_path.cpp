#include "components/clip/local_file_path.h"

#include <algorithm>

#include "components/base/error/try.h"
#include "components/base/text/ascii.h"
#include "components/base/text/utf8.h"

namespace vantorel::clip {

namespace {

bool starts_with_file_scheme(std::string_view text) {
  return base::text::starts_with_ignoring_ascii_case(text, "file:");
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

Result<LocalFilePath> LocalFilePath::from_path(std::string bytes) {
  if (bytes.empty()) return std::unexpected(Error::invalid_uri("Empty local file path"));
  if (bytes.find('\0') != std::string::npos) {
    return std::unexpected(Error::invalid_uri("Local file path contains a NUL byte"));
  }
  return LocalFilePath(std::move(bytes));
}

Result<LocalFilePath> LocalFilePath::from_file_uri(std::string_view text) {
  auto path = VANTOREL_TRY(detail::file_uri_to_path(text));
  return from_path(std::move(path));
}

Result<LocalFilePath> LocalFilePath::from_clipboard_value(std::string_view text) {
  if (starts_with_file_scheme(text)) return from_file_uri(text);
  if (looks_like_other_url(text)) {
    return std::unexpected(
        Error::invalid_uri("Expected a local path or file URI, not another URL scheme"));
  }
  return from_path(std::string(text));
}

Result<LocalFilePath> LocalFilePath::from_legacy_path(std::string_view bytes) {
  if (base::text::is_valid_utf8(bytes) &&
      (starts_with_file_scheme(bytes) || looks_like_other_url(bytes))) {
    return from_clipboard_value(bytes);
  }
  return from_path(std::string(bytes));
}

bool looks_like_other_url(std::string_view text) {
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return false;
  const std::string_view scheme = text.substr(0, sep);
  if (base::text::equals_ignoring_ascii_case(scheme, "file")) return false;
  if (scheme.size() < 2) return false;
  if (!is_alpha(scheme[0])) return false;
  return std::all_of(scheme.begin() + 1, scheme.end(), [](char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::optional<std::string_view> last_path_component(std::string_view path) {
  std::optional<std::string_view> last;
  bool any = false;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && part != ".") {
      last = part;
      any = true;
    } else if (part == "." && i == 0) {
      // A leading "." is the current directory, a component that is not a name.
      last = part;
      any = true;
    }
    i = slash + 1;
  }
  if (!any || *last == "." || *last == "..") return std::nullopt;
  return last;
}

}  // namespace vantorel::clip
