#pragma once

// A headless workspace and launch services over a registry of installed applications that tests
// (and the headless shell) fill in: which schemes, content types and file extensions each one
// handles, which is the default, which are running and which is front-most. Opening, revealing
// and activating change that state and are recorded; nothing is ever launched for real.
// Thread-safe; observers run on the calling thread, outside the lock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "components/platform/headless/observer_list.h"
#include "components/platform/headless/request_log.h"
#include "components/platform/launch_services.h"
#include "components/platform/workspace.h"

namespace vantorel::platform::headless {

struct InstalledApplication {
  std::filesystem::path bundle_path;
  std::optional<std::string> bundle_id;
  std::string name;
  std::optional<std::filesystem::path> executable_path;
  std::vector<std::string> url_schemes;      // lower case, without ":"
  std::vector<std::string> content_types;    // type identifiers
  std::vector<std::string> file_extensions;  // lower case, without the dot
  std::uint32_t icon_rgba = 0x4A90E2FF;      // the colour of its (plain) icon
};

struct WorkspaceRequest {
  std::string action;  // "open_url", "open_file", "reveal_file", "reveal_files", "activate", ...
  std::vector<std::string> subjects;
  bool accepted = true;
};

class Workspace final : public platform::Workspace, public platform::LaunchServices {
 public:
  // How open_urls_with_application ends.
  enum class OpenWithOutcome {
    Launch,         // the application runs (is launched if needed) and is reported
    Fail,           // the system reports an error description
    NoApplication,  // neither an application nor an error
    Drop,           // the completion is never called
  };

  Workspace();

  // platform::Workspace
  bool open_url(std::string_view url) override;
  bool open_file(const std::filesystem::path& path) override;
  bool reveal_file(const std::filesystem::path& path, const std::filesystem::path& root) override;
  void reveal_files(const std::vector<std::filesystem::path>& paths) override;
  std::optional<RunningApplication> frontmost_application() override;
  std::optional<RunningApplication> running_application(std::int32_t pid) override;
  std::vector<RunningApplication> running_applications_with_bundle_id(
      std::string_view bundle_id) override;
  RunningApplication current_application() override;
  bool activate_application(std::int32_t pid) override;
  void deactivate_current_application() override;
  std::optional<std::filesystem::path> url_for_application_with_bundle_id(
      std::string_view bundle_id) override;
  std::vector<std::filesystem::path> urls_for_applications_with_bundle_id(
      std::string_view bundle_id) override;
  std::optional<BundleInfo> bundle_at(const std::filesystem::path& path) override;
  std::optional<std::string> display_name_at_path(const std::filesystem::path& path) override;
  std::optional<base::Bytes> icon_png_for_file(const std::filesystem::path& path,
                                               std::uint32_t size_px) override;
  Subscription observe_activations(
      std::function<void(const RunningApplication&)> observer) override;
  Subscription observe_own_activation(std::function<void(bool active)> observer) override;

  // platform::LaunchServices
  std::optional<std::vector<std::filesystem::path>> application_urls_for_url(
      std::string_view url) override;
  std::optional<std::filesystem::path> default_application_for_url(std::string_view url) override;
  std::optional<std::vector<std::string>> role_handlers_for_content_type(
      std::string_view content_type) override;
  std::optional<std::filesystem::path> default_application_for_content_type(
      std::string_view content_type) override;
  std::optional<std::vector<std::string>> handlers_for_url_scheme(std::string_view scheme) override;
  std::optional<std::string> default_handler_for_url_scheme(std::string_view scheme) override;
  std::expected<bool, std::int32_t> can_url_accept_url(
      std::string_view item_url, const std::filesystem::path& application) override;
  void open_urls_with_application(std::vector<std::string> urls,
                                  const std::filesystem::path& application,
                                  std::function<void(OpenWithResult)> completion) override;

  // Scripting.
  void install(InstalledApplication application);
  // Starts an installed application (not front-most); returns its pid, nullopt when unknown.
  std::optional<std::int32_t> launch(const std::filesystem::path& bundle_path);
  void quit(std::int32_t pid);
  // The defaults the system would pick: by scheme, by content type, by file extension.
  void set_default_for_scheme(std::string scheme, std::filesystem::path bundle_path);
  void set_default_for_content_type(std::string content_type, std::filesystem::path bundle_path);
  void set_default_for_extension(std::string extension, std::filesystem::path bundle_path);
  // Open, open-file and reveal requests are refused from now on.
  void refuse_opens(bool refuse);
  // can_url_accept_url fails with this status from now on (nullopt: answers again).
  void fail_accept_queries(std::optional<std::int32_t> status);
  void set_open_with_outcome(OpenWithOutcome outcome, std::string error_description = {});
  // This application becomes active or resigns, as when the user clicks it or another one.
  void set_own_active(bool active);

  std::vector<WorkspaceRequest> requests() const { return requests_.entries(); }

 private:
  struct Running {
    std::filesystem::path bundle_path;
    bool hidden = false;
  };

  const InstalledApplication* installed_at(const std::filesystem::path& path) const;
  RunningApplication running_record(std::int32_t pid, const Running& running) const;
  std::vector<const InstalledApplication*> handlers_for_url(std::string_view url) const;
  std::optional<std::int32_t> launch_locked(const std::filesystem::path& bundle_path);
  void record(std::string action, std::vector<std::string> subjects, bool accepted = true);

  mutable std::mutex mutex_;
  std::vector<InstalledApplication> installed_;
  std::map<std::int32_t, Running> running_;
  std::optional<std::int32_t> frontmost_;
  std::int32_t next_pid_ = 1000;
  std::map<std::string, std::filesystem::path> default_for_scheme_;
  std::map<std::string, std::filesystem::path> default_for_content_type_;
  std::map<std::string, std::filesystem::path> default_for_extension_;
  bool refuse_opens_ = false;
  std::optional<std::int32_t> accept_failure_;
  OpenWithOutcome open_with_outcome_ = OpenWithOutcome::Launch;
  std::string open_with_error_;
  bool own_active_ = false;
  ObserverList<const RunningApplication&> activation_observers_;
  ObserverList<bool> own_activation_observers_;
  RequestLog<WorkspaceRequest> requests_;
};

}  // namespace vantorel::platform::headless
