#pragma once

// The statements on a whole row of a table keyed by its `id` column (docs, doc_snapshots,
// templates), written once over the table's row descriptor. Each runs on a connection the caller
// holds, inside or outside a transaction as the caller decides, and returns the statement
// layer's error. Not thread-safe beyond the connection's own rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "components/foundation/database/connection.h"
#include "components/kit/db/sql_util.h"

namespace vantorel::kit::db::keyed_rows {

namespace database = foundation::database;

template <class Descriptor>
using RecordOf = std::remove_cvref_t<decltype(std::declval<const Descriptor&>().read(
    std::declval<const database::Row&>()))>;

template <class Descriptor>
database::Result<std::optional<RecordOf<Descriptor>>> query_by_id(database::Connection& conn,
                                                                  const Descriptor& rows,
                                                                  std::string_view id) {
  return conn.query_optional(
      fmt::format("SELECT {} FROM {} WHERE id = ? LIMIT 1", rows.columns(), rows.table()), {id},
      [&rows](const database::Row& r) { return rows.read(r); });
}

// The stored row of `id`; an id without a row fails with "Query returned no rows".
template <class Descriptor>
database::Result<RecordOf<Descriptor>> read_back(database::Connection& conn, const Descriptor& rows,
                                                 std::string_view id) {
  return conn.query_one(
      fmt::format("SELECT {} FROM {} WHERE id = ? LIMIT 1", rows.columns(), rows.table()), {id},
      [&rows](const database::Row& r) { return rows.read(r); });
}

// Inserts the row (absent optional values as NULL) and reads it back. A stored id fails with
// the unique-constraint error.
template <class Descriptor, class Record>
database::Result<Record> insert(database::Connection& conn, const Descriptor& rows,
                                const Record& record) {
  const auto params = rows.bind(record);
  if (auto r = conn.execute(rows.insert_sql(), params); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return read_back(conn, rows, record.id);
}

// Updates the row: the columns that are not optional always, each optional column only when the
// record carries a value. Reads the row back; an id without a row fails with "Query returned no
// rows".
template <class Descriptor, class Record>
database::Result<Record> update(database::Connection& conn, const Descriptor& rows,
                                const Record& record) {
  SetClause set;
  set.set_all_but_key(rows, record);
  const std::string sql = fmt::format("UPDATE {} SET {} WHERE id = ?", rows.table(), set.sql());
  auto& params = set.params();
  params.emplace_back(record.id);
  if (auto r = conn.execute(sql, params); !r) return std::unexpected(std::move(r.error()));
  return read_back(conn, rows, record.id);
}

// Returns the rows deleted.
template <class Descriptor>
database::Result<std::uint64_t> delete_by_id(database::Connection& conn, const Descriptor& rows,
                                             std::string_view id) {
  auto deleted = conn.execute(fmt::format("DELETE FROM {} WHERE id = ?", rows.table()), {id});
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return static_cast<std::uint64_t>(*deleted);
}

}  // namespace vantorel::kit::db::keyed_rows
