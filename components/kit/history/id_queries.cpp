// Id and timestamp queries: read-only questions about the timeline by id, by time and by count,
// answered from history_index without loading a bundle. Ids without a row are left out of lists
// and absent from maps; an empty id list reads nothing.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "components/kit/db/history_index_ops.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

using Manager = std::shared_ptr<const ClipHistoryManager>;
using IdList = std::vector<std::string>;
using Times = std::unordered_map<std::string, std::int64_t>;
using Intents = std::unordered_map<std::string, db::SyncIntent>;

// Whether the filter sets none of the criteria the filtered id query applies (its own ids and
// byte-size range are not among them; the missing-source flag only counts here).
bool is_empty_filter(const db::HistoryQueryFilter& filter) {
  return filter.kinds.empty() && filter.preview_types.empty() &&
         filter.pin == db::HistoryPinFilter::Any && !filter.time_range && !filter.source_app_id &&
         !filter.source_site_id && !filter.source_device_id && !filter.source_sender_id &&
         !filter.source_app_missing;
}

Task<IdList> ids_by_ids_task(Manager self, IdList ids) {
  if (ids.empty()) co_return IdList{};
  auto rows = co_await self->db().clips().query_history_index_by_ids(ids);
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  std::unordered_set<std::string> found;
  found.reserve(rows->size());
  for (auto& row : *rows) found.insert(std::move(row.id));
  // The caller's order and repeats are kept.
  std::erase_if(ids, [&found](const std::string& id) { return !found.contains(id); });
  co_return ids;
}

Task<IdList> ids_by_ids_filtered_task(Manager self, IdList ids, db::HistoryQueryFilter filter) {
  if (is_empty_filter(filter)) co_return co_await ids_by_ids_task(std::move(self), std::move(ids));
  IdList distinct = db::dedup_ids(std::move(ids));
  if (distinct.empty()) co_return IdList{};
  auto rows =
      co_await self->db().clips().query_history_index_by_ids_filtered(distinct, std::move(filter));
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  std::unordered_set<std::string> found;
  found.reserve(rows->size());
  for (auto& row : *rows) found.insert(std::move(row.id));
  std::erase_if(distinct, [&found](const std::string& id) { return !found.contains(id); });
  co_return distinct;
}

Task<Times> updated_at_task(Manager self, IdList ids) {
  auto clips = co_await self->service()->query_updated_at_by_ids(ids);
  if (!clips) co_return std::unexpected(std::move(clips.error()));
  Times times = std::move(*clips);
  IdList rest;
  for (std::string& id : ids) {
    if (!times.contains(id)) rest.push_back(std::move(id));
  }
  if (rest.empty()) co_return times;
  // Docs and templates: their timeline rows, of any kind.
  auto rows = co_await self->db().clips().query_history_index_by_ids(std::move(rest));
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  for (auto& row : *rows) times.insert_or_assign(std::move(row.id), row.updated_at);
  co_return times;
}

Task<IdList> except_latest_task(Manager self, std::uint64_t keep, db::HistoryPinFilter pin,
                                bool ascending) {
  auto count = co_await self->service()->count_summaries();
  if (!count) co_return std::unexpected(std::move(count.error()));
  if (*count <= 0 || static_cast<std::uint64_t>(*count) <= keep) co_return IdList{};
  // keep < count <= INT64_MAX, so the excess fits.
  const auto excess = static_cast<std::int64_t>(static_cast<std::uint64_t>(*count) - keep);
  co_return co_await self->service()->query_by_count(excess, pin, ascending);
}

Task<Intents> intents_task(Manager self, IdList ids) {
  IdList distinct = db::dedup_ids(std::move(ids));
  if (distinct.empty()) co_return Intents{};
  auto intents = co_await self->db().clips().query_intents_for_ids(std::move(distinct));
  if (!intents) co_return std::unexpected(db::to_kit_error(intents.error()));
  co_return std::move(*intents);
}

}  // namespace

Task<IdList> ClipHistoryManager::query_history_index_ids_by_ids(IdList ids) const {
  return ids_by_ids_task(shared_from_this(), std::move(ids));
}

Task<IdList> ClipHistoryManager::query_history_index_ids_by_ids_filtered(
    IdList ids, db::HistoryQueryFilter filter) const {
  return ids_by_ids_filtered_task(shared_from_this(), std::move(ids), std::move(filter));
}

Task<Times> ClipHistoryManager::query_updated_at_by_ids_with_docs(IdList ids) const {
  return updated_at_task(shared_from_this(), std::move(ids));
}

Task<IdList> ClipHistoryManager::query_all_ids(std::optional<bool> ascending) const {
  return service_->query_all_ids(ascending);
}

Task<IdList> ClipHistoryManager::query_ids_by_time(std::int64_t before, db::HistoryPinFilter pin,
                                                   bool ascending) const {
  return service_->query_by_time(before, pin, ascending);
}

Task<IdList> ClipHistoryManager::query_ids_except_latest(std::uint64_t keep,
                                                         db::HistoryPinFilter pin,
                                                         bool ascending) const {
  return except_latest_task(shared_from_this(), keep, pin, ascending);
}

Task<Intents> ClipHistoryManager::query_intents_for_ids(IdList ids) const {
  return intents_task(shared_from_this(), std::move(ids));
}

}  // namespace vantorel::kit::history
