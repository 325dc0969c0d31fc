#include "components/foundation/database/error.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace vantorel::foundation::database {

std::string_view kind_name(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::Io:
      return "Io";
    case Error::Kind::PoolInteract:
      return "PoolInteract";
    case Error::Kind::Pool:
      return "Pool";
    case Error::Kind::PoolBuild:
      return "PoolBuild";
    case Error::Kind::Query:
      return "Query";
    case Error::Kind::Migration:
      return "Migration";
    case Error::Kind::Connection:
      return "Connection";
    case Error::Kind::SqliteConfiguration:
      return "SqliteConfiguration";
  }
  return "Query";
}

Error Error::from_sqlite(Kind kind, sqlite3* db) {
  int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
  // A failure always carries a non-zero code, even when SQLite lost track of it.
  if (code == SQLITE_OK) code = SQLITE_ERROR;
  return {kind, db ? sqlite3_errmsg(db) : sqlite3_errstr(code), code};
}

Error Error::from_code(Kind kind, int rc) { return {kind, sqlite3_errstr(rc), rc}; }

std::string Error::to_string() const { return fmt::format("{}: {}", kind_name(kind), detail); }

bool Error::is_corrupt() const {
  const int primary = sqlite_code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool Error::is_constraint_violation() const { return (sqlite_code & 0xff) == SQLITE_CONSTRAINT; }

}  // namespace vantorel::foundation::database
