#pragma once

// Prepared statements with bound parameters and typed column reads. Values never enter SQL text:
// they are bound as parameters (`Param`), and results are read from a `Row` by column index.
//
// A `Statement` belongs to the connection that prepared it and is used by one thread at a time,
// like its connection. Destroying it resets it and, when it came from the connection's cache,
// hands it back there for reuse.

#include <sqlite3.h>

#include <boost/container/small_vector.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "components/base/bytes.h"
#include "components/foundation/database/error.h"

namespace vantorel::foundation::database {

template <class T>
using Result = std::expected<T, Error>;

class Connection;

// One value for a statement parameter: NULL, an integer, a real, a text or a blob. A Param refers
// to the bytes of a text or blob it is given by reference (a string, a view, a Bytes) and keeps
// its own copy of one given as a temporary (`Param(fmt::format(...))`), so it never refers to a
// temporary that has died. Binding copies the bytes, so referenced data need only live until the
// bind call returns.
class Param {
 public:
  Param(std::nullptr_t) {}
  Param(std::nullopt_t) {}
  template <std::integral I>
  Param(I v) {
    if constexpr (std::is_same_v<I, bool>) {
      value_ = std::int64_t{v ? 1 : 0};
    } else if (std::in_range<std::int64_t>(v)) {
      value_ = static_cast<std::int64_t>(v);
    } else {
      value_ = OutOfRange{};
    }
  }
  Param(double v) : value_(v) {}
  Param(const char* v) {
    if (v) value_ = Text{v};
  }
  Param(std::string_view v) : value_(Text{v}) {}
  Param(const std::string& v) : value_(Text{v}) {}
  Param(std::string&& v) : value_(std::move(v)) {}
  Param(base::ByteView v) : value_(Blob{v}) {}
  Param(const base::Bytes& v) : value_(Blob{base::ByteView(v)}) {}
  Param(base::Bytes&& v) : value_(std::move(v)) {}
  template <class T>
  Param(const std::optional<T>& v) {
    if (v) *this = Param(*v);
  }
  template <class T>
  Param(std::optional<T>&& v) {
    if (v) *this = Param(std::move(*v));
  }

 private:
  friend class Statement;
  // The text or blob bytes, referred to or owned; nullopt for other values.
  std::optional<std::string_view> text() const {
    if (auto* t = std::get_if<Text>(&value_)) return t->value;
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    return std::nullopt;
  }
  std::optional<base::ByteView> blob() const {
    if (auto* b = std::get_if<Blob>(&value_)) return b->value;
    if (auto* b = std::get_if<base::Bytes>(&value_)) return base::ByteView(*b);
    return std::nullopt;
  }

  struct Text {
    std::string_view value;
  };
  struct Blob {
    base::ByteView value;
  };
  struct OutOfRange {};  // an unsigned integer above the largest SQLite integer
  // std::string and base::Bytes are owned copies of values given as temporaries.
  std::variant<std::monostate, std::int64_t, double, Text, Blob, std::string, base::Bytes,
               OutOfRange>
      value_;
};

// The parameters of one statement, in order (?1, ?2, ...). Holds its own copies of the Param
// values, so it may be built before the call that uses it (`Params p = {name, 42};
// conn.execute(sql, p);`); text and blob bytes are referred to or owned as each Param says.
class Params {
 public:
  Params() = default;
  Params(std::initializer_list<Param> list) : values_(list.begin(), list.end()) {}
  Params(std::span<const Param> values) : values_(values.begin(), values.end()) {}
  Params(const std::vector<Param>& values) : values_(values.begin(), values.end()) {}
  Params(std::vector<Param>&& values)
      : values_(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end())) {}

  const Param* begin() const { return values_.data(); }
  const Param* end() const { return values_.data() + values_.size(); }
  std::size_t size() const { return values_.size(); }

 private:
  // Statements rarely take more than a few parameters; those stay off the heap.
  boost::container::small_vector<Param, 8> values_;
};

// The current result row of a stepped statement. Reads are strict: a NULL read as a non-optional
// type, a value of the wrong storage class or an integer out of the target's range records an
// error (the first one wins) and yields a default value; the query helpers turn a recorded error
// into a Query error, so a mapper can read every column without checking each read.
//
// Supported types: every integer type, bool, double, std::string (from TEXT or BLOB),
// base::Bytes (from BLOB or TEXT) and std::optional of any of these (NULL gives nullopt).
class Row {
 public:
  template <class T>
  T get(int index) const;

  bool is_null(int index) const;
  int column_count() const { return sqlite3_column_count(stmt_); }
  std::string_view column_name(int index) const;

  // The first problem a read met, if any.
  const std::optional<Error>& error() const { return *error_; }

 private:
  friend class Statement;
  Row(sqlite3_stmt* stmt, std::optional<Error>* error) : stmt_(stmt), error_(error) {}

  bool check_column(int index, bool nullable) const;
  void fail(int index, std::string_view problem) const;
  std::int64_t read_int64(int index) const;
  double read_double(int index) const;
  std::string read_text(int index) const;
  base::Bytes read_blob(int index) const;

  template <class T>
  struct IsOptional : std::false_type {};
  template <class U>
  struct IsOptional<std::optional<U>> : std::true_type {};

  sqlite3_stmt* stmt_;
  std::optional<Error>* error_;
};

template <class T>
T Row::get(int index) const {
  if constexpr (IsOptional<T>::value) {
    if (!check_column(index, true) || is_null(index)) return std::nullopt;
    return get<typename T::value_type>(index);
  } else {
    if (!check_column(index, false)) return T{};
    if constexpr (std::is_same_v<T, bool>) {
      return read_int64(index) != 0;
    } else if constexpr (std::is_integral_v<T>) {
      const std::int64_t v = read_int64(index);
      if (!std::in_range<T>(v)) {
        fail(index, "integer out of range");
        return T{};
      }
      return static_cast<T>(v);
    } else if constexpr (std::is_same_v<T, double>) {
      return read_double(index);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return read_text(index);
    } else if constexpr (std::is_same_v<T, base::Bytes>) {
      return read_blob(index);
    } else {
      static_assert(sizeof(T) == 0, "Row::get: unsupported column type");
    }
  }
}

// A prepared statement. Move-only.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds parameter `index` (1-based). Query error when the index does not exist or the value
  // cannot be stored (an unsigned integer above 2^63 - 1).
  Result<void> bind(int index, const Param& value);
  // Binds a named parameter (":name", "@name", "$name" or "?N", written as in the SQL).
  Result<void> bind(std::string_view name, const Param& value);
  // Binds ?1..?n in order; Query error unless the statement has exactly that many parameters.
  Result<void> bind_all(const Params& params);

  // Runs the statement one step: true when a row is ready (read it with row()), false when the
  // statement is done. Query error when SQLite fails.
  Result<bool> step();
  // The current row; valid until the next step() or reset().
  Row row() { return Row(stmt_, &row_error_); }
  // Steps to the end, ignoring any rows; returns the number of rows changed.
  Result<std::int64_t> execute();
  // Makes the statement ready to run again; bindings are kept.
  void reset();

  int parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }
  int column_count() const { return sqlite3_column_count(stmt_); }
  sqlite3_stmt* raw() const { return stmt_; }

  // The first read problem recorded on a row of this statement, taken out (cleared).
  std::optional<Error> take_row_error() { return std::exchange(row_error_, std::nullopt); }

 private:
  friend class Connection;
  Statement(Connection* owner, sqlite3_stmt* stmt, bool cached)
      : owner_(owner), stmt_(stmt), cached_(cached) {}
  void release();

  Connection* owner_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool cached_ = false;
  std::optional<Error> row_error_;
};

}  // namespace vantorel::foundation::database
