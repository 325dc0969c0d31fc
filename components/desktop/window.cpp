#include "components/desktop/window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>

#include "components/base/log/log.h"
#include "components/base/text/case.h"
#include "components/base/text/utf8.h"

namespace vantorel::desktop {

namespace {

constexpr std::string_view kLogTarget = "platform::macos";
constexpr std::string_view kUnknownName = "<Unknown>";

// System overlays and helpers that never count as the user's window, and a pasteboard viewer
// utility whose panel floats over everything.
constexpr std::array<std::string_view, 6> kExcludedBundleIds = {
    "com.apple.dock",
    "com.apple.PIPAgent",
    "com.electron.lark.iron",
    "com.apple.screencaptureui",
    "com.apple.notificationcenterui",
    "com.sindresorhus.Pasteboard-Viewer",
};

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto step = base::text::decode_utf8(bytes, pos);
    if (step.valid) {
      out.append(bytes.substr(pos, step.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    pos += step.length;
  }
  return out;
}

// The file stem of a path's last component (which must be a normal name): ".." and a name
// whose only dot leads are their own stems; otherwise everything before the last dot.
std::optional<std::string> file_stem(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  std::string text = path->string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::filesystem::path trimmed(text);
  const std::string name = trimmed.filename().string();
  if (name.empty() || name == "." || name == "/") return std::nullopt;
  auto stem = trimmed.stem().string();
  if (stem.empty()) return std::nullopt;
  return lossy_utf8(stem);
}

bool path_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool looks_like_background_component(std::string_view name) {
  const std::string lowered = base::text::to_lower_full(name);
  if (lowered.starts_with("agent")) return true;
  for (std::string_view suffix : {"service", "helper", "extension", "daemon"}) {
    if (lowered.ends_with(suffix)) return true;
  }
  return false;
}

}  // namespace

std::optional<WindowOwner> WindowOwner::from_running_app(
    const std::optional<platform::RunningApplication>& app, std::uint64_t pid,
    const std::optional<std::string>& owner_name) {
  if (!app || !app->bundle_id || !app->bundle_path) return std::nullopt;
  WindowOwner owner;
  owner.bundle_id = *app->bundle_id;
  owner.path = lossy_utf8(app->bundle_path->string());
  owner.pid = pid;
  if (owner_name) {
    owner.name = *owner_name;
  } else if (app->localized_name) {
    owner.name = *app->localized_name;
  } else if (auto stem = file_stem(app->executable_path)) {
    owner.name = *stem;
  } else if (auto bundle_stem = file_stem(app->bundle_path)) {
    owner.name = *bundle_stem;
  } else if (pid != 0) {
    owner.name = "PID:" + std::to_string(pid);
  } else {
    owner.name = std::string(kUnknownName);
  }
  return owner;
}

std::optional<WindowOwner> WindowOwner::from_bundle(const platform::BundleInfo& bundle) {
  if (!bundle.identifier || bundle.path.empty()) return std::nullopt;
  WindowOwner owner;
  owner.bundle_id = *bundle.identifier;
  owner.path = lossy_utf8(bundle.path.string());
  if (bundle.name) {
    owner.name = *bundle.name;
  } else if (auto stem = file_stem(bundle.executable_path)) {
    owner.name = *stem;
  } else if (auto bundle_stem = file_stem(bundle.path)) {
    owner.name = *bundle_stem;
  } else {
    owner.name = std::string(kUnknownName);
  }
  return owner;
}

std::optional<WindowOwner> WindowOwner::from_bundle_id(platform::Workspace& workspace,
                                                       std::string_view bundle_id) {
  const auto running = workspace.running_applications_with_bundle_id(bundle_id);
  if (!running.empty()) {
    if (auto owner = from_running_app(running.front(), 0, std::nullopt)) return owner;
  }
  const auto path = workspace.url_for_application_with_bundle_id(bundle_id);
  if (!path || !path_exists(*path) || base::text::validate_utf8(path->string())) {
    return std::nullopt;
  }
  const auto bundle = workspace.bundle_at(*path);
  if (!bundle) return std::nullopt;
  return from_bundle(*bundle);
}

WindowQuery::WindowQuery(platform::Workspace& workspace, platform::WindowList& window_list,
                         platform::Screens& screens, platform::EventLoop& loop)
    : workspace_(workspace), window_list_(window_list), screens_(screens), loop_(loop) {}

double WindowQuery::scale_at(double x, double y) {
  if (x < 0 || y < 0 || !loop_.is_main_thread()) return 1.0;
  for (const platform::Monitor& monitor : screens_.monitors()) {
    const double scale = monitor.scale_factor > 0 ? monitor.scale_factor : 1.0;
    const double left = monitor.position.x / scale;
    const double top = monitor.position.y / scale;
    const double width = monitor.size.width / scale;
    const double height = monitor.size.height / scale;
    if (x >= left && x < left + width && y >= top && y < top + height) return monitor.scale_factor;
  }
  return 1.0;
}

std::vector<Window> WindowQuery::all() {
  const std::optional<std::string> own_bundle_id = workspace_.current_application().bundle_id;
  auto entries = window_list_.on_screen_windows();
  if (!entries) return {};
  std::vector<Window> out;
  out.reserve(entries->size());
  for (const platform::WindowListEntry& entry : *entries) {
    if (!entry.number || !entry.owner_pid) continue;
    const auto pid = static_cast<std::uint64_t>(std::max<std::int32_t>(*entry.owner_pid, 0));
    auto owner = WindowOwner::from_running_app(workspace_.running_application(*entry.owner_pid),
                                               pid, entry.owner_name);
    if (!owner || !entry.bounds || !entry.layer || !entry.alpha) continue;
    if (own_bundle_id && *own_bundle_id == owner->bundle_id) continue;
    Window window;
    window.number = *entry.number;
    window.name = entry.name;
    window.bounds = *entry.bounds;
    window.layer = *entry.layer;
    window.alpha = *entry.alpha;
    window.is_onscreen = entry.is_onscreen && *entry.is_onscreen != 0;
    window.scale = scale_at(window.bounds.origin.x + window.bounds.size.width * 0.5,
                            window.bounds.origin.y + window.bounds.size.height * 0.5);
    window.owner = std::move(owner);
    out.push_back(std::move(window));
  }
  return out;
}

bool WindowQuery::default_filter(const Window& window) {
  if (window.layer < 0 || window.layer > 8) return false;
  if (!(window.alpha > 0)) return false;
  if (!(window.bounds.size.width >= 50.0) || !(window.bounds.size.height >= 50.0)) return false;
  if (!window.owner) return false;
  if (looks_like_background_component(window.owner->name)) return false;
  for (std::string_view excluded : kExcludedBundleIds) {
    if (window.owner->bundle_id == excluded) return false;
  }
  return true;
}

std::vector<Window> WindowQuery::all_with_default_filter() {
  auto windows = all();
  std::erase_if(windows, [](const Window& w) { return !default_filter(w); });
  return windows;
}

void WindowQuery::remember(std::int32_t pid, std::string_view name) {
  if (pid <= 0 || pid == ::getpid()) return;
  const auto previous = frontmost_pid_.exchange(static_cast<std::uint64_t>(pid));
  if (previous != static_cast<std::uint64_t>(pid)) {
    base::log::debug(kLogTarget, "frontmost.watch: {} (pid={})", name, pid);
  }
}

void WindowQuery::start_frontmost_watch() {
  if (watch_started_.exchange(true)) return;
  if (auto front = workspace_.frontmost_application()) {
    remember(front->pid, front->localized_name.value_or("-"));
  }
  activations_ = workspace_.observe_activations([this](const platform::RunningApplication& app) {
    remember(app.pid, app.localized_name.value_or("-"));
  });
  base::log::info(kLogTarget, "frontmost.watch: started");
}

std::optional<std::uint64_t> WindowQuery::frontmost_pid() {
  const std::uint64_t watched = frontmost_pid_.load();
  const auto live = workspace_.frontmost_application();
  if (!live || live->pid == ::getpid() || live->pid <= 0) {
    if (watched != 0) return watched;
    return std::nullopt;
  }
  const auto live_pid = static_cast<std::uint64_t>(live->pid);
  if (live_pid == watched) return watched;
  base::log::debug(kLogTarget, "frontmost: 监听值陈旧（watched={}, live={}），已校正", watched,
                   live_pid);
  frontmost_pid_.store(live_pid);
  return live_pid;
}

std::optional<Window> WindowQuery::front_most() {
  start_frontmost_watch();
  const auto windows = all_with_default_filter();
  if (const auto pid = frontmost_pid()) {
    for (const Window& window : windows) {
      if (window.owner && window.owner->pid == *pid) return window;
    }
  }
  if (const auto pid = frontmost_pid()) {
    base::log::debug(kLogTarget, "front_most: frontmost pid={} has no matching window", *pid);
    return std::nullopt;
  }
  base::log::warn(kLogTarget,
                  "front_most: no frontmost app observed yet, falling back to global z-order");
  if (windows.empty()) return std::nullopt;
  return windows.front();
}

}  // namespace vantorel::desktop
