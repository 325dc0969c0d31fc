#pragma once

// The on-screen windows of other applications and the window of the application the user is
// working in. Windows come from the window server's list; each is tied to its owning
// application (name, bundle identifier, bundle path, process id); windows that are no
// candidates for user interaction are filtered out; and a watch of application activations
// remembers the user's application while one of this system's own windows is in front.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/platform/event_loop.h"
#include "components/platform/geometry.h"
#include "components/platform/screens.h"
#include "components/platform/subscription.h"
#include "components/platform/window_list.h"
#include "components/platform/workspace.h"

namespace vantorel::desktop {

// The application that owns a window. Plain value; thread-compatible.
struct WindowOwner {
  std::string name;       // display name; "<Unknown>" when nothing names it
  std::string bundle_id;  // required: an application without one has no owner record
  std::string path;       // the bundle's path, invalid UTF-8 replaced by U+FFFD
  std::uint64_t pid = 0;  // 0 unless resolved from a listed window

  // From a running application (none without one, or without bundle id or bundle path), the
  // process id to record and the owner name the window list gives. The name is the first of:
  // that owner name, the localized name, the executable's file stem, the bundle's file stem,
  // "PID:<pid>" for a pid other than 0, "<Unknown>".
  static std::optional<WindowOwner> from_running_app(
      const std::optional<platform::RunningApplication>& app, std::uint64_t pid,
      const std::optional<std::string>& owner_name);
  // From a bundle (none without identifier or path); the name is the first of the bundle's own
  // name, the executable's file stem, the bundle's file stem, "<Unknown>"; pid 0.
  static std::optional<WindowOwner> from_bundle(const platform::BundleInfo& bundle);
  // A running application with that bundle identifier, else the installed application's bundle
  // (when its path exists on disk and is UTF-8); none when neither gives an owner. pid 0.
  static std::optional<WindowOwner> from_bundle_id(platform::Workspace& workspace,
                                                   std::string_view bundle_id);

  friend bool operator==(const WindowOwner&, const WindowOwner&) = default;
};

// One on-screen window of another application. Plain value; thread-compatible.
struct Window {
  std::optional<WindowOwner> owner;
  std::optional<std::string> name;  // the title; absent when the window list gives none
  platform::Rect bounds;            // points, top-left origin of the main display
  double alpha = 1.0;
  double scale = 1.0;  // backing scale of the screen under the window's centre
  std::int32_t layer = 0;
  bool is_onscreen = false;
  std::int32_t number = 0;

  friend bool operator==(const Window&, const Window&) = default;
};

// The window queries and the front-most watch. One object per process holds the watch's
// state. Thread-safe: queries may come from any thread; the platform services must outlive it.
class WindowQuery {
 public:
  WindowQuery(platform::Workspace& workspace, platform::WindowList& window_list,
              platform::Screens& screens, platform::EventLoop& loop);
  WindowQuery(const WindowQuery&) = delete;
  WindowQuery& operator=(const WindowQuery&) = delete;

  // Every on-screen window of other applications, front to back; windows missing a required
  // value, without an owner record, or of this application are left out. Empty when the window
  // server gives no list.
  std::vector<Window> all();
  std::vector<Window> all_with_default_filter();
  // The front-most eligible window of the user's application; without a known application, the
  // first eligible window; none when the user's application has no eligible window.
  std::optional<Window> front_most();

  // Layer 0 to 8, alpha above 0, at least 50 by 50 points, an owner name that does not look
  // like a background component (begins with "agent", ends with "service", "helper",
  // "extension" or "daemon", after full lower-casing) and a bundle id outside the system
  // overlays.
  static bool default_filter(const Window& window);

  // Installs the activation watch once; later calls return at once.
  void start_frontmost_watch();
  // The user's application: the live front-most application when it is another application
  // (correcting a stale watched value), else the last one the watch saw; none before any.
  std::optional<std::uint64_t> frontmost_pid();

 private:
  double scale_at(double x, double y);
  void remember(std::int32_t pid, std::string_view name);

  platform::Workspace& workspace_;
  platform::WindowList& window_list_;
  platform::Screens& screens_;
  platform::EventLoop& loop_;
  std::atomic<std::uint64_t> frontmost_pid_{0};
  std::atomic<bool> watch_started_{false};
  platform::Subscription activations_;
};

}  // namespace vantorel::desktop
