// ClipHistoryManager: rewrites of search entries.

#include "components/base/log/log.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

void log_skipped(std::string_view id) {
  if (!base::log::enabled(base::log::Level::Debug, kHistoryLogTarget)) return;
  base::log::debug(kHistoryLogTarget,
                   {{"event", "reindex.skipped"},
                    {"reason", "not_found"},
                    {"clip", file::bundle::short_id(id)}},
                   "");
}

}  // namespace

Task<void> ClipHistoryManager::reindex_clip(std::string id) const {
  // Kept alive for the whole rewrite, whoever drops their handle meanwhile.
  const auto self = shared_from_this();
  auto record = co_await self->service_->query_summary_by_id(id);
  if (!record) co_return std::unexpected(std::move(record.error()));
  if (!*record) {
    log_skipped(id);
    co_return std::expected<void, Error>{};
  }
  const std::int64_t record_time = (*record)->updated_at;
  auto clip = co_await self->service_->load_clip_by_summary(std::move(**record));
  if (!clip) co_return std::unexpected(std::move(clip.error()));

  std::int64_t time = record_time;
  std::vector<std::string> ids(1, id);
  if (auto rows = co_await self->db().clips().query_history_index_by_ids(std::move(ids))) {
    for (const auto& row : *rows) {
      if (row.id == id) {
        time = row.updated_at;
        break;
      }
    }
  }
  auto alias = co_await self->current_alias_for(id);
  auto folder = co_await self->current_folder_for(id);
  auto pinned_at = co_await self->current_pinned_at_for(id);
  co_return co_await self->searcher_.reindex_one(std::move(*clip), time, pinned_at,
                                                 std::move(alias), std::move(folder));
}

}  // namespace vantorel::kit::history
