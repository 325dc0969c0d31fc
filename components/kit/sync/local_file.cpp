#include "components/kit/sync/local_file.h"

#include "components/base/text/utf8.h"

namespace vantorel::kit::sync {

std::optional<std::string_view> path_file_name(std::string_view path) {
  // Drop trailing separators and "." components (never the first component).
  while (!path.empty()) {
    if (path.size() > 1 && path.back() == '/') {
      path.remove_suffix(1);
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> pack_extension(std::string_view path) {
  const auto name = path_file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<LocalFile> LocalFile::from_path(std::string_view path, std::uint64_t modified,
                                              std::uint64_t size, bool is_dir) {
  const auto name = path_file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  const std::string_view stem =
      dot == std::string_view::npos || dot == 0 ? *name : name->substr(0, dot);
  return LocalFile{base::text::lossy_utf8(stem), base::text::lossy_utf8(path), modified, size,
                   is_dir};
}

bool LocalFile::is_clipddarire() const {
  return size > 0 && !is_dir && pack_extension(path) == kDocPackExt;
}

bool LocalFile::is_cliptplpack() const {
  return size > 0 && !is_dir && pack_extension(path) == kTemplatePackExt;
}

}  // namespace vantorel::kit::sync
