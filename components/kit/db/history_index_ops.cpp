#include "components/kit/db/history_index_ops.h"

#include <unordered_set>

#include <fmt/format.h>

#include "components/kit/db/rows.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

namespace database = foundation::database;
using database::Connection;
using database::Row;

namespace {

template <class T>
Result<T> q(database::Result<T> r) {
  if (!r) return std::unexpected(Error::query(std::move(r.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

Result<void> q_exec(database::Result<std::int64_t> r) {
  if (!r) return std::unexpected(Error::query(std::move(r.error())));
  return {};
}

constexpr std::string_view kCreateWhitelist =
    "CREATE TEMP TABLE IF NOT EXISTS temp_history_whitelist (id TEXT PRIMARY KEY) WITHOUT ROWID";

}  // namespace

std::vector<std::string> dedup_ids(std::vector<std::string> ids) {
  std::unordered_set<std::string_view> seen;
  seen.reserve(ids.size());
  std::vector<std::string> out;
  out.reserve(ids.size());
  for (auto& id : ids) {
    // The views point into `ids`, whose strings stay where they are while `out` takes copies.
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

database::Result<void> prepare_history_whitelist(Connection& conn,
                                                 const std::vector<std::string>& ids) {
  if (auto r = conn.execute(kCreateWhitelist); !r) return std::unexpected(std::move(r.error()));
  if (auto r = conn.execute("DELETE FROM temp_history_whitelist"); !r) {
    return std::unexpected(std::move(r.error()));
  }
  for (const auto chunk : id_chunks(ids)) {
    // A savepoint opens a transaction outside one and nests inside the caller's.
    if (auto r = conn.execute_batch("SAVEPOINT history_whitelist_chunk"); !r) return r;
    for (const std::string& id : chunk) {
      auto inserted =
          conn.execute("INSERT OR IGNORE INTO temp_history_whitelist (id) VALUES (?)", {id});
      if (!inserted) {
        (void)conn.execute_batch(
            "ROLLBACK TO history_whitelist_chunk; RELEASE history_whitelist_chunk");
        return std::unexpected(std::move(inserted.error()));
      }
    }
    if (auto r = conn.execute_batch("RELEASE history_whitelist_chunk"); !r) return r;
  }
  return {};
}

namespace history_index_ops {

Result<void> upsert(Connection& conn, NewHistoryIndexRecord record) {
  auto stored = conn.query_optional(
      "SELECT sync_intent, byte_size FROM history_index WHERE id = ? LIMIT 1", {record.id},
      [](const Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::int64_t>(1)); });
  if (!stored) return std::unexpected(Error::query(std::move(stored.error())));
  if (*stored) {
    if (sync_intent_from_stored((*stored)->first) == SyncIntent::Managed) {
      record.sync_intent = sync_intent_stored(SyncIntent::Managed);
    }
    record.byte_size = (*stored)->second;
  }

  // Optional columns are assigned on conflict only when the record carries a value, so an
  // absent value keeps what the row holds.
  std::vector<database::Param> params = rows::kHistoryIndex.bind(record);
  SetClause on_conflict;
  on_conflict.set_all_but_key(rows::kHistoryIndex, record);
  params.insert(params.end(), on_conflict.params().begin(), on_conflict.params().end());
  const std::string sql = fmt::format("{} ON CONFLICT (id) DO UPDATE SET {}",
                                      rows::kHistoryIndex.insert_sql(), on_conflict.sql());
  return q_exec(conn.execute(sql, params));
}

Result<void> touch(Connection& conn, std::string_view id, std::int64_t updated_at) {
  return q_exec(
      conn.execute("UPDATE history_index SET updated_at = ? WHERE id = ?", {updated_at, id}));
}

Result<void> update_byte_size(Connection& conn, std::string_view id, std::int64_t byte_size) {
  return q_exec(
      conn.execute("UPDATE history_index SET byte_size = ? WHERE id = ?", {byte_size, id}));
}

Result<void> update_sync_intent(Connection& conn, std::string_view id, SyncIntent intent) {
  return q_exec(conn.execute("UPDATE history_index SET sync_intent = ? WHERE id = ?",
                             {sync_intent_stored(intent), id}));
}

Result<void> delete_by_id(Connection& conn, std::string_view id) {
  return q_exec(conn.execute("DELETE FROM history_index WHERE id = ?", {id}));
}

Result<std::uint64_t> delete_by_ids(Connection& conn, const std::vector<std::string>& ids) {
  if (ids.empty()) return 0;
  const auto distinct = dedup_ids(ids);
  std::uint64_t total = 0;
  for (const auto chunk : id_chunks(distinct)) {
    const std::vector<database::Param> params(chunk.begin(), chunk.end());
    auto deleted = conn.execute(
        fmt::format("DELETE FROM history_index WHERE id IN ({})", placeholders(chunk.size())),
        params);
    if (!deleted) return std::unexpected(Error::query(std::move(deleted.error())));
    total += static_cast<std::uint64_t>(*deleted);
  }
  return total;
}

Result<std::optional<HistoryIndexRecord>> query_by_id(Connection& conn, std::string_view id) {
  return q(conn.query_optional(fmt::format("SELECT {} FROM history_index WHERE id = ? LIMIT 1",
                                           rows::kHistoryIndex.qualified_columns()),
                               {id}, [](const Row& r) { return rows::kHistoryIndex.read(r); }));
}

Result<std::vector<HistoryIndexRecord>> query_by_ids(Connection& conn,
                                                     const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<HistoryIndexRecord>{};
  const auto distinct = dedup_ids(ids);
  std::vector<HistoryIndexRecord> out;
  const std::string sql = fmt::format("SELECT {} FROM history_index WHERE id IN ({{}})",
                                      rows::kHistoryIndex.qualified_columns());
  auto rows = for_each_row_by_ids(
      conn, distinct, sql, [&out](const Row& r) { out.push_back(rows::kHistoryIndex.read(r)); });
  if (!rows) return std::unexpected(Error::query(std::move(rows.error())));
  return out;
}

Result<std::vector<HistoryIndexRecord>> query_paged(Connection& conn,
                                                    std::optional<std::int64_t> offset,
                                                    std::int64_t limit, bool ascending,
                                                    std::optional<std::string> kind) {
  std::string sql =
      fmt::format("SELECT {} FROM history_index", rows::kHistoryIndex.qualified_columns());
  std::vector<database::Param> params;
  if (kind) {
    // The unary plus keeps the planner on the time index, so the order needs no sort.
    sql += " WHERE +history_index.type = ?";
    params.emplace_back(*kind);
  }
  sql += ascending ? " ORDER BY history_index.updated_at ASC"
                   : " ORDER BY history_index.updated_at DESC";
  sql += " LIMIT ?";
  params.emplace_back(limit);
  if (offset) {
    sql += " OFFSET ?";
    params.emplace_back(*offset);
  }
  return q(conn.query_all(sql, params, [](const Row& r) { return rows::kHistoryIndex.read(r); }));
}

Result<std::int64_t> count(Connection& conn, std::optional<std::string> kind) {
  if (kind) {
    return q(conn.query_scalar<std::int64_t>("SELECT COUNT(*) FROM history_index WHERE type = ?",
                                             {*kind}));
  }
  return q(conn.query_scalar<std::int64_t>("SELECT COUNT(*) FROM history_index"));
}

Result<std::int64_t> count_pinned_unified(Connection& conn) {
  return q(conn.query_scalar<std::int64_t>(
      "SELECT COUNT(*) FROM history_index WHERE pinned_at IS NOT NULL"));
}

Result<std::uint64_t> update_byte_sizes_batch(
    Connection& conn, const std::vector<std::pair<std::string, std::int64_t>>& sizes) {
  std::uint64_t total = 0;
  for (const auto& [id, size] : sizes) {
    auto changed = conn.execute("UPDATE history_index SET byte_size = ? WHERE id = ?", {size, id});
    if (!changed) return std::unexpected(Error::query(std::move(changed.error())));
    total += static_cast<std::uint64_t>(*changed);
  }
  return total;
}

}  // namespace history_index_ops

}  // namespace vantorel::kit::db
