#pragma once

// The error of every database operation: what failed (the kind) and the text that says why. When
// SQLite itself reported the failure, its extended result code is kept, so callers can tell a
// busy database from a damaged one without reading the text.

#include <string>
#include <string_view>

struct sqlite3;

namespace vantorel::foundation::database {

struct Error {
  enum class Kind {
    Io,                   // the file system refused (creating a snapshot's directory)
    PoolInteract,         // the work given to a pooled connection threw ("Panic") or was dropped
                          // ("Aborted")
    Pool,                 // the pool could not hand out a connection
    PoolBuild,            // the pool could not be built
    Query,                // a statement failed, or a result could not be read
    Migration,            // a schema migration failed
    Connection,           // opening a connection failed
    SqliteConfiguration,  // SQLite refused a setting the handle needs (the journal mode)
  };

  Kind kind = Kind::Query;
  std::string detail;
  // SQLite's extended result code when SQLite reported the failure; 0 otherwise.
  int sqlite_code = 0;

  static Error query(std::string detail, int sqlite_code = 0) {
    return {Kind::Query, std::move(detail), sqlite_code};
  }
  // The failure SQLite just reported on `db` (its message and extended code).
  static Error from_sqlite(Kind kind, sqlite3* db);
  // An error of `kind` for result code `rc` when no connection is at hand.
  static Error from_code(Kind kind, int rc);

  // The variant name, ": " and the detail, e.g. "Query: database is locked".
  std::string to_string() const;
  // The variant name with the detail quoted, e.g. "Query(\"database is locked\")".
  std::string debug_string() const;
  // True when SQLite reported this failure (as opposed to our own checks).
  bool is_sqlite_error() const { return sqlite_code != 0; }
  // True when SQLite found the file damaged or not a database at all.
  bool is_corrupt() const;
  // True when a unique, primary-key, foreign-key or check constraint refused a change.
  bool is_constraint_violation() const;
};

std::string_view kind_name(Error::Kind kind);

}  // namespace vantorel::foundation::database
