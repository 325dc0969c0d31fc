#pragma once

// The two operations on the application's log directory: removing old files at start, and
// packing every log file with a manifest into one tar.gz archive that the user can attach to a
// problem report. Safe to share between threads; exports run one at a time.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/async/clock.h"
#include "components/foundation/errors/error.h"

namespace vantorel::foundation::logging {

// What the caller tells an export about the running system.
struct LogExportInfo {
  std::optional<std::string> app_version;
  std::optional<std::string> os_version;
  std::optional<std::string> device;  // only its first 6 characters are written
};

// Files older than this are removed by the clean-up.
inline constexpr std::chrono::seconds kLogRetention{7 * 24 * 60 * 60};

// The version of the core library that the manifest names.
inline constexpr std::string_view kKitVersion = "1.17.0";

class LogManager {
 public:
  // `clock` gives "now" for the clean-up cut-off, the archive's name and the manifest; the
  // system clock when null.
  explicit LogManager(std::filesystem::path log_dir, std::shared_ptr<base::Clock> clock = nullptr);

  const std::filesystem::path& log_dir() const { return log_dir_; }

  // Removes every regular file under the log directory (at any depth; symbolic links are not
  // followed) last modified more than seven days ago, except files a writer may still have open
  // (may_be_open). Old exported archives go the same way. Errors: DirectoryWalk when the walk
  // fails, Io when a file's details cannot be read or it cannot be removed; files removed before
  // the failure stay removed.
  std::expected<void, errors::Error> clean_up_log_files() const;

  // Flushes the log, then writes "vantorel_logs_<local time %Y_%m_%d_%H_%M>.tar.gz" into the log
  // directory (replacing an archive of the same name): every "<stem>.log" file under the
  // directory by its relative path, then "manifest.json". Returns the archive's path. Errors: Io
  // (an old archive cannot be removed, the archive cannot be written or a file added),
  // StripPrefix (a file outside the directory), Json (the manifest cannot be written).
  std::expected<std::string, errors::Error> export_logs(const LogExportInfo& info) const;

 private:
  std::filesystem::path log_dir_;
  std::shared_ptr<base::Clock> clock_;
  mutable std::mutex export_mutex_;
};

// True when a writer may still hold the file open: "<stem>.log" whose stem has a hyphen and
// neither a dot nor an underscore ("linux-app.log", not "linux-app.1.log" or "app.log").
bool may_be_open(std::string_view file_name);

// The process that wrote a log file, from its path relative to the log directory: the lower-case
// letters after "<platform label>-" ("app" for "linux-app.log" and "linux-app_1.log"), or
// "legacy".
std::string process_name_of(std::string_view relative_path);

// "vantorel_logs_2026_12_16_20_41.tar.gz" for `time` in local time.
std::string export_archive_name(std::chrono::system_clock::time_point time);

// `time` as RFC 3339 local time: seconds, a fraction only when there is one (3, 6 or 9 digits),
// and the UTC offset with a colon: "2026-12-16T20:41:07.125+08:00".
std::string rfc3339_local(std::chrono::system_clock::time_point time);

}  // namespace vantorel::foundation::logging
