#include "components/kit/db/history_index_ops.h"

#include <unordered_set>

#include <fmt/format.h>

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

HistoryIndexRecord read_history_index_record(const Row& row, int first) {
  return HistoryIndexRecord{
      .id = row.get<std::string>(first + 0),
      .type = row.get<std::string>(first + 1),
      .created_at = row.get<std::int64_t>(first + 2),
      .updated_at = row.get<std::int64_t>(first + 3),
      .pinned_at = row.get<std::optional<std::int64_t>>(first + 4),
      .source_app_id = row.get<std::optional<std::string>>(first + 5),
      .source_site_id = row.get<std::optional<std::string>>(first + 6),
      .source_device_id = row.get<std::optional<std::string>>(first + 7),
      .source_sender_id = row.get<std::optional<std::string>>(first + 8),
      .preview_type = row.get<std::optional<std::string>>(first + 9),
      .byte_size = row.get<std::int64_t>(first + 10),
      .sync_intent = row.get<std::int16_t>(first + 11),
  };
}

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
  std::vector<database::Param> params = {
      record.id,
      record.type,
      record.created_at,
      record.updated_at,
      record.pinned_at,
      record.source_app_id,
      record.source_site_id,
      record.source_device_id,
      record.source_sender_id,
      record.preview_type,
      record.byte_size,
      record.sync_intent,
  };
  SetClause on_conflict;
  on_conflict.set("type", record.type);
  on_conflict.set("created_at", record.created_at);
  on_conflict.set("updated_at", record.updated_at);
  on_conflict.set_if("pinned_at", record.pinned_at);
  on_conflict.set_if("source_app_id", record.source_app_id);
  on_conflict.set_if("source_site_id", record.source_site_id);
  on_conflict.set_if("source_device_id", record.source_device_id);
  on_conflict.set_if("source_sender_id", record.source_sender_id);
  on_conflict.set_if("preview_type", record.preview_type);
  on_conflict.set("byte_size", record.byte_size);
  on_conflict.set("sync_intent", record.sync_intent);
  params.insert(params.end(), on_conflict.params().begin(), on_conflict.params().end());
  const std::string sql = fmt::format(
      "INSERT INTO history_index (id, type, created_at, updated_at, pinned_at, source_app_id, "
      "source_site_id, source_device_id, source_sender_id, preview_type, byte_size, sync_intent) "
      "VALUES ({}) ON CONFLICT (id) DO UPDATE SET {}",
      placeholders(12), on_conflict.sql());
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
  return q(conn.query_optional(
      fmt::format("SELECT {} FROM history_index WHERE id = ? LIMIT 1", kHistoryIndexColumns), {id},
      [](const Row& r) { return read_history_index_record(r); }));
}

Result<std::vector<HistoryIndexRecord>> query_by_ids(Connection& conn,
                                                     const std::vector<std::string>& ids) {
  if (ids.empty()) return std::vector<HistoryIndexRecord>{};
  const auto distinct = dedup_ids(ids);
  std::vector<HistoryIndexRecord> out;
  for (const auto chunk : id_chunks(distinct)) {
    const std::vector<database::Param> params(chunk.begin(), chunk.end());
    auto rows = conn.for_each(
        fmt::format("SELECT {} FROM history_index WHERE id IN ({})", kHistoryIndexColumns,
                    placeholders(chunk.size())),
        params, [&out](const Row& r) { out.push_back(read_history_index_record(r)); });
    if (!rows) return std::unexpected(Error::query(std::move(rows.error())));
  }
  return out;
}

Result<std::vector<HistoryIndexRecord>> query_paged(Connection& conn,
                                                    std::optional<std::int64_t> offset,
                                                    std::int64_t limit, bool ascending,
                                                    std::optional<std::string> kind) {
  std::string sql = fmt::format("SELECT {} FROM history_index", kHistoryIndexColumns);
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
  return q(conn.query_all(sql, params, [](const Row& r) { return read_history_index_record(r); }));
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
