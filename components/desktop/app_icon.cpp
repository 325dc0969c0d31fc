#include "components/desktop/app_icon.h"

#include <filesystem>

#include "components/base/error/error_text.h"

namespace vantorel::desktop {

WorkspaceError WorkspaceError::invalid_data(std::string detail) {
  return WorkspaceError(Kind::kInvalidData, std::move(detail));
}

std::string WorkspaceError::to_string() const { return "Invalid data: " + detail_; }

std::string WorkspaceError::debug_string() const {
  return base::error::quoted_debug("InvalidData", detail_);
}

std::expected<std::optional<base::Bytes>, WorkspaceError> icon_png_for_bundle_url(
    platform::Workspace& workspace, std::string_view bundle_path, std::uint32_t size_px) {
  if (size_px == 0) {
    return std::unexpected(WorkspaceError::invalid_data("icon size_px must be greater than zero"));
  }
  return workspace.icon_png_for_file(std::filesystem::path(bundle_path), size_px);
}

}  // namespace vantorel::desktop
