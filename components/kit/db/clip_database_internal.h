#pragma once

// Shared by the files that implement ClipDatabase: the retry policy every method passes and the
// conversions between the statement layer's errors and the clip database's. Not a public header.

#include <type_traits>
#include <utility>

#include "components/foundation/database/retry.h"
#include "components/kit/db/clip_database.h"

namespace vantorel::kit::db::internal {

namespace database = foundation::database;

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

// The tombstone of an item about to be deleted: its kind is the item's timeline type, or
// `default_kind` when it has no timeline row.
database::Result<void> delete_tombstone_of(database::Connection& conn, std::string_view id,
                                           std::string_view default_kind, std::int64_t now);

}  // namespace vantorel::kit::db::internal
