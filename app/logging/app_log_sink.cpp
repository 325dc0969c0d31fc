#include "app/logging/app_log_sink.h"

#include "app/logging/settings.h"
#include "components/foundation/logging/log_line.h"

namespace vantorel::app::logging {

AppLogSink::AppLogSink(base::log::Level level, std::FILE* console,
                       std::unique_ptr<RotatingLogFile> file)
    : level_(level), console_(console), file_(std::move(file)) {}

bool AppLogSink::enabled(base::log::Level level, std::string_view target) const {
  return log_filter(level, target, level_);
}

void AppLogSink::write(const base::log::Record& record) {
  if (!enabled(record.level, record.target)) return;
  std::string line =
      foundation::logging::format_log_line(foundation::logging::LogProcess::App, record);
  line.push_back('\n');
  std::lock_guard lock(mutex_);
  if (console_) {
    std::fwrite(line.data(), 1, line.size(), console_);
    std::fflush(console_);
  }
  if (file_) file_->write(line);
}

void AppLogSink::flush() {
  std::lock_guard lock(mutex_);
  if (console_) std::fflush(console_);
  if (file_) file_->flush();
}

std::string log_file_stem() { return std::string(foundation::logging::kPlatformLabel) + "-app"; }

std::shared_ptr<AppLogSink> install_logging(const std::filesystem::path& log_dir,
                                            base::log::Level level) {
  auto sink = std::make_shared<AppLogSink>(
      level, stdout, std::make_unique<RotatingLogFile>(log_dir, log_file_stem()));
  base::log::set_sink(sink);
  base::log::set_max_level(base::log::Level::Trace);
  return sink;
}

}  // namespace vantorel::app::logging
