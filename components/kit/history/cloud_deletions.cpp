// The cloud side of deletions: confirming tombstones, applying deletions made elsewhere, the
// history's side of the cloud deletion observer, and the promotion of an item into sync.

#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/foundation/errors/clip_error_code.h"
#include "components/foundation/logging/redaction.h"
#include "components/foundation/mutation_gate.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

using foundation::errors::Error;
using foundation::logging::error_text;
using Manager = std::shared_ptr<const ClipHistoryManager>;

bool warn_enabled() { return base::log::enabled(base::log::Level::Warn, kHistoryLogTarget); }

}  // namespace

struct ClipHistoryManager::CloudDeletionSteps {
  static Task<void> confirm(Manager self, std::string id) {
    if (auto writable = self->ensure_writable(); !writable) {
      co_return std::unexpected(std::move(writable.error()));
    }
    // The number of rows changed does not matter: an id without a tombstone has nothing to
    // confirm.
    auto confirmed = co_await self->db().tombstones().confirm_tombstone(std::move(id));
    if (!confirmed) co_return std::unexpected(db::to_kit_error(confirmed.error()));
    co_return std::expected<void, Error>{};
  }

  static Task<void> apply(Manager self, std::vector<std::string> ids) {
    if (ids.empty()) co_return std::expected<void, Error>{};
    // Held to the end, on every way out: no retention run or other bulk change overlaps.
    auto gate = co_await foundation::retention_protection_gate().lock();
    if (base::log::enabled(base::log::Level::Info, kHistoryLogTarget)) {
      base::log::info(kHistoryLogTarget, {{"event", "cloud_delete.started"}, {"count", ids.size()}},
                      "");
    }
    auto deleted = co_await self->delete_by_ids_tombstoned(ids);
    if (!deleted) co_return std::unexpected(std::move(deleted.error()));
    // The cloud storage knows of these deletions already, so their tombstones may expire.
    for (const std::string& id : ids) {
      auto confirmed = co_await confirm(self, id);
      if (!confirmed && warn_enabled()) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "tombstone.confirm_failed"},
                         {"clip", file::bundle::short_id(id)},
                         {"error", error_text(confirmed.error())}},
                        "tombstone left unconfirmed");
      }
    }
    // Also for ids the deletion did not find: an entry may outlive its rows.
    auto removed = co_await self->searcher_.delete_all(std::move(ids));
    if (!removed && warn_enabled()) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "search.delete_failed"}, {"error", error_text(removed.error())}},
                      "deleted rows may still show in search");
    }
    co_return std::expected<void, Error>{};
  }

  static boost::asio::awaitable<void> apply_reported(Manager self, std::vector<std::string> ids) {
    const std::size_t count = ids.size();
    auto applied = co_await apply(std::move(self), std::move(ids));
    if (!applied && warn_enabled()) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "cloud_delete.failed"},
                       {"count", count},
                       {"code", foundation::errors::stable_code(applied.error().code())},
                       {"error", error_text(applied.error())}},
                      "retried by the next reconcile");
    }
  }

  static boost::asio::awaitable<void> set_intent(Manager self, std::string id) {
    if (self->restart_required()) co_return;
    auto set = co_await self->db().clips().set_intent_managed(id);
    if (!set && warn_enabled()) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "intent.set_failed"},
                       {"clip", file::bundle::short_id(id)},
                       {"error", error_text(db::to_kit_error(set.error()))}},
                      "promote kept, sync intent not set");
    }
  }
};

Task<void> ClipHistoryManager::confirm_cloud_deletion(std::string id) const {
  return CloudDeletionSteps::confirm(shared_from_this(), std::move(id));
}

Task<void> ClipHistoryManager::apply_cloud_deletions(std::vector<std::string> ids) const {
  return CloudDeletionSteps::apply(shared_from_this(), std::move(ids));
}

void ClipHistoryManager::on_cloud_clips_deleted(std::vector<std::string> ids) {
  if (ids.empty()) return;
  // The task owns the manager and the list; nothing waits for it. It runs on the manager's own
  // runtime, so a report from any thread is safe.
  Manager self = shared_from_this();
  (void)base::spawn(*runtime_, CloudDeletionSteps::apply_reported(std::move(self), std::move(ids)));
}

boost::asio::awaitable<void> ClipHistoryManager::set_intent_managed_for_id(std::string id) const {
  return CloudDeletionSteps::set_intent(shared_from_this(), std::move(id));
}

}  // namespace vantorel::kit::history
