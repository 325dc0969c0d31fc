#include "components/kit/history/remote_item_support.h"

#include <system_error>

#include "components/base/log/log.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/clip_service.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history::detail {

Error io_error(const std::error_code& ec) {
  return Error::wrap<ErrorKind::Io>(clip::IoError::from_errno(ec.value()));
}

std::expected<void, Error> make_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(io_error(ec));
  return {};
}

void remove_staging_dir(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::is_directory(status)) return;
  std::filesystem::remove_all(path, ec);
}

std::string_view code_text(const foundation::errors::Error& error) {
  return foundation::errors::stable_code(error.code());
}

}  // namespace vantorel::kit::history::detail

namespace vantorel::kit::history::detail {

bool roll_back_upgrade(const std::filesystem::path& snapshot_path,
                       const std::filesystem::path& clip_path, const std::filesystem::path& doc_dir,
                       std::string_view clip_id, std::string_view doc_id,
                       const foundation::errors::Error& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(snapshot_path, ec))) {
    fs::rename(snapshot_path, clip_path, ec);
    if (ec) {
      if (base::log::enabled(base::log::Level::Error, kHistoryLogTarget)) {
        const clip::IoError rollback = clip::IoError::from_errno(ec.value());
        base::log::error(kHistoryLogTarget,
                         {{"event", "upgrade.failed"},
                          {"reason", "rollback_failed"},
                          {"clip", file::bundle::short_id(clip_id)},
                          {"code", code_text(error)},
                          {"error", foundation::logging::error_text(error)},
                          {"rollback_error", foundation::logging::error_text(rollback)}},
                         "snapshot kept in the doc bundle, needs manual recovery");
      }
      return false;
    }
    if (base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "upgrade.failed"},
                       {"reason", "tx_failed"},
                       {"clip", file::bundle::short_id(clip_id)},
                       {"code", code_text(error)},
                       {"error", foundation::logging::error_text(error)}},
                      "snapshot moved back to the original clip");
    }
  }
  fs::remove_all(doc_dir, ec);
  if (ec && base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
    const clip::IoError removal = clip::IoError::from_errno(ec.value());
    base::log::warn(kHistoryLogTarget,
                    {{"event", "upgrade.cleanup_failed"},
                     {"clip", file::bundle::short_id(doc_id)},
                     {"error", foundation::logging::error_text(removal)}},
                    "half-written doc bundle left on disk");
  }
  return fs::exists(fs::symlink_status(clip_path, ec));
}

}  // namespace vantorel::kit::history::detail
