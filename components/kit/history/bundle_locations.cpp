#include "components/kit/history/bundle_locations.h"

#include <string>
#include <system_error>

#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"

namespace vantorel::kit::history {

namespace {

std::filesystem::path bundle_path(const std::filesystem::path& root, std::string_view dir,
                                  std::string_view id, std::string_view extension) {
  std::filesystem::path name{std::string(id)};
  name.replace_extension(std::string(extension));
  return root / dir / name;
}

bool directory_at(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

bool is_plain_item_id(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

std::filesystem::path clip_bundle_path(const std::filesystem::path& root, std::string_view id) {
  return bundle_path(root, kClipsDir, id, file::bundle::kBundleExt);
}

std::filesystem::path doc_bundle_path(const std::filesystem::path& root, std::string_view id) {
  return bundle_path(root, kDocsDir, id, file::doc::kDocBundleExt);
}

std::filesystem::path template_bundle_path(const std::filesystem::path& root, std::string_view id) {
  return bundle_path(root, kTemplatesDir, id, file::template_::kTemplateBundleExt);
}

bool doc_bundle_exists(const std::filesystem::path& root, std::string_view id) {
  return is_plain_item_id(id) && directory_at(doc_bundle_path(root, id));
}

bool template_bundle_exists(const std::filesystem::path& root, std::string_view id) {
  return is_plain_item_id(id) && directory_at(template_bundle_path(root, id));
}

}  // namespace vantorel::kit::history
