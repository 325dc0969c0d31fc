#pragma once

// One open SQLite connection with a cache of prepared statements and small query helpers over
// bound parameters. Not thread-safe: one thread uses a connection at a time (the pool hands each
// connection to one piece of work at a time, on the blocking pool).

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "components/foundation/database/error.h"
#include "components/foundation/database/statement.h"

namespace vantorel::foundation::database {

struct ConnectionOptions {
  bool read_only = false;  // open without write access; the file must exist
  bool uri = false;        // the location is an SQLite URI ("file:...?vfs=memdb")
};

namespace detail {

template <class T>
struct UnwrapResult {
  using type = T;
};
template <class T>
struct UnwrapResult<std::expected<T, Error>> {
  using type = T;
};
// What a row mapper yields: F(const Row&) returns T or Result<T>.
template <class F>
using Mapped = typename UnwrapResult<std::invoke_result_t<F&, const Row&>>::type;

}  // namespace detail

class Connection {
 public:
  // Most statements a connection keeps prepared; the least recently used is finalised first.
  static constexpr std::size_t kStatementCacheCapacity = 64;

  // Opens (and, unless read-only, creates) the database at `location`. Connection error with
  // SQLite's text when it cannot be opened.
  static Result<std::unique_ptr<Connection>> open(const std::string& location,
                                                  ConnectionOptions options = {});

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Finalises every cached statement and closes the connection. Statements handed out must be
  // destroyed first.
  ~Connection();

  // A statement for `sql`, from the cache when it was prepared before on this connection. A
  // statement still in use elsewhere is not shared: a fresh one is prepared instead. Query error
  // when the SQL does not compile.
  Result<Statement> prepare(std::string_view sql);
  // A statement that bypasses the cache (for one-off SQL).
  Result<Statement> prepare_uncached(std::string_view sql);

  // Runs SQL text of any number of statements without parameters (schema scripts).
  Result<void> execute_batch(std::string_view sql);
  // Runs one statement with its parameters; returns the number of rows changed.
  Result<std::int64_t> execute(std::string_view sql, Params params = {});

  // The first row mapped by `map` (F(const Row&) -> T or Result<T>); Query error "Query returned
  // no rows" when there is none.
  template <class F>
  Result<detail::Mapped<F>> query_one(std::string_view sql, Params params, F map);
  // The first row mapped, or nullopt when there is none.
  template <class F>
  Result<std::optional<detail::Mapped<F>>> query_optional(std::string_view sql, Params params,
                                                          F map);
  // Every row mapped, in result order.
  template <class F>
  Result<std::vector<detail::Mapped<F>>> query_all(std::string_view sql, Params params, F map);
  // Column 0 of the first row as T; Query error when there is no row.
  template <class T>
  Result<T> query_scalar(std::string_view sql, Params params = {});
  // Calls visit(const Row&) for each row; visit returns void, or Result<void> to stop with an
  // error.
  template <class F>
  Result<void> for_each(std::string_view sql, Params params, F visit);

  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  std::int64_t changes() const { return sqlite3_changes64(db_); }
  // True while a transaction is open on this connection.
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
  // The raw handle, for SQLite features these helpers do not cover (backup, functions).
  sqlite3* raw() const { return db_; }
  // The failure SQLite last reported on this connection, as an error of `kind`.
  Error last_error(Error::Kind kind = Error::Kind::Query) const {
    return Error::from_sqlite(kind, db_);
  }
  std::size_t cached_statement_count() const { return cache_.size(); }

 private:
  friend class Statement;
  struct CacheEntry {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  explicit Connection(sqlite3* db) : db_(db) {}
  void give_back(sqlite3_stmt* stmt);

  template <class F>
  static Result<void> map_into(const Row& row, Statement& stmt, F& map,
                               std::optional<detail::Mapped<F>>& out);
  template <class F>
  Result<void> visit_rows(std::string_view sql, const Params& params, F on_row);

  sqlite3* db_;
  // Most recently used first; the index points into the list.
  std::list<CacheEntry> cache_;
  std::unordered_map<std::string_view, std::list<CacheEntry>::iterator> index_;
};

template <class F>
Result<void> Connection::map_into(const Row& row, Statement& stmt, F& map,
                                  std::optional<detail::Mapped<F>>& out) {
  using R = std::invoke_result_t<F&, const Row&>;
  if constexpr (std::is_same_v<R, detail::Mapped<F>>) {
    out.emplace(map(row));
  } else {
    R r = map(row);
    if (!r) return std::unexpected(std::move(r.error()));
    out.emplace(std::move(*r));
  }
  if (auto e = stmt.take_row_error()) return std::unexpected(std::move(*e));
  return {};
}

template <class F>
Result<void> Connection::visit_rows(std::string_view sql, const Params& params, F on_row) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  if (auto bound = stmt->bind_all(params); !bound) return bound;
  for (;;) {
    auto more = stmt->step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    Row row = stmt->row();
    auto keep_going = on_row(row, *stmt);
    if (!keep_going) return std::unexpected(std::move(keep_going.error()));
    if (!*keep_going) return {};
  }
}

template <class F>
Result<std::optional<detail::Mapped<F>>> Connection::query_optional(std::string_view sql,
                                                                    Params params, F map) {
  std::optional<detail::Mapped<F>> out;
  auto done = visit_rows(sql, params, [&](const Row& row, Statement& stmt) -> Result<bool> {
    if (auto r = map_into(row, stmt, map, out); !r) return std::unexpected(std::move(r.error()));
    return false;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

template <class F>
Result<detail::Mapped<F>> Connection::query_one(std::string_view sql, Params params, F map) {
  auto row = query_optional(sql, std::move(params), std::move(map));
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(Error::query("Query returned no rows"));
  return std::move(**row);
}

template <class F>
Result<std::vector<detail::Mapped<F>>> Connection::query_all(std::string_view sql, Params params,
                                                             F map) {
  std::vector<detail::Mapped<F>> out;
  auto done = visit_rows(sql, params, [&](const Row& row, Statement& stmt) -> Result<bool> {
    std::optional<detail::Mapped<F>> one;
    if (auto r = map_into(row, stmt, map, one); !r) return std::unexpected(std::move(r.error()));
    out.push_back(std::move(*one));
    return true;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  return out;
}

template <class T>
Result<T> Connection::query_scalar(std::string_view sql, Params params) {
  return query_one(sql, std::move(params), [](const Row& row) { return row.get<T>(0); });
}

template <class F>
Result<void> Connection::for_each(std::string_view sql, Params params, F visit) {
  return visit_rows(sql, params, [&](const Row& row, Statement& stmt) -> Result<bool> {
    using R = std::invoke_result_t<F&, const Row&>;
    if constexpr (std::is_void_v<R>) {
      visit(row);
    } else {
      if (auto r = visit(row); !r) return std::unexpected(std::move(r.error()));
    }
    if (auto e = stmt.take_row_error()) return std::unexpected(std::move(*e));
    return true;
  });
}

}  // namespace vantorel::foundation::database
