#pragma once

// Application icons drawn as PNG images, and the error of the workspace operations that draw
// them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/platform/workspace.h"

namespace vantorel::desktop {

// A failed workspace operation. Plain value; thread-compatible.
class WorkspaceError {
 public:
  enum class Kind : std::uint8_t { kInvalidData };

  static WorkspaceError invalid_data(std::string detail);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }
  // "Invalid data: <detail>".
  std::string to_string() const;
  // "InvalidData(\"<detail>\")".
  std::string debug_string() const;

 private:
  WorkspaceError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

// The icon of the bundle at `bundle_path` drawn into a square of `size_px`, as PNG bytes;
// nullopt when no image results. Fails with InvalidData "icon size_px must be greater than zero"
// for a size of 0.
std::expected<std::optional<base::Bytes>, WorkspaceError> icon_png_for_bundle_url(
    platform::Workspace& workspace, std::string_view bundle_path, std::uint32_t size_px);

}  // namespace vantorel::desktop
