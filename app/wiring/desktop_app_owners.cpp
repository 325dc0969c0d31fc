#include "app/wiring/desktop_app_owners.h"

#include "components/desktop/app_icon.h"

namespace vantorel::app::wiring {

namespace {

using pasteboard::clipboard::platform::AppOwner;

std::optional<AppOwner> owner_of(const std::optional<desktop::WindowOwner>& owner) {
  if (!owner) return std::nullopt;
  return AppOwner{owner->name, owner->bundle_id, owner->path};
}

}  // namespace

std::optional<AppOwner> DesktopAppOwners::owner_from_bundle_id(std::string_view bundle_id) {
  return owner_of(desktop::WindowOwner::from_bundle_id(workspace_, bundle_id));
}

std::optional<AppOwner> DesktopAppOwners::owner_from_bundle_path(
    const std::filesystem::path& path) {
  const auto bundle = workspace_.bundle_at(path);
  if (!bundle) return std::nullopt;
  return owner_of(desktop::WindowOwner::from_bundle(*bundle));
}

std::optional<AppOwner> DesktopAppOwners::front_most_owner() {
  const auto window = windows_.front_most();
  if (!window) return std::nullopt;
  return owner_of(window->owner);
}

std::optional<base::Bytes> DesktopAppOwners::icon_png(std::string_view bundle_path,
                                                      std::uint32_t size_px) {
  auto png = desktop::icon_png_for_bundle_url(workspace_, bundle_path, size_px);
  if (!png) return std::nullopt;
  return std::move(*png);
}

}  // namespace vantorel::app::wiring
