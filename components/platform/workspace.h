#pragma once

// The workspace: opening URLs and files with their default applications, revealing files in
// the file manager, the running applications and the front-most one, installed application
// bundles and their icons, and notifications of application activation.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"
#include "components/platform/subscription.h"

namespace vantorel::platform {

struct RunningApplication {
  std::int32_t pid = 0;
  std::optional<std::string> bundle_id;
  std::optional<std::filesystem::path> bundle_path;
  std::optional<std::filesystem::path> executable_path;
  std::optional<std::string> localized_name;
  bool active = false;
  bool hidden = false;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// An application bundle on disk, as its bundle describes itself.
struct BundleInfo {
  std::filesystem::path path;
  std::optional<std::string> identifier;
  std::optional<std::string> name;  // the bundle's own name entry
  std::optional<std::filesystem::path> executable_path;
  friend bool operator==(const BundleInfo&, const BundleInfo&) = default;
};

// Thread-safe; every call asks the system afresh. Activation observers run on the thread that
// posts the notification.
class Workspace {
 public:
  virtual ~Workspace() = default;

  // Opens a URL with its default handler; false when the text is not a URL or it is refused.
  virtual bool open_url(std::string_view url) = 0;
  // Opens a file with its default application; false when refused.
  virtual bool open_file(const std::filesystem::path& path) = 0;
  // Reveals one file in a file-manager window rooted at `root`; false when refused.
  virtual bool reveal_file(const std::filesystem::path& path,
                           const std::filesystem::path& root) = 0;
  // Reveals several files, selected, in one file-manager window.
  virtual void reveal_files(const std::vector<std::filesystem::path>& paths) = 0;

  virtual std::optional<RunningApplication> frontmost_application() = 0;
  virtual std::optional<RunningApplication> running_application(std::int32_t pid) = 0;
  virtual std::vector<RunningApplication> running_applications_with_bundle_id(
      std::string_view bundle_id) = 0;
  // This process as a running application.
  virtual RunningApplication current_application() = 0;
  // Activates the application with `pid`; false when there is none or the system refuses.
  virtual bool activate_application(std::int32_t pid) = 0;
  // Gives up activation of this application (the previous application becomes active).
  virtual void deactivate_current_application() = 0;

  virtual std::optional<std::filesystem::path> url_for_application_with_bundle_id(
      std::string_view bundle_id) = 0;
  // Every installed copy of the application, in the system's order.
  virtual std::vector<std::filesystem::path> urls_for_applications_with_bundle_id(
      std::string_view bundle_id) = 0;
  // nullopt when `path` is not a bundle.
  virtual std::optional<BundleInfo> bundle_at(const std::filesystem::path& path) = 0;
  // The name the file manager shows for `path`; nullopt when the path does not exist.
  virtual std::optional<std::string> display_name_at_path(const std::filesystem::path& path) = 0;
  // The file's icon drawn into a `size_px` square, as PNG; nullopt when no image results.
  virtual std::optional<base::Bytes> icon_png_for_file(const std::filesystem::path& path,
                                                       std::uint32_t size_px) = 0;

  // Hears every activation of another application.
  virtual Subscription observe_activations(
      std::function<void(const RunningApplication&)> observer) = 0;
  // Hears this application becoming active (true) or resigning (false).
  virtual Subscription observe_own_activation(std::function<void(bool active)> observer) = 0;
};

}  // namespace vantorel::platform
