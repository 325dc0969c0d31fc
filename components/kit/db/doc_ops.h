#pragma once

// The statements on `docs` and `doc_snapshots`. Each runs on a connection the caller holds
// (inside or outside a transaction) and fails with the Query variant of the clip database error.
// Not thread-safe beyond the connection's own rule.

#include <cstdint>
#include <optional>
#include <string_view>

#include "components/foundation/database/connection.h"
#include "components/kit/db/error.h"
#include "components/kit/db/models.h"

namespace vantorel::kit::db::doc_ops {

using foundation::database::Connection;

// Inserts the row (absent optional values as NULL) and reads it back. A stored id fails with
// the unique-constraint error.
Result<DocRecord> insert_doc(Connection& conn, NewDocRecord record);
// Updates the row: revision always, each optional column only when the record carries a value.
// Reads the row back; an id without a row fails with "Query returned no rows".
Result<DocRecord> update_doc(Connection& conn, NewDocRecord record);
// Deletes the row (its snapshot rows go with it by the cascade); returns the rows deleted.
Result<std::uint64_t> delete_doc(Connection& conn, std::string_view id);
Result<std::optional<DocRecord>> query_doc_by_id(Connection& conn, std::string_view id);
// Inserts the snapshot row unless its id is stored; returns the stored row either way.
Result<DocSnapshotRecord> insert_doc_snapshot(Connection& conn, DocSnapshotRecord snapshot);

}  // namespace vantorel::kit::db::doc_ops
