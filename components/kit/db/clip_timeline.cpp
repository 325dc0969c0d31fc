// ClipStore: what is kept on the timeline rows of every item: search reindex marks, pins,
// preview types and sync intents.

#include <unordered_map>

#include <fmt/format.h>

#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

using internal::to_sql;

// --- Search reindex marks --------------------------------------------------------------------

database::Result<std::uint64_t> ClipStore::mark_dirty_generation_tx(Connection& conn,
                                                                    std::string_view id) {
  auto state = conn.query_optional("SELECT id FROM search_index_state WHERE id = 1 LIMIT 1", {},
                                   [](const Row& r) { return r.get<std::int64_t>(0); });
  if (!state) return std::unexpected(std::move(state.error()));
  if (!*state) {
    // The ledger row is missing: seed it above every existing mark.
    auto max = conn.query_one("SELECT MAX(queued_at) FROM search_reindex_dirty LIMIT 1", {},
                              [](const Row& r) { return r.get<std::optional<std::int64_t>>(0); });
    if (!max) return std::unexpected(std::move(max.error()));
    const std::int64_t seed = (*max && **max > 0) ? **max : 0;
    auto seeded = conn.execute(
        "INSERT INTO search_index_state (id, dirty_generation, indexed_generation) "
        "VALUES (1, ?, 0)",
        {seed});
    if (!seeded) return std::unexpected(std::move(seeded.error()));
  }
  auto raised = conn.execute(
      "UPDATE search_index_state SET dirty_generation = dirty_generation + 1 WHERE id = 1");
  if (!raised) return std::unexpected(std::move(raised.error()));
  auto generation =
      conn.query_one("SELECT dirty_generation FROM search_index_state WHERE id = 1 LIMIT 1", {},
                     [](const Row& r) { return r.get<std::int64_t>(0); });
  if (!generation) return std::unexpected(std::move(generation.error()));
  auto marked =
      conn.execute("INSERT OR REPLACE INTO search_reindex_dirty (clip_id, queued_at) VALUES (?, ?)",
                   {id, *generation});
  if (!marked) return std::unexpected(std::move(marked.error()));
  return *generation < 0 ? 0 : static_cast<std::uint64_t>(*generation);
}

asio::awaitable<Result<std::uint64_t>> ClipStore::mark_dirty_generation(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) { return mark_dirty_generation_tx(c, id); };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::uint64_t>> ClipStore::clear_dirty_flag_if_generation(
    std::string id, std::int64_t generation) const {
  auto work = [id = std::move(id), generation](Connection& c) -> SqlResult<std::uint64_t> {
    auto deleted = c.execute("DELETE FROM search_reindex_dirty WHERE clip_id = ? AND queued_at = ?",
                             {id, generation});
    if (!deleted) return std::unexpected(std::move(deleted.error()));
    return static_cast<std::uint64_t>(*deleted);
  };
  return internal::write(db(), std::move(work));
}

// --- Pins ------------------------------------------------------------------------------------

asio::awaitable<Result<void>> ClipStore::pin(std::string id) const {
  // The time is taken once, when the call is made, so a retry pins with the same time.
  const std::int64_t now = now_millis();
  auto work = [id = std::move(id), now](Connection& c) -> SqlResult<void> {
    auto r = c.execute("UPDATE history_index SET pinned_at = ? WHERE id = ?", {now, id});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<void>> ClipStore::unpin(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<void> {
    auto r = c.execute("UPDATE history_index SET pinned_at = NULL WHERE id = ?", {id});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::optional<std::int64_t>>> ClipStore::query_pinned_at(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<std::optional<std::int64_t>> {
    auto row = c.query_optional("SELECT pinned_at FROM history_index WHERE id = ? LIMIT 1", {id},
                                [](const Row& r) { return r.get<std::optional<std::int64_t>>(0); });
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return std::nullopt;
    return **row;
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<std::string>>> ClipStore::query_pinned_ids() const {
  auto work = [](Connection& c) {
    return c.query_all("SELECT id FROM history_index WHERE pinned_at IS NOT NULL", {},
                       [](const Row& r) { return r.get<std::string>(0); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::unordered_map<std::string, std::int64_t>>>
ClipStore::query_pinned_at_for_ids(std::vector<std::string> ids) const {
  return internal::read_by_ids(
      db(), std::move(ids),
      "SELECT id, pinned_at FROM history_index WHERE id IN ({}) AND pinned_at IS NOT NULL",
      [](const Row& r) { return r.get<std::int64_t>(1); });
}

asio::awaitable<Result<std::int64_t>> ClipStore::count_pinned_unified() const {
  auto work = [](Connection& c) { return to_sql(history_index_ops::count_pinned_unified(c)); };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::optional<ClipWithTimestamps>>> ClipStore::query_pinned_by_index(
    std::int64_t position, std::optional<bool> ascending) const {
  const bool oldest_first = ascending.value_or(false);
  auto work = [position,
               oldest_first](Connection& c) -> SqlResult<std::optional<ClipWithTimestamps>> {
    auto id = c.query_optional(
        fmt::format("SELECT id FROM history_index WHERE +type = 'clip' AND pinned_at IS NOT NULL "
                    "ORDER BY pinned_at {} LIMIT 1 OFFSET ?",
                    oldest_first ? "ASC" : "DESC"),
        {position}, [](const Row& r) { return r.get<std::string>(0); });
    if (!id) return std::unexpected(std::move(id.error()));
    if (!*id) return std::nullopt;
    return c.query_optional(
        fmt::format("SELECT {} FROM clips INNER JOIN history_index ON history_index.id = clips.id "
                    "WHERE clips.id = ? LIMIT 1",
                    internal::clip_with_times_columns()),
        {**id}, internal::read_clip_with_times);
  };
  return internal::read(db(), std::move(work));
}

// --- Preview types, live ids and sync intents ------------------------------------------------

asio::awaitable<Result<std::unordered_set<std::string>>> ClipStore::query_live_ids_by_type(
    std::string kind) const {
  auto work = [kind =
                   std::move(kind)](Connection& c) -> SqlResult<std::unordered_set<std::string>> {
    std::unordered_set<std::string> out;
    auto rows = c.for_each("SELECT id FROM history_index WHERE type = ?", {kind},
                           [&out](const Row& r) { out.insert(r.get<std::string>(0)); });
    if (!rows) return std::unexpected(std::move(rows.error()));
    return out;
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::vector<std::string>>> ClipStore::query_null_preview_type_ids(
    std::string kind, std::int64_t limit, std::int64_t offset) const {
  auto work = [kind = std::move(kind), limit, offset](Connection& c) {
    return c.query_all(
        "SELECT id FROM history_index WHERE type = ? AND preview_type IS NULL "
        "ORDER BY id ASC LIMIT ? OFFSET ?",
        {kind, limit, offset}, [](const Row& r) { return r.get<std::string>(0); });
  };
  return internal::read(db(), std::move(work));
}

asio::awaitable<Result<std::uint64_t>> ClipStore::update_history_index_preview_types_batch(
    std::vector<std::pair<std::string, std::string>> preview_types) const {
  if (preview_types.empty()) return internal::ready(Result<std::uint64_t>(0));
  auto work = [preview_types =
                   std::move(preview_types)](Connection& c) -> SqlResult<std::uint64_t> {
    std::uint64_t total = 0;
    for (const auto& [id, preview_type] : preview_types) {
      auto changed =
          c.execute("UPDATE history_index SET preview_type = ? WHERE id = ?", {preview_type, id});
      if (!changed) return std::unexpected(std::move(changed.error()));
      total += static_cast<std::uint64_t>(*changed);
    }
    return total;
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::unordered_map<std::string, SyncIntent>>>
ClipStore::query_intents_for_ids(std::vector<std::string> ids) const {
  return internal::read_by_ids(
      db(), std::move(ids), "SELECT id, sync_intent FROM history_index WHERE id IN ({})",
      [](const Row& r) { return sync_intent_from_stored(r.get<std::int64_t>(1)); });
}

asio::awaitable<Result<void>> ClipStore::set_intent_managed(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) {
    return to_sql(history_index_ops::update_sync_intent(c, id, SyncIntent::Managed));
  };
  return internal::write(db(), std::move(work));
}

}  // namespace vantorel::kit::db
