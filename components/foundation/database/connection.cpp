#include "components/foundation/database/connection.h"

namespace vantorel::foundation::database {

Result<std::unique_ptr<Connection>> Connection::open(const std::string& location,
                                                     ConnectionOptions options) {
  // A connection is only ever used by one thread at a time, so SQLite's own per-connection mutex
  // is unnecessary.
  int flags = SQLITE_OPEN_NOMUTEX;
  flags |= options.read_only ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (options.uri) flags |= SQLITE_OPEN_URI;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(location.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    auto error = Error::from_sqlite(Error::Kind::Connection, db);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(error));
  }
  return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection() {
  for (auto& entry : cache_) sqlite3_finalize(entry.stmt);
  sqlite3_close_v2(db_);
}

Result<Statement> Connection::prepare_uncached(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(Error::from_sqlite(Error::Kind::Query, db_));
  if (!stmt) return std::unexpected(Error::query("the SQL text holds no statement", SQLITE_MISUSE));
  return Statement(this, stmt, false);
}

Result<Statement> Connection::prepare(std::string_view sql) {
  if (auto it = index_.find(sql); it != index_.end()) {
    auto entry = it->second;
    if (entry->in_use) return prepare_uncached(sql);
    cache_.splice(cache_.begin(), cache_, entry);
    entry->in_use = true;
    return Statement(this, entry->stmt, true);
  }
  auto fresh = prepare_uncached(sql);
  if (!fresh) return fresh;
  // Make room: the least recently used statements that nobody holds go first.
  for (auto it = cache_.end(); cache_.size() >= kStatementCacheCapacity && it != cache_.begin();) {
    --it;
    if (it->in_use) continue;
    index_.erase(it->sql);
    sqlite3_finalize(it->stmt);
    it = cache_.erase(it);
  }
  if (cache_.size() >= kStatementCacheCapacity) return fresh;
  sqlite3_stmt* stmt = std::exchange(fresh->stmt_, nullptr);
  cache_.push_front(CacheEntry{std::string(sql), stmt, true});
  index_.emplace(cache_.front().sql, cache_.begin());
  return Statement(this, stmt, true);
}

void Connection::give_back(sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  for (auto& entry : cache_) {
    if (entry.stmt == stmt) {
      entry.in_use = false;
      return;
    }
  }
  // Not in the cache any more: nothing else refers to it.
  sqlite3_finalize(stmt);
}

Result<void> Connection::execute_batch(std::string_view sql) {
  // sqlite3_exec needs a terminated string; the copy also keeps views into larger texts safe.
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    Error error{Error::Kind::Query, message ? message : sqlite3_errstr(rc),
                sqlite3_extended_errcode(db_)};
    if (error.sqlite_code == SQLITE_OK) error.sqlite_code = rc;
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

Result<std::int64_t> Connection::execute(std::string_view sql, Params params) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  if (auto bound = stmt->bind_all(params); !bound) return std::unexpected(std::move(bound.error()));
  return stmt->execute();
}

}  // namespace vantorel::foundation::database
