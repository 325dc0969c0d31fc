#pragma once

// The application's log sink: every record the log filter admits becomes one line
// (format_log_line, process App) written to standard output and to the log file
// <log directory>/<platform>-app.log, rotated beyond 5 MiB with the four most recent rotated
// files kept. Thread-safe: lines from concurrent writers never interleave.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/logging/rotating_file.h"
#include "components/base/log/log.h"

namespace vantorel::app::logging {

class AppLogSink final : public base::log::Sink {
 public:
  // `console` may be null (no console output); `file` may be null (no file).
  AppLogSink(base::log::Level level, std::FILE* console, std::unique_ptr<RotatingLogFile> file);

  bool enabled(base::log::Level level, std::string_view target) const override;
  void write(const base::log::Record& record) override;
  void flush() override;

 private:
  base::log::Level level_;
  std::mutex mutex_;
  std::FILE* console_;
  std::unique_ptr<RotatingLogFile> file_;
};

// "linux-app" here, "macos-app" on macOS: the stem of the log file's name.
std::string log_file_stem();

// Installs the application's logging: the sink over standard output and the log file in
// `log_dir` (created when missing), filtering at `level`, and the facade's maximum raised to
// Trace so that every record reaches the filter. Returns the sink it installed.
std::shared_ptr<AppLogSink> install_logging(const std::filesystem::path& log_dir,
                                            base::log::Level level);

}  // namespace vantorel::app::logging
