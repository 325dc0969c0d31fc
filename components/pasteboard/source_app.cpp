#include "components/pasteboard/source_app.h"

#include <sys/stat.h>

#include "components/base/text/utf8.h"

namespace vantorel::pasteboard::clipboard::platform {

clip::ClipApp clip_app_from(const AppOwner& owner, AppOwnerLookup& lookup) {
  clip::ClipApp app{clip::ClipMacOSApp::create(owner.name, owner.bundle_id), std::nullopt};
  if (auto png = lookup.icon_png(owner.bundle_path, kSourceAppIconSize)) {
    app.set_icon(clip::ClipDataStorage::from_bytes(clip::ClipBytes(std::move(*png))));
  }
  return app;
}

std::optional<clip::ClipApp> clip_app_from_path(const std::filesystem::path& path,
                                                AppOwnerLookup& lookup) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (base::text::validate_utf8(path.native())) return std::nullopt;
  auto owner = lookup.owner_from_bundle_path(path);
  if (!owner) return std::nullopt;
  return clip_app_from(*owner, lookup);
}

}  // namespace vantorel::pasteboard::clipboard::platform
