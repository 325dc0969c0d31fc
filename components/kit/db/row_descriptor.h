#pragma once

// RowDescriptor: what the statements of one table need to know about its record type, written
// once: the table's name and, in stored order, each column's name and the record member it
// fills. From that come the column lists of SELECT and INSERT, the row reader and the binder, so
// no statement counts column positions by hand. This is not a query builder: statements keep
// their SQL written out, and only the lists of a whole record's columns come from here.
//
// A descriptor is immutable after construction; thread-safe.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "components/foundation/database/statement.h"

namespace vantorel::kit::db {

// One column: its name and the record member that holds its value.
template <class Record, class Field>
struct Column {
  std::string_view name;
  Field Record::*member;
};

template <class Record, class Field>
constexpr Column<Record, Field> column(std::string_view name, Field Record::*member) {
  return {name, member};
}

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class Record, class... Fields>
class RowDescriptor {
 public:
  static constexpr int kColumnCount = static_cast<int>(sizeof...(Fields));

  explicit RowDescriptor(std::string_view table, Column<Record, Fields>... columns)
      : table_(table), columns_(columns...), names_{columns.name...} {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      const std::string_view separator = i == 0 ? "" : ", ";
      list_ += separator;
      list_ += names_[i];
      qualified_list_ += separator;
      qualified_list_ += table_;
      qualified_list_ += '.';
      qualified_list_ += names_[i];
      placeholders_ += i == 0 ? "?" : ", ?";
    }
    insert_sql_ =
        "INSERT INTO " + std::string(table_) + " (" + list_ + ") VALUES (" + placeholders_ + ")";
  }

  std::string_view table() const { return table_; }
  const std::array<std::string_view, sizeof...(Fields)>& names() const { return names_; }
  // "id, name, ..." in stored order.
  const std::string& columns() const { return list_; }
  // "table.id, table.name, ...": for SELECT lists of joins.
  const std::string& qualified_columns() const { return qualified_list_; }
  // "?, ?, ..." with one placeholder per column.
  const std::string& placeholders() const { return placeholders_; }
  // "INSERT INTO table (id, ...) VALUES (?, ...)", bound with bind().
  const std::string& insert_sql() const { return insert_sql_; }

  // The record whose columns were selected, in stored order, from column `first` on.
  Record read(const foundation::database::Row& row, int first = 0) const {
    Record record{};
    std::apply(
        [&](const auto&... c) {
          int index = first;
          ((record.*(c.member) =
                row.template get<std::remove_cvref_t<decltype(record.*(c.member))>>(index++)),
           ...);
        },
        columns_);
    return record;
  }

  // The record's values in stored order. The Params refer to the record's texts: the record
  // must outlive the statement they are bound to.
  std::vector<foundation::database::Param> bind(const Record& record) const {
    std::vector<foundation::database::Param> params;
    params.reserve(sizeof...(Fields));
    visit(record, [&params](std::string_view, const auto& value) { params.emplace_back(value); });
    return params;
  }

  // Calls `f(name, value)` for each column of the record, in stored order.
  template <class F>
  void visit(const Record& record, F&& f) const {
    std::apply([&](const auto&... c) { (f(c.name, record.*(c.member)), ...); }, columns_);
  }

 private:
  std::string_view table_;
  std::tuple<Column<Record, Fields>...> columns_;
  std::array<std::string_view, sizeof...(Fields)> names_;
  std::string list_;
  std::string qualified_list_;
  std::string placeholders_;
  std::string insert_sql_;
};

}  // namespace vantorel::kit::db
