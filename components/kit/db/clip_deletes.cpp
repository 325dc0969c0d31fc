// ClipDatabase: deletes with and without tombstones, and the tombstone lifecycle.

#include <unordered_map>

#include <fmt/format.h>

#include "components/base/log/log.h"
#include "components/kit/db/clip_database.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db {

namespace asio = boost::asio;
namespace database = foundation::database;
using database::Row;
using internal::from_runner;
using internal::kRetry;

namespace {

constexpr std::string_view kDefaultKind = "clip";

database::Result<void> delete_clip_rows(ClipDatabase::Connection& conn,
                                        std::span<const std::string> chunk) {
  const std::vector<database::Param> params(chunk.begin(), chunk.end());
  auto r = conn.execute(
      fmt::format("DELETE FROM clips WHERE id IN ({})", placeholders(chunk.size())), params);
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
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

asio::awaitable<Result<void>> ClipDatabase::delete_by_id(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<void> {
    if (auto r = c.execute("DELETE FROM clips WHERE id = ?", {id}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    // The timeline row goes as a best effort; a left-over row does not undo the delete.
    (void)history_index_ops::delete_by_id(c, id);
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<void>> ClipDatabase::delete_by_ids(std::vector<std::string> ids) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) co_return Result<void>{};
  auto work = [distinct = std::move(distinct)](Connection& c) -> SqlResult<void> {
    for (const auto chunk : id_chunks(distinct)) {
      if (auto r = delete_clip_rows(c, chunk); !r) return r;
      const std::vector<std::string> chunk_ids(chunk.begin(), chunk.end());
      (void)history_index_ops::delete_by_ids(c, chunk_ids);
    }
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<void>> ClipDatabase::clear_all() const {
  auto work = [](Connection& c) -> SqlResult<void> {
    if (auto r = c.execute("DELETE FROM clips"); !r) return std::unexpected(std::move(r.error()));
    if (auto r = c.execute("DELETE FROM history_index WHERE type = ?", {"clip"}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<void>> ClipDatabase::delete_tombstoned(std::string id) const {
  auto work = [self = this, id = std::move(id)](Connection& c) -> SqlResult<void> {
    if (auto r = internal::delete_tombstone_of(c, id, kDefaultKind, self->now_millis()); !r) {
      return r;
    }
    if (auto r = c.execute("DELETE FROM clips WHERE id = ?", {id}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    (void)history_index_ops::delete_by_id(c, id);
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<void>> ClipDatabase::delete_by_ids_tombstoned(
    std::vector<std::string> ids) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) co_return Result<void>{};
  auto work = [self = this, distinct = std::move(distinct)](Connection& c) -> SqlResult<void> {
    // One time for every tombstone of the call; a retry takes it afresh.
    const std::int64_t now = self->now_millis();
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
      if (auto r = delete_clip_rows(c, chunk); !r) return r;
      const std::vector<std::string> chunk_ids(chunk.begin(), chunk.end());
      (void)history_index_ops::delete_by_ids(c, chunk_ids);
    }
    return {};
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::uint64_t>> ClipDatabase::confirm_tombstone(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) -> SqlResult<std::uint64_t> {
    auto changed = c.execute("UPDATE tombstones SET cloud_confirmed = 1 WHERE id = ?", {id});
    if (!changed) return std::unexpected(std::move(changed.error()));
    return static_cast<std::uint64_t>(*changed);
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::uint64_t>> ClipDatabase::prune_expired_tombstones() const {
  auto work = [self = this](Connection& c) -> SqlResult<std::uint64_t> {
    const std::int64_t cutoff = self->now_millis() - kTombstoneTtlMillis;
    auto removed =
        c.execute("DELETE FROM tombstones WHERE cloud_confirmed = 1 AND deleted_at <= ?", {cutoff});
    if (!removed) return std::unexpected(std::move(removed.error()));
    return static_cast<std::uint64_t>(*removed);
  };
  auto r = co_await db_.run_transaction_with_retry(kRetry, std::move(work));
  if (r && *r > 0) {
    base::log::debug("vantorel_kit::db", {{"event", "tombstone_prune.completed"}, {"count", *r}},
                     "expired tombstones pruned");
  }
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::unordered_set<std::string>>> ClipDatabase::query_live_tombstones(
    std::vector<std::string> ids, bool clips_only) const {
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) co_return std::unordered_set<std::string>{};
  auto work = [self = this, distinct = std::move(distinct),
               clips_only](Connection& c) -> SqlResult<std::unordered_set<std::string>> {
    const std::int64_t cutoff = self->now_millis() - kTombstoneTtlMillis;
    std::unordered_set<std::string> out;
    for (const auto chunk : id_chunks(distinct)) {
      std::vector<database::Param> params(chunk.begin(), chunk.end());
      std::string sql = fmt::format(
          "SELECT id FROM tombstones WHERE id IN ({}) "
          "AND (cloud_confirmed = 0 OR deleted_at > ?)",
          placeholders(chunk.size()));
      params.emplace_back(cutoff);
      if (clips_only) {
        sql += " AND kind = ?";
        params.emplace_back(kDefaultKind);
      }
      auto rows =
          c.for_each(sql, params, [&out](const Row& r) { out.insert(r.get<std::string>(0)); });
      if (!rows) return std::unexpected(std::move(rows.error()));
    }
    return out;
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::unordered_set<std::string>>> ClipDatabase::query_deleted_clip_ids(
    std::vector<std::string> ids) const {
  auto r = co_await query_live_tombstones(std::move(ids), true);
  co_return r;
}

asio::awaitable<Result<std::unordered_set<std::string>>> ClipDatabase::query_tombstoned_ids(
    std::vector<std::string> ids) const {
  auto r = co_await query_live_tombstones(std::move(ids), false);
  co_return r;
}

}  // namespace vantorel::kit::db
