#include "components/platform/headless/workspace.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "components/base/text/ascii.h"
#include "components/platform/headless/png.h"

namespace vantorel::platform::headless {

namespace {

constexpr std::uint32_t kMaxIconSide = 1024;
constexpr std::uint32_t kDocumentIconRgba = 0xB0B0B0FF;

// The scheme of a URL text, lower-cased; nullopt when the text does not start with one.
std::optional<std::string> scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!(letter || (i > 0 && other))) return std::nullopt;
  }
  return base::text::ascii_lowercase(url.substr(0, colon));
}

// The lower-cased extension of the last path segment of a file URL.
std::optional<std::string> file_extension_of(std::string_view url) {
  auto path = url.substr(url.find(':') + 1);
  path = path.substr(0, path.find_first_of("?#"));
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return base::text::ascii_lowercase(name.substr(dot + 1));
}

bool has(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The path without "." and ".." parts and without a trailing separator, so that
// "/Applications/A.app/" and "/Applications/A.app" name the same bundle.
std::filesystem::path normal(const std::filesystem::path& path) {
  auto n = path.lexically_normal();
  if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
  return n;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

Workspace::Workspace() = default;

bool Workspace::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  const bool accepted = !refuse_opens_ && scheme_of(url).has_value();
  record("open_url", {std::string(url)}, accepted);
  return accepted;
}

bool Workspace::open_file(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const bool accepted = !refuse_opens_ && path_exists(path);
  record("open_file", {path.string()}, accepted);
  return accepted;
}

bool Workspace::reveal_file(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::lock_guard lock(mutex_);
  const bool accepted = !refuse_opens_ && path_exists(path);
  record("reveal_file", {path.string(), root.string()}, accepted);
  return accepted;
}

void Workspace::reveal_files(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> subjects;
  for (const auto& p : paths) subjects.push_back(p.string());
  std::lock_guard lock(mutex_);
  record("reveal_files", std::move(subjects), !refuse_opens_);
}

std::optional<RunningApplication> Workspace::frontmost_application() {
  std::lock_guard lock(mutex_);
  if (!frontmost_) return std::nullopt;
  auto it = running_.find(*frontmost_);
  if (it == running_.end()) return std::nullopt;
  return running_record(it->first, it->second);
}

std::optional<RunningApplication> Workspace::running_application(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  auto it = running_.find(pid);
  if (it == running_.end()) return std::nullopt;
  return running_record(it->first, it->second);
}

std::vector<RunningApplication> Workspace::running_applications_with_bundle_id(
    std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  std::vector<RunningApplication> out;
  for (const auto& [pid, running] : running_) {
    auto record = running_record(pid, running);
    if (record.bundle_id == bundle_id) out.push_back(std::move(record));
  }
  return out;
}

RunningApplication Workspace::current_application() {
  RunningApplication self;
  self.pid = static_cast<std::int32_t>(::getpid());
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) self.executable_path = exe;
  self.localized_name = "vantorel";
  std::lock_guard lock(mutex_);
  self.active = own_active_;
  return self;
}

bool Workspace::activate_application(std::int32_t pid) {
  std::optional<RunningApplication> activated;
  bool was_active = false;
  {
    std::lock_guard lock(mutex_);
    auto it = running_.find(pid);
    record("activate", {std::to_string(pid)}, it != running_.end());
    if (it == running_.end()) return false;
    it->second.hidden = false;
    frontmost_ = pid;
    was_active = std::exchange(own_active_, false);
    activated = running_record(pid, it->second);
  }
  if (was_active) own_activation_observers_.notify(false);
  activation_observers_.notify(*activated);
  return true;
}

void Workspace::deactivate_current_application() {
  set_own_active(false);
  record("deactivate", {});
}

std::optional<std::filesystem::path> Workspace::url_for_application_with_bundle_id(
    std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  for (const auto& app : installed_) {
    if (app.bundle_id == bundle_id) return app.bundle_path;
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> Workspace::urls_for_applications_with_bundle_id(
    std::string_view bundle_id) {
  std::lock_guard lock(mutex_);
  std::vector<std::filesystem::path> out;
  for (const auto& app : installed_) {
    if (app.bundle_id == bundle_id) out.push_back(app.bundle_path);
  }
  return out;
}

std::optional<BundleInfo> Workspace::bundle_at(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  const auto* app = installed_at(path);
  if (!app) return std::nullopt;
  return BundleInfo{app->bundle_path, app->bundle_id, app->name, app->executable_path};
}

std::optional<std::string> Workspace::display_name_at_path(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (const auto* app = installed_at(path)) return app->name;
  auto name = path.filename().string();
  if (name.empty()) name = path.parent_path().filename().string();
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<base::Bytes> Workspace::icon_png_for_file(const std::filesystem::path& path,
                                                        std::uint32_t size_px) {
  if (size_px == 0 || size_px > kMaxIconSide) return std::nullopt;
  std::uint32_t rgba = kDocumentIconRgba;
  {
    std::lock_guard lock(mutex_);
    if (const auto* app = installed_at(path)) rgba = app->icon_rgba;
  }
  return solid_png(size_px, size_px, rgba);
}

Subscription Workspace::observe_activations(
    std::function<void(const RunningApplication&)> observer) {
  return activation_observers_.add(std::move(observer));
}

Subscription Workspace::observe_own_activation(std::function<void(bool active)> observer) {
  return own_activation_observers_.add(std::move(observer));
}

std::optional<std::vector<std::filesystem::path>> Workspace::application_urls_for_url(
    std::string_view url) {
  std::lock_guard lock(mutex_);
  std::vector<std::filesystem::path> out;
  for (const auto* app : handlers_for_url(url)) out.push_back(app->bundle_path);
  return out;
}

std::optional<std::filesystem::path> Workspace::default_application_for_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  const auto scheme = scheme_of(url);
  if (!scheme) return std::nullopt;
  if (*scheme == "file") {
    const auto extension = file_extension_of(url);
    if (!extension) return std::nullopt;
    auto it = default_for_extension_.find(*extension);
    if (it == default_for_extension_.end()) return std::nullopt;
    return it->second;
  }
  auto it = default_for_scheme_.find(*scheme);
  if (it == default_for_scheme_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::string>> Workspace::role_handlers_for_content_type(
    std::string_view content_type) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& app : installed_) {
    if (app.bundle_id && has(app.content_types, content_type) && !has(out, *app.bundle_id)) {
      out.push_back(*app.bundle_id);
    }
  }
  return out;
}

std::optional<std::filesystem::path> Workspace::default_application_for_content_type(
    std::string_view content_type) {
  std::lock_guard lock(mutex_);
  auto it = default_for_content_type_.find(std::string(content_type));
  if (it == default_for_content_type_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::string>> Workspace::handlers_for_url_scheme(
    std::string_view scheme) {
  std::lock_guard lock(mutex_);
  const auto key = base::text::ascii_lowercase(scheme);
  std::vector<std::string> out;
  for (const auto& app : installed_) {
    if (app.bundle_id && has(app.url_schemes, key) && !has(out, *app.bundle_id)) {
      out.push_back(*app.bundle_id);
    }
  }
  return out;
}

std::optional<std::string> Workspace::default_handler_for_url_scheme(std::string_view scheme) {
  std::lock_guard lock(mutex_);
  auto it = default_for_scheme_.find(base::text::ascii_lowercase(scheme));
  if (it == default_for_scheme_.end()) return std::nullopt;
  const auto* app = installed_at(it->second);
  if (!app) return std::nullopt;
  return app->bundle_id;
}

std::expected<bool, std::int32_t> Workspace::can_url_accept_url(
    std::string_view item_url, const std::filesystem::path& application) {
  std::lock_guard lock(mutex_);
  if (accept_failure_) return std::unexpected(*accept_failure_);
  const auto* app = installed_at(application);
  if (!app) return false;
  const auto handlers = handlers_for_url(item_url);
  return std::find(handlers.begin(), handlers.end(), app) != handlers.end();
}

void Workspace::open_urls_with_application(std::vector<std::string> urls,
                                           const std::filesystem::path& application,
                                           std::function<void(OpenWithResult)> completion) {
  OpenWithResult result;
  OpenWithOutcome outcome;
  {
    std::lock_guard lock(mutex_);
    outcome = open_with_outcome_;
    auto subjects = urls;
    subjects.insert(subjects.begin(), application.string());
    record("open_with", std::move(subjects), outcome == OpenWithOutcome::Launch);
    if (outcome == OpenWithOutcome::Launch) {
      result.running_pid = launch_locked(application);
      if (!result.running_pid) result.error_description = "The application could not be found.";
    } else if (outcome == OpenWithOutcome::Fail) {
      result.error_description = open_with_error_;
    }
  }
  if (outcome == OpenWithOutcome::Drop) return;  // the completion dies uncalled
  completion(std::move(result));
}

void Workspace::install(InstalledApplication application) {
  for (auto& s : application.url_schemes) s = base::text::ascii_lowercase(s);
  for (auto& e : application.file_extensions) e = base::text::ascii_lowercase(e);
  std::lock_guard lock(mutex_);
  auto it = std::find_if(installed_.begin(), installed_.end(), [&](const auto& app) {
    return app.bundle_path == application.bundle_path;
  });
  if (it != installed_.end()) {
    *it = std::move(application);
  } else {
    installed_.push_back(std::move(application));
  }
}

std::optional<std::int32_t> Workspace::launch(const std::filesystem::path& bundle_path) {
  std::lock_guard lock(mutex_);
  return launch_locked(bundle_path);
}

void Workspace::quit(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  running_.erase(pid);
  if (frontmost_ == pid) frontmost_.reset();
}

void Workspace::set_default_for_scheme(std::string scheme, std::filesystem::path bundle_path) {
  std::lock_guard lock(mutex_);
  default_for_scheme_[base::text::ascii_lowercase(scheme)] = std::move(bundle_path);
}

void Workspace::set_default_for_content_type(std::string content_type,
                                             std::filesystem::path bundle_path) {
  std::lock_guard lock(mutex_);
  default_for_content_type_[std::move(content_type)] = std::move(bundle_path);
}

void Workspace::set_default_for_extension(std::string extension,
                                          std::filesystem::path bundle_path) {
  std::lock_guard lock(mutex_);
  default_for_extension_[base::text::ascii_lowercase(extension)] = std::move(bundle_path);
}

void Workspace::refuse_opens(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_opens_ = refuse;
}

void Workspace::fail_accept_queries(std::optional<std::int32_t> status) {
  std::lock_guard lock(mutex_);
  accept_failure_ = status;
}

void Workspace::set_open_with_outcome(OpenWithOutcome outcome, std::string error_description) {
  std::lock_guard lock(mutex_);
  open_with_outcome_ = outcome;
  open_with_error_ = std::move(error_description);
}

void Workspace::set_own_active(bool active) {
  {
    std::lock_guard lock(mutex_);
    if (own_active_ == active) return;
    own_active_ = active;
  }
  own_activation_observers_.notify(active);
}

const InstalledApplication* Workspace::installed_at(const std::filesystem::path& path) const {
  const auto wanted = normal(path);
  for (const auto& app : installed_) {
    if (normal(app.bundle_path) == wanted) return &app;
  }
  return nullptr;
}

RunningApplication Workspace::running_record(std::int32_t pid, const Running& running) const {
  RunningApplication record;
  record.pid = pid;
  record.bundle_path = running.bundle_path;
  record.hidden = running.hidden;
  record.active = frontmost_ == pid;
  if (const auto* app = installed_at(running.bundle_path)) {
    record.bundle_id = app->bundle_id;
    record.executable_path = app->executable_path;
    record.localized_name = app->name;
  }
  return record;
}

std::vector<const InstalledApplication*> Workspace::handlers_for_url(std::string_view url) const {
  std::vector<const InstalledApplication*> out;
  const auto scheme = scheme_of(url);
  if (!scheme) return out;
  if (*scheme == "file") {
    const auto extension = file_extension_of(url);
    if (!extension) return out;
    for (const auto& app : installed_) {
      if (has(app.file_extensions, *extension)) out.push_back(&app);
    }
    return out;
  }
  for (const auto& app : installed_) {
    if (has(app.url_schemes, *scheme)) out.push_back(&app);
  }
  return out;
}

std::optional<std::int32_t> Workspace::launch_locked(const std::filesystem::path& bundle_path) {
  const auto* app = installed_at(bundle_path);
  if (!app) return std::nullopt;
  for (const auto& [pid, running] : running_) {
    if (running.bundle_path == app->bundle_path) return pid;
  }
  const std::int32_t pid = next_pid_++;
  running_.emplace(pid, Running{app->bundle_path, false});
  return pid;
}

void Workspace::record(std::string action, std::vector<std::string> subjects, bool accepted) {
  requests_.add({std::move(action), std::move(subjects), accepted});
}

}  // namespace vantorel::platform::headless
