// TombstoneStore: deletes that leave a tombstone, and the tombstone lifecycle.

#include "components/kit/db/tombstone_store.h"

#include <unordered_map>

#include <fmt/format.h>

#include "components/base/log/log.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

namespace {

constexpr std::string_view kDefaultKind = "clip";

asio::awaitable<Result<std::uint64_t>> prune(database::SqliteDatabase db,
                                             std::shared_ptr<base::Clock> clock) {
  auto work = [clock = std::move(clock)](Connection& c) -> SqlResult<std::uint64_t> {
    const std::int64_t cutoff = clock->now_millis() - TombstoneStore::kTombstoneTtlMillis;
    auto removed =
        c.execute("DELETE FROM tombstones WHERE cloud_confirmed = 1 AND deleted_at <= ?", {cutoff});
    if (!removed) return std::unexpected(std::move(removed.error()));
    return static_cast<std::uint64_t>(*removed);
  };
  auto r = co_await internal::write(std::move(db), std::move(work));
  if (r && *r > 0) {
    base::log::debug("vantorel_kit::db", {{"event", "tombstone_prune.completed"}, {"count", *r}},
                     "expired tombstones pruned");
  }
  co_return r;
}

// The ids among `ids` with a live tombstone, of kind "clip" only when `clips_only`.
asio::awaitable<Result<std::unordered_set<std::string>>> live_tombstones(
    database::SqliteDatabase db, std::shared_ptr<base::Clock> clock, std::vector<std::string> ids,
    bool clips_only) {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) return internal::ready(Result<std::unordered_set<std::string>>{});
  auto work = [clock = std::move(clock), distinct = std::move(distinct),
               clips_only](Connection& c) -> SqlResult<std::unordered_set<std::string>> {
    const std::int64_t cutoff = clock->now_millis() - TombstoneStore::kTombstoneTtlMillis;
    std::string sql =
        "SELECT id FROM tombstones WHERE id IN ({}) AND (cloud_confirmed = 0 OR deleted_at > ?)";
    std::vector<database::Param> after = {cutoff};
    if (clips_only) {
      sql += " AND kind = ?";
      after.emplace_back(kDefaultKind);
    }
    std::unordered_set<std::string> out;
    auto rows = for_each_row_by_ids(
        c, distinct, sql, [&out](const Row& r) { out.insert(r.get<std::string>(0)); }, {}, after);
    if (!rows) return std::unexpected(std::move(rows.error()));
    return out;
  };
  return internal::read(std::move(db), std::move(work));
}

}  // namespace

namespace internal {

database::Result<void> write_tombstone(database::Connection& conn, std::string_view id,
                                       std::string_view kind, std::int64_t now) {
  auto r = conn.execute(
      "INSERT INTO tombstones (id, kind, deleted_at, cloud_confirmed) VALUES (?, ?, ?, 0) "
      "ON CONFLICT (id) DO UPDATE SET \"kind\" = excluded.kind, "
      "\"deleted_at\" = excluded.deleted_at, \"cloud_confirmed\" = excluded.cloud_confirmed",
      {id, kind, now});
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

database::Result<void> delete_tombstone_of(database::Connection& conn, std::string_view id,
                                           std::string_view default_kind, std::int64_t now) {
  auto kind = conn.query_optional("SELECT type FROM history_index WHERE id = ? LIMIT 1", {id},
                                  [](const Row& r) { return r.get<std::string>(0); });
  if (!kind) return std::unexpected(std::move(kind.error()));
  return write_tombstone(conn, id, kind->value_or(std::string(default_kind)), now);
}

}  // namespace internal

asio::awaitable<Result<void>> TombstoneStore::delete_tombstoned(std::string id) const {
  auto work = [clock = clock(), id = std::move(id)](Connection& c) -> SqlResult<void> {
    if (auto r = internal::delete_tombstone_of(c, id, kDefaultKind, clock->now_millis()); !r) {
      return r;
    }
    if (auto r = c.execute("DELETE FROM clips WHERE id = ?", {id}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    (void)history_index_ops::delete_by_id(c, id);
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<void>> TombstoneStore::delete_by_ids_tombstoned(
    std::vector<std::string> ids) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) return internal::ready(Result<void>{});
  auto work = [clock = clock(), distinct = std::move(distinct)](Connection& c) -> SqlResult<void> {
    // One time for every tombstone of the call; a retry takes it afresh.
    const std::int64_t now = clock->now_millis();
    for (const auto chunk : id_chunks(distinct)) {
      const std::vector<database::Param> params(chunk.begin(), chunk.end());
      std::unordered_map<std::string, std::string> kinds;
      auto rows = c.for_each(fmt::format("SELECT id, type FROM history_index WHERE id IN ({})",
                                         placeholders(chunk.size())),
                             params, [&kinds](const Row& r) {
                               kinds.emplace(r.get<std::string>(0), r.get<std::string>(1));
                             });
      if (!rows) return std::unexpected(std::move(rows.error()));
      for (const std::string& id : chunk) {
        const auto kind = kinds.find(id);
        const std::string_view chosen = kind == kinds.end() ? kDefaultKind : kind->second;
        if (auto r = internal::write_tombstone(c, id, chosen, now); !r) return r;
      }
      if (auto r = internal::delete_clip_rows(c, chunk); !r) return r;
      const std::vector<std::string> chunk_ids(chunk.begin(), chunk.end());
      (void)history_index_ops::delete_by_ids(c, chunk_ids);
    }
    return {};
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::uint64_t>> TombstoneStore::confirm_tombstone(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<std::uint64_t> {
    auto changed = c.execute("UPDATE tombstones SET cloud_confirmed = 1 WHERE id = ?", {id});
    if (!changed) return std::unexpected(std::move(changed.error()));
    return static_cast<std::uint64_t>(*changed);
  };
  return internal::write(db(), std::move(work));
}

asio::awaitable<Result<std::uint64_t>> TombstoneStore::prune_expired_tombstones() const {
  return prune(db(), clock());
}

asio::awaitable<Result<std::unordered_set<std::string>>> TombstoneStore::query_deleted_clip_ids(
    std::vector<std::string> ids) const {
  return live_tombstones(db(), clock(), std::move(ids), true);
}

asio::awaitable<Result<std::unordered_set<std::string>>> TombstoneStore::query_tombstoned_ids(
    std::vector<std::string> ids) const {
  return live_tombstones(db(), clock(), std::move(ids), false);
}

}  // namespace vantorel::kit::db
