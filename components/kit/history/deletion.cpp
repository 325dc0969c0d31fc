// Deletions with tombstones: one clip, one doc, lists of ids with progress and cancellation, and
// the tombstone lookups of the importers.

#include <algorithm>
#include <system_error>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;
using foundation::logging::error_text;
using Manager = std::shared_ptr<const ClipHistoryManager>;

Error io_error(const std::error_code& ec) {
  return Error::wrap<ErrorKind::Io>(clip::IoError::from_errno(ec.value()));
}

// Removes the bundle directory of a deleted doc. The path is the id's own: the extension is
// added to the id, never put in place of a part of it, so that an id with a dot cannot name the
// bundle of another doc; an id that is not plain names no path at all. A path whose metadata
// cannot be read is left alone; anything else that stands there is removed as a directory, and a
// plain file in its place is a failure.
void remove_doc_bundle(const fs::path& root, const std::string& id) {
  if (!is_plain_item_id(id)) return;
  const fs::path path = root / kDocsDir / (id + "." + std::string(file::doc::kDocBundleExt));
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return;
  if (!fs::is_directory(status)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  } else {
    fs::remove_all(path, ec);
  }
  if (!ec || !base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "doc.remove_failed"},
                   {"clip", file::bundle::short_id(id)},
                   {"error", error_text(io_error(ec))}},
                  "row deleted, bundle files left on disk");
}

Task<std::unordered_set<std::string>> lookup(
    boost::asio::awaitable<db::Result<std::unordered_set<std::string>>> read) {
  auto found = co_await std::move(read);
  if (!found) co_return std::unexpected(db::to_kit_error(found.error()));
  co_return std::move(*found);
}

}  // namespace

struct ClipHistoryManager::DeletionSteps {
  static Task<void> delete_id(Manager self, std::string id) {
    if (auto writable = self->ensure_writable(); !writable) {
      co_return std::unexpected(std::move(writable.error()));
    }
    auto deleted = co_await self->service_->delete_id(id);
    if (!deleted) co_return std::unexpected(std::move(deleted.error()));
    co_return co_await self->searcher_.delete_id(std::move(id));
  }

  static Task<void> delete_doc(Manager self, std::string id) {
    if (auto writable = self->ensure_writable(); !writable) {
      co_return std::unexpected(std::move(writable.error()));
    }
    // An id without a doc row still gets its tombstone; the count is of no use here.
    auto deleted = co_await self->db().docs().delete_doc(id);
    if (!deleted) co_return std::unexpected(db::to_kit_error(deleted.error()));
    const fs::path root = self->data_root();
    auto remove = [&root, &id] { remove_doc_bundle(root, id); };
    co_await base::run_blocking(*self->runtime_, remove);
    co_return co_await self->searcher_.delete_id(std::move(id));
  }

  static Task<std::uint64_t> delete_list(
      Manager self, std::vector<std::string> ids,
      std::shared_ptr<data_manager::DataMaintenanceObserver> observer,
      clip_service::CancelFlag cancel) {
    if (auto writable = self->ensure_writable(); !writable) {
      co_return std::unexpected(std::move(writable.error()));
    }
    std::vector<std::string> searched = ids;
    auto processed = co_await self->service_->delete_by_ids_with_progress_tombstoned(
        std::move(ids), std::move(observer), std::move(cancel));
    if (!processed) co_return std::unexpected(std::move(processed.error()));
    // One index update for the whole list, covering exactly the prefix that was processed.
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(*processed, searched.size()));
    if (n > 0) {
      searched.resize(n);
      auto removed = co_await self->searcher_.delete_all(std::move(searched));
      if (!removed && base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "search.delete_failed"},
                         {"count", n},
                         {"error", error_text(removed.error())}},
                        "deleted rows may still show in search");
      }
    }
    co_return *processed;
  }

  static Task<void> delete_list_quietly(Manager self, std::vector<std::string> ids) {
    auto processed = co_await delete_list(std::move(self), std::move(ids), nullptr, nullptr);
    if (!processed) co_return std::unexpected(std::move(processed.error()));
    co_return std::expected<void, Error>{};
  }
};

Task<void> ClipHistoryManager::delete_id(std::string id) const {
  return DeletionSteps::delete_id(shared_from_this(), std::move(id));
}

Task<void> ClipHistoryManager::delete_doc(std::string id) const {
  return DeletionSteps::delete_doc(shared_from_this(), std::move(id));
}

Task<void> ClipHistoryManager::delete_by_ids_tombstoned(std::vector<std::string> ids) const {
  return DeletionSteps::delete_list_quietly(shared_from_this(), std::move(ids));
}

Task<std::uint64_t> ClipHistoryManager::delete_by_ids_with_progress_tombstoned(
    std::vector<std::string> ids, std::shared_ptr<data_manager::DataMaintenanceObserver> observer,
    clip_service::CancelFlag cancel) const {
  return DeletionSteps::delete_list(shared_from_this(), std::move(ids), std::move(observer),
                                    std::move(cancel));
}

Task<std::unordered_set<std::string>> ClipHistoryManager::query_deleted_clip_ids(
    std::vector<std::string> ids) const {
  return lookup(db().tombstones().query_deleted_clip_ids(std::move(ids)));
}

Task<std::unordered_set<std::string>> ClipHistoryManager::query_tombstoned_ids(
    std::vector<std::string> ids) const {
  return lookup(db().tombstones().query_tombstoned_ids(std::move(ids)));
}

}  // namespace vantorel::kit::history
