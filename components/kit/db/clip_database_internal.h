#pragma once

// Shared by the files that implement the stores of clips.db: the three runners every
// asynchronous call goes through, the conversions between the statement layer's errors and the
// clip database's, and the steps several stores take. Not a public header.

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "components/foundation/database/retry.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/keyed_rows.h"
#include "components/kit/db/sql_util.h"
#include "components/kit/db/store.h"

namespace vantorel::kit::db {

// The names the implementation files of the stores share.
namespace asio = boost::asio;
namespace database = foundation::database;
using database::Connection;
using database::Row;
template <class T>
using SqlResult = database::Result<T>;

}  // namespace vantorel::kit::db

namespace vantorel::kit::db::internal {

// First wait 50 ms, doubled, at most 1000 ms, at most 2 retries.
inline constexpr database::RetryPolicy kRetry{};

// A runner's result as the clip database's: failures become Database.
template <class T>
Result<T> from_runner(database::Result<T> r) {
  if (!r) return std::unexpected(Error::database(std::move(r.error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

// What a runner's work yields on success.
template <class Fn>
using WorkValue = typename std::invoke_result_t<Fn&, database::Connection&>::value_type;

// The runners. Each is a coroutine that owns its copy of the kit handle and of the work, so the
// store that started it may go away before it is awaited.

// Reads, counts, storage figures and vacuum: no transaction, retried while busy or locked.
template <class Fn>
boost::asio::awaitable<Result<WorkValue<Fn>>> read(database::SqliteDatabase db, Fn work) {
  auto r = co_await db.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

// Most writes: one "BEGIN IMMEDIATE" transaction, retried as a whole.
template <class Fn>
boost::asio::awaitable<Result<WorkValue<Fn>>> write(database::SqliteDatabase db, Fn work) {
  auto r = co_await db.run_transaction_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

// The clip, doc and template write transactions: one "BEGIN IMMEDIATE" transaction without
// retry, so a busy file is returned to the caller.
template <class Fn>
boost::asio::awaitable<Result<WorkValue<Fn>>> write_once(database::SqliteDatabase db, Fn work) {
  auto r = co_await db.run_transaction(std::move(work));
  co_return from_runner(std::move(r));
}

// An answer known without the database (an empty id list, a filter that matches nothing).
template <class T>
boost::asio::awaitable<Result<T>> ready(Result<T> value) {
  co_return value;
}

// The values of the rows that `sql` selects for the ids (see for_each_row_by_ids; repeats are
// removed first), keyed by the id in each row's first column, with `value(row)` as the value.
// The texts of `before` are bound ahead of each chunk's ids. Runs through the read runner; an
// empty list runs no SQL.
template <class ValueOf>
boost::asio::awaitable<
    Result<std::unordered_map<std::string, std::invoke_result_t<ValueOf&, const database::Row&>>>>
read_by_ids(database::SqliteDatabase db, std::vector<std::string> ids, std::string sql,
            ValueOf value, std::vector<std::string> before = {}) {
  using Map = std::unordered_map<std::string, std::invoke_result_t<ValueOf&, const database::Row&>>;
  auto distinct = dedup_ids(std::move(ids));
  if (distinct.empty()) return ready(Result<Map>{});
  auto work = [distinct = std::move(distinct), sql = std::move(sql), value = std::move(value),
               before = std::move(before)](database::Connection& c) -> database::Result<Map> {
    Map out;
    const std::vector<database::Param> leading(before.begin(), before.end());
    auto rows = for_each_row_by_ids(
        c, distinct, sql, [&](const database::Row& r) { out[r.get<std::string>(0)] = value(r); },
        leading);
    if (!rows) return std::unexpected(std::move(rows.error()));
    return out;
  };
  return read(std::move(db), std::move(work));
}

template <class T>
database::Result<void> void_of(database::Result<T> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

// A statement helper's result inside a runner's work: the wrapped statement error goes back to
// the runner as it was.
template <class T>
database::Result<T> to_sql(Result<T> r) {
  if (!r) {
    const Error& e = r.error();
    if (e.kind() == Error::Kind::Query || e.kind() == Error::Kind::Database) {
      return std::unexpected(e.database_error());
    }
    return std::unexpected(database::Error::query(e.to_string()));
  }
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

// The SELECT list of a clip row with its timeline times: the columns of `clips`, then
// history_index.created_at and history_index.updated_at; read_clip_with_times reads it.
const std::string& clip_with_times_columns();
ClipWithTimestamps read_clip_with_times(const database::Row& row);

// Writes the tombstone (id, kind, now, unconfirmed), or renews an existing one: kind, time and
// confirmation are overwritten, so deleting again restarts its clock.
database::Result<void> write_tombstone(database::Connection& conn, std::string_view id,
                                       std::string_view kind, std::int64_t now);

// Deletes the clips rows of the ids (at most 900 of them).
database::Result<void> delete_clip_rows(database::Connection& conn,
                                        std::span<const std::string> chunk);

// Loads the connection's whitelist table with the ids of a filter that carries them; nothing
// otherwise.
database::Result<void> load_whitelist(database::Connection& conn, const HistoryQueryFilter& filter);

// Stores the device, then drops from `device_id` an id that is empty or names no stored device,
// so the write cannot fail on the foreign key (an update then keeps the stored device).
database::Result<void> check_device_id(database::Connection& conn, const clip::ClipDevice& device,
                                       std::optional<std::string>& device_id);

// The tombstone of an item about to be deleted: its kind is the item's timeline type, or
// `default_kind` when it has no timeline row.
database::Result<void> delete_tombstone_of(database::Connection& conn, std::string_view id,
                                           std::string_view default_kind, std::int64_t now);

// Deletes a doc or template (`rows` is its table) with its timeline row, and writes its
// tombstone stamped `now` whether or not it existed. Returns the rows of its table deleted.
template <class Descriptor>
database::Result<std::uint64_t> delete_item_tombstoned(database::Connection& conn,
                                                       const Descriptor& rows, std::string_view id,
                                                       std::string_view kind, std::int64_t now) {
  if (auto r = delete_tombstone_of(conn, id, kind, now); !r) {
    return std::unexpected(std::move(r.error()));
  }
  auto deleted = keyed_rows::delete_by_id(conn, rows, id);
  if (!deleted) return deleted;
  // The timeline row goes as a best effort; a left-over row does not undo the delete.
  (void)history_index_ops::delete_by_id(conn, id);
  return *deleted;
}

}  // namespace vantorel::kit::db::internal
