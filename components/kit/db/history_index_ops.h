#pragma once

// The statements on single rows and plain id lists of the `history_index` timeline, shared by
// every write path (clip, doc and template writes, deletes) so that all keep the same rules, and
// the two id-list helpers of the clip database: dedup_ids and prepare_history_whitelist.
//
// Every function runs on a connection the caller holds, inside or outside a transaction as the
// caller decides; none awaits, retries or begins a transaction of its own (except that
// prepare_history_whitelist groups its inserts in savepoints). Failures are the Query variant of
// the clip database error, wrapping the statement's error; a missing row is never an error.
// Id lists are de-duplicated and bound at most 900 per statement; an empty list runs no SQL.
//
// Not thread-safe beyond the connection's own rule: one thread uses a connection at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/foundation/database/connection.h"
#include "components/kit/db/error.h"
#include "components/kit/db/models.h"

namespace vantorel::kit::db {

// The list without repeats: the first copy of each id kept, in input order. Ids compare as exact
// byte strings.
std::vector<std::string> dedup_ids(std::vector<std::string> ids);

// Loads `ids` into the connection's temporary table temp_history_whitelist (created on first use,
// emptied first), so that a query can join history_index to it on id. The inserts go in
// savepoints of at most 900 ids; a failing insert rolls its chunk back and is returned (chunks
// before it stay). After success the table holds exactly the distinct ids. Returns the statement
// layer's error.
foundation::database::Result<void> prepare_history_whitelist(foundation::database::Connection& conn,
                                                             const std::vector<std::string>& ids);

namespace history_index_ops {

using foundation::database::Connection;

// Inserts the row, or updates the stored one: an existing row keeps its byte_size (sizes change
// only through update_byte_size and update_byte_sizes_batch) and a Managed row stays Managed;
// pinned_at, the four source ids and preview_type keep their stored values where the record has
// none; type, created_at, updated_at, byte_size and sync_intent are always written. Consistent
// only inside a write transaction.
Result<void> upsert(Connection& conn, NewHistoryIndexRecord record);

// Single-row writes; an id without a row changes nothing and succeeds.
Result<void> touch(Connection& conn, std::string_view id, std::int64_t updated_at);
Result<void> update_byte_size(Connection& conn, std::string_view id, std::int64_t byte_size);
Result<void> update_sync_intent(Connection& conn, std::string_view id, SyncIntent intent);
Result<void> delete_by_id(Connection& conn, std::string_view id);

// Deletes the rows of the ids (repeats removed), 900 per statement; returns the rows deleted.
// Stops at the first failing chunk; chunks deleted before it are the caller's transaction's to
// keep or undo.
Result<std::uint64_t> delete_by_ids(Connection& conn, const std::vector<std::string>& ids);

Result<std::optional<HistoryIndexRecord>> query_by_id(Connection& conn, std::string_view id);
// The rows of the ids (repeats removed), each once, in no defined order; unknown ids have none.
Result<std::vector<HistoryIndexRecord>> query_by_ids(Connection& conn,
                                                     const std::vector<std::string>& ids);

// Rows ordered by updated_at alone (descending unless `ascending`), of one kind when given,
// LIMIT `limit` and OFFSET `offset` when given.
Result<std::vector<HistoryIndexRecord>> query_paged(Connection& conn,
                                                    std::optional<std::int64_t> offset,
                                                    std::int64_t limit, bool ascending,
                                                    std::optional<std::string> kind);

// Rows of one kind, or all rows.
Result<std::int64_t> count(Connection& conn, std::optional<std::string> kind);
// Rows of any kind whose pinned_at is set.
Result<std::int64_t> count_pinned_unified(Connection& conn);

// One update per pair, in order (repeated ids are not merged: the last pair wins); returns the
// rows changed. Stops at the first failure.
Result<std::uint64_t> update_byte_sizes_batch(
    Connection& conn, const std::vector<std::pair<std::string, std::int64_t>>& sizes);

}  // namespace history_index_ops

}  // namespace vantorel::kit::db
