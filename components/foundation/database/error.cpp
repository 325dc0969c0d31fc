#include "components/foundation/database/error.h"

#include <sqlite3.h>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::foundation::database {

namespace {

using K = Error::Kind;

constexpr base::error::KindTable<K, K::SqliteConfiguration> kKinds{{
    {K::Io, "Io"},
    {K::PoolInteract, "PoolInteract"},
    {K::Pool, "Pool"},
    {K::PoolBuild, "PoolBuild"},
    {K::Query, "Query"},
    {K::Migration, "Migration"},
    {K::Connection, "Connection"},
    {K::SqliteConfiguration, "SqliteConfiguration"},
}};

}  // namespace

std::string_view kind_name(Error::Kind kind) { return kKinds.name(kind); }

Error Error::from_sqlite(Kind kind, sqlite3* db) {
  int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
  // A failure always carries a non-zero code, even when SQLite lost track of it.
  if (code == SQLITE_OK) code = SQLITE_ERROR;
  return {kind, db ? sqlite3_errmsg(db) : sqlite3_errstr(code), code};
}

Error Error::from_code(Kind kind, int rc) { return {kind, sqlite3_errstr(rc), rc}; }

std::string Error::to_string() const { return base::error::wrapped_text(kind_name(kind), detail); }

std::string Error::debug_string() const {
  return base::error::quoted_debug(kind_name(kind), detail);
}

bool Error::is_corrupt() const {
  const int primary = sqlite_code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool Error::is_constraint_violation() const { return (sqlite_code & 0xff) == SQLITE_CONSTRAINT; }

}  // namespace vantorel::foundation::database
