#pragma once

// The pasteboard bridge's view of the desktop services: source applications of copies are
// named through the desktop's window owners, front-most window and application icons.
// Thread-safe as the services it wraps; they must outlive it.

#include "components/desktop/window.h"
#include "components/pasteboard/source_app.h"
#include "components/platform/workspace.h"

namespace vantorel::app::wiring {

class DesktopAppOwners final : public pasteboard::clipboard::platform::AppOwnerLookup {
 public:
  DesktopAppOwners(desktop::WindowQuery& windows, platform::Workspace& workspace)
      : windows_(windows), workspace_(workspace) {}

  std::optional<pasteboard::clipboard::platform::AppOwner> owner_from_bundle_id(
      std::string_view bundle_id) override;
  std::optional<pasteboard::clipboard::platform::AppOwner> owner_from_bundle_path(
      const std::filesystem::path& path) override;
  std::optional<pasteboard::clipboard::platform::AppOwner> front_most_owner() override;
  // Drawing errors are dropped: the application record simply has no icon.
  std::optional<base::Bytes> icon_png(std::string_view bundle_path, std::uint32_t size_px) override;

 private:
  desktop::WindowQuery& windows_;
  platform::Workspace& workspace_;
};

}  // namespace vantorel::app::wiring
