#pragma once

// The application a copy came from, as a clip's source record. The bridge asks the desktop
// services (window owners, installed bundles, the front-most window, application icons) through
// AppOwnerLookup, which the layer that wires the system implements over them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/bytes.h"
#include "components/clip/clip_source.h"

namespace vantorel::pasteboard::clipboard::platform {

// The application that owns a window: its display name ("<Unknown>" when the bundle names
// none), bundle identifier and bundle path.
struct AppOwner {
  std::string name;
  std::string bundle_id;
  std::string bundle_path;
  friend bool operator==(const AppOwner&, const AppOwner&) = default;
};

// What the bridge needs of the desktop services. Implementations are thread-safe.
class AppOwnerLookup {
 public:
  virtual ~AppOwnerLookup() = default;
  // The owner record of a running application with that bundle identifier, else of the
  // installed one; nullopt when neither exists.
  virtual std::optional<AppOwner> owner_from_bundle_id(std::string_view bundle_id) = 0;
  // The owner record of the application bundle at `path`; nullopt when it is not a bundle or
  // yields no owner record.
  virtual std::optional<AppOwner> owner_from_bundle_path(const std::filesystem::path& path) = 0;
  // The owner of the front-most window of the user's application; nullopt when there is none.
  virtual std::optional<AppOwner> front_most_owner() = 0;
  // The PNG of the bundle's icon drawn at `size_px`; nullopt when no image results or drawing
  // fails.
  virtual std::optional<base::Bytes> icon_png(std::string_view bundle_path,
                                              std::uint32_t size_px) = 0;
};

// The edge of the icon kept with a source application, in pixels.
inline constexpr std::uint32_t kSourceAppIconSize = 64;

// The macOS application record of an owner: name and bundle id (which fix its identifier) and
// the 64-pixel PNG icon of its bundle, held in memory; no icon when none can be drawn. Never
// fails.
clip::ClipApp clip_app_from(const AppOwner& owner, AppOwnerLookup& lookup);

// The application record of the bundle at `path`; nullopt when the path does not exist, is not
// UTF-8, is not a bundle or yields no owner record.
std::optional<clip::ClipApp> clip_app_from_path(const std::filesystem::path& path,
                                                AppOwnerLookup& lookup);

}  // namespace vantorel::pasteboard::clipboard::platform
