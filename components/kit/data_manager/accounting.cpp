#include "components/kit/data_manager/accounting.h"

#include <system_error>

#include "components/base/log/log.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"

namespace vantorel::kit::data_manager {

namespace fs = std::filesystem;

namespace {

void warn_failure(std::string_view event, const std::error_code& ec, std::string_view message) {
  if (!base::log::enabled(base::log::Level::Warn, kAccountingLogTarget)) return;
  const clip::IoError error = clip::IoError::from_errno(ec.value());
  base::log::warn(kAccountingLogTarget,
                  {{"event", event}, {"error", foundation::logging::error_text(error)}}, "{}",
                  message);
}

}  // namespace

std::uint64_t dir_size(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  if (ec) return 0;
  std::uint64_t total = 0;
  dir_size_recursive(path, total);
  return total;
}

void dir_size_recursive(const fs::path& dir, std::uint64_t& total) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    warn_failure("dir_size.read_failed", ec, "directory left out of the size");
    return;
  }
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      warn_failure("dir_entry.read_failed", ec, "entry left out of the size");
      return;
    }
    const fs::path entry = it->path();
    std::error_code stat_ec;
    const fs::file_status status = fs::symlink_status(entry, stat_ec);
    if (stat_ec) {
      warn_failure("dir_entry.measure_failed", stat_ec, "entry left out of the size");
      continue;
    }
    if (fs::is_directory(status)) {
      dir_size_recursive(entry, total);
    } else if (fs::is_regular_file(status)) {
      const auto size = fs::file_size(entry, stat_ec);
      if (stat_ec) {
        warn_failure("dir_entry.measure_failed", stat_ec, "entry left out of the size");
      } else {
        total += size;
      }
    } else if (fs::is_symlink(status)) {
      // The link's own length: the length of the path it holds.
      const fs::path target = fs::read_symlink(entry, stat_ec);
      if (stat_ec) {
        warn_failure("dir_entry.measure_failed", stat_ec, "entry left out of the size");
      } else {
        total += target.native().size();
      }
    }
  }
  if (ec) warn_failure("dir_entry.read_failed", ec, "entry left out of the size");
}

}  // namespace vantorel::kit::data_manager
