#pragma once

// Small helpers the statements of this directory share: id lists cut into chunks of bound
// parameters, placeholder lists, and a store of bound values that outlives the Params built from
// it. Values always travel as bound parameters, never inside SQL text. Thread-compatible.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "components/foundation/database/connection.h"
#include "components/foundation/database/statement.h"
#include "components/kit/db/row_descriptor.h"

namespace vantorel::kit::db {

// Most ids bound in one statement.
inline constexpr std::size_t kIdsPerStatement = 900;

// "?, ?, ?" with `count` placeholders.
std::string placeholders(std::size_t count);

// The ids cut into consecutive pieces of at most kIdsPerStatement, in order; none for an empty
// list.
std::vector<std::span<const std::string>> id_chunks(const std::vector<std::string>& ids);

// Runs `sql`, in which "{}" stands for a list of id placeholders, once per chunk of `ids` (see
// id_chunks), binding the values of `before`, then the chunk's ids, then the values of `after`,
// and calls `visit(row)` on every row. Stops at the first failing chunk and returns its error;
// an empty list runs no SQL. The ids are taken as given: de-duplicate them first.
template <class Visit>
foundation::database::Result<void> for_each_row_by_ids(
    foundation::database::Connection& conn, const std::vector<std::string>& ids,
    std::string_view sql, Visit&& visit, std::span<const foundation::database::Param> before = {},
    std::span<const foundation::database::Param> after = {}) {
  for (const auto chunk : id_chunks(ids)) {
    std::vector<foundation::database::Param> params(before.begin(), before.end());
    params.insert(params.end(), chunk.begin(), chunk.end());
    params.insert(params.end(), after.begin(), after.end());
    auto rows =
        conn.for_each(fmt::format(fmt::runtime(sql), placeholders(chunk.size())), params, visit);
    if (!rows) return rows;
  }
  return {};
}

// Values to bind, kept alive beside the statement text that refers to them by position. Add
// every value first, then take params(): adding after that invalidates the Params.
class SqlArgs {
 public:
  void add(std::int64_t value) { values_.emplace_back(value); }
  void add(std::string value) { values_.emplace_back(std::move(value)); }
  void add_all(std::span<const std::string> values) {
    for (const auto& v : values) values_.emplace_back(v);
  }
  std::size_t size() const { return values_.size(); }

  std::vector<foundation::database::Param> params() const;

 private:
  std::vector<std::variant<std::int64_t, std::string>> values_;
};

// The assignments of an UPDATE (or of ON CONFLICT DO UPDATE), built column by column as
// `"column" = ?` joined by ", ", with the values to bind in the same order. The Params view the
// caller's values, which must outlive the statement.
class SetClause {
 public:
  void set(std::string_view column, foundation::database::Param value);
  // Assigns the column only when the optional holds a value, so an absent one keeps the row's.
  template <class T>
  void set_if(std::string_view column, const std::optional<T>& value) {
    if (value) set(column, value);
  }

  // Assigns every column of the record except its key (the first column), in stored order:
  // optional columns only when they hold a value, the others always.
  template <class Descriptor, class Record>
  void set_all_but_key(const Descriptor& descriptor, const Record& record) {
    bool key = true;
    descriptor.visit(record, [&](std::string_view name, const auto& value) {
      if (key) {
        key = false;
      } else if constexpr (kIsOptional<std::remove_cvref_t<decltype(value)>>) {
        set_if(name, value);
      } else {
        set(name, value);
      }
    });
  }

  const std::string& sql() const { return sql_; }
  std::vector<foundation::database::Param>& params() { return params_; }

 private:
  std::string sql_;
  std::vector<foundation::database::Param> params_;
};

}  // namespace vantorel::kit::db
