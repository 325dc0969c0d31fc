#include "components/foundation/database/sqlite_database.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/base/async/mutex.h"
#include "components/base/async/task.h"
#include "components/base/crypto/random.h"
#include "components/base/log/log.h"
#include "components/base/text/ascii.h"
#include "components/base/text/display.h"
#include "components/foundation/database/journal_mode.h"

namespace vantorel::foundation::database {

namespace asio = boost::asio;

struct SqliteDatabase::State {
  base::Runtime* runtime = nullptr;
  std::string url;
  bool in_memory = false;
  std::string location;  // what each connection opens
  std::shared_ptr<base::Clock> clock;
  std::shared_ptr<ConnectionPool> pool;

  // One write transaction of this handle at a time.
  base::AsyncMutex write_lock;

  std::mutex migrations_mutex;
  std::optional<EmbeddedMigrations> migrations;
  // Admits one migrating task; the others wait and then find `migrated` set.
  base::AsyncMutex migrate_permit;
  std::atomic<bool> migrated = false;
};

namespace {

// Each in-memory handle gets a database of its own in SQLite's memdb VFS, which (unlike
// ":memory:") all connections of the process can share by name.
std::string memory_location() {
  static std::atomic<std::uint64_t> counter = 0;
  return fmt::format("file:/vantorel-memory-{}-{:016x}?vfs=memdb", ++counter, base::random_u64());
}

constexpr std::string_view kLogTarget = "database";

void log_runtime_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    base::log::info(kLogTarget, "SQLite runtime: version={}, version_number={}, source_id={}",
                    sqlite3_libversion(), sqlite3_libversion_number(), sqlite3_sourceid());
  });
}

Result<std::unique_ptr<Connection>> open_pooled(const std::string& location, bool uri) {
  auto conn = Connection::open(location, {.uri = uri});
  if (!conn) {
    return std::unexpected(
        Error{Error::Kind::Pool,
              "Error occurred while creating a new object: Failed to establish connection: " +
                  conn.error().detail,
              conn.error().sqlite_code});
  }
  if (auto r = (*conn)->execute_batch("PRAGMA busy_timeout = 5000"); !r) {
    return std::unexpected(Error{Error::Kind::Pool,
                                 "`post_create` hook failed: " + r.error().detail,
                                 r.error().sqlite_code});
  }
  return conn;
}

// Runs one unit of work on `conn`. Called on the blocking pool; never throws.
Result<void> execute_work(Connection& conn, bool transaction,
                          const std::function<Result<void>(Connection&)>& work) noexcept {
  auto rollback = [&conn]() -> Result<void> {
    if (!conn.in_transaction()) return {};
    return conn.execute_batch("ROLLBACK");
  };
  try {
    if (transaction) {
      if (auto r = conn.execute_batch("BEGIN IMMEDIATE"); !r) return r;
    }
    auto result = work(conn);
    if (transaction) {
      if (result) {
        if (auto c = conn.execute_batch("COMMIT"); !c) {
          (void)rollback();
          return c;
        }
      } else if (auto rb = rollback(); !rb) {
        return rb;
      }
      return result;
    }
    // A plain run that leaves a transaction open would hand the next user of this connection a
    // half-done transaction (and keep other writers locked out): end it, and say so.
    if (conn.in_transaction()) {
      (void)rollback();
      if (result) {
        return std::unexpected(Error::query(
            "the work left a transaction open; it was rolled back and its changes are lost"));
      }
    }
    return result;
  } catch (...) {
    (void)rollback();
    return std::unexpected(Error{Error::Kind::PoolInteract, "Panic"});
  }
}

}  // namespace

Result<SqliteDatabase> SqliteDatabase::open(base::Runtime& runtime, std::string url,
                                            OpenOptions options) {
  log_runtime_once();
  auto state = std::make_shared<State>();
  state->runtime = &runtime;
  state->clock = options.clock ? std::move(options.clock) : base::SystemClock::instance();
  state->in_memory = base::text::ascii_lowercase(url).find(":memory:") != std::string::npos;
  state->url = std::move(url);
  bool uri = false;
  if (state->in_memory) {
    state->location = memory_location();
    uri = true;
  } else {
    std::string_view path = state->url;
    if (path.starts_with("sqlite://")) path.remove_prefix(9);
    state->location = std::string(path);

    auto conn = Connection::open(state->location);
    if (!conn) return std::unexpected(std::move(conn.error()));
    if (auto r = (*conn)->execute_batch("PRAGMA busy_timeout = 5000"); !r) {
      return std::unexpected(std::move(r.error()));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto choice = choose_journal_mode(**conn, sqlite3_libversion_number(), deadline);
    if (!choice) return std::unexpected(std::move(choice.error()));
  }
  state->pool = ConnectionPool::create(runtime, kMaxConnections, [location = state->location, uri] {
    return open_pooled(location, uri);
  });
  return SqliteDatabase(std::move(state));
}

SqliteDatabase& SqliteDatabase::with_migrations(EmbeddedMigrations migrations) {
  std::lock_guard lock(state_->migrations_mutex);
  state_->migrations = std::move(migrations);
  return *this;
}

asio::awaitable<Result<void>> SqliteDatabase::ensure_migrated_impl(std::shared_ptr<State> state) {
  std::optional<EmbeddedMigrations> attached;
  {
    std::lock_guard lock(state->migrations_mutex);
    attached = state->migrations;
  }
  if (!attached || state->migrated.load()) co_return Result<void>{};
  auto migrated = co_await migrate_once(std::move(state), std::move(*attached));
  co_return migrated;
}

asio::awaitable<Result<void>> SqliteDatabase::run_migration_impl(std::shared_ptr<State> state,
                                                                 EmbeddedMigrations migrations) {
  if (state->migrated.load()) co_return Result<void>{};
  auto migrated = co_await migrate_once(std::move(state), std::move(migrations));
  co_return migrated;
}

asio::awaitable<Result<std::vector<std::string>>> SqliteDatabase::apply_migration_impl(
    std::shared_ptr<State> state, EmbeddedMigrations migrations) {
  auto lease = co_await state->pool->acquire();
  if (!lease) co_return std::unexpected(std::move(lease.error()));
  Connection* conn = &**lease;
  const EmbeddedMigrations* set = &migrations;
  auto job = [conn, set]() noexcept -> Result<std::vector<std::string>> {
    try {
      return apply_pending_migrations(*conn, *set);
    } catch (...) {
      if (conn->in_transaction()) (void)conn->execute_batch("ROLLBACK");
      return std::unexpected(Error{Error::Kind::PoolInteract, "Panic"});
    }
  };
  auto applied = co_await base::run_blocking(*state->runtime, std::move(job));
  if (applied && !applied->empty()) {
    base::log::info(kLogTarget, "Applied migrations: {}", fmt::join(*applied, ", "));
  }
  co_return applied;
}

asio::awaitable<Result<void>> SqliteDatabase::migrate_once(std::shared_ptr<State> state,
                                                           EmbeddedMigrations migrations) {
  auto permit = co_await state->migrate_permit.lock();
  if (state->migrated.load()) co_return Result<void>{};
  auto applied = co_await apply_migration_impl(state, std::move(migrations));
  if (!applied) co_return std::unexpected(std::move(applied.error()));
  {
    std::lock_guard lock(state->migrations_mutex);
    state->migrations.reset();
  }
  state->migrated.store(true);
  co_return Result<void>{};
}

asio::awaitable<Result<void>> SqliteDatabase::attempt(std::shared_ptr<State> state,
                                                      bool transaction, Work& work) {
  if (auto m = co_await ensure_migrated_impl(state); !m) co_return m;
  // The write lock is taken before the connection, so a waiting writer holds no connection.
  std::optional<base::AsyncMutex::Guard> write_guard;
  if (transaction) {
    auto guard = co_await state->write_lock.lock();
    write_guard.emplace(std::move(guard));
  }
  auto lease = co_await state->pool->acquire();
  if (!lease) co_return std::unexpected(std::move(lease.error()));
  Connection* conn = &**lease;
  Work* body = &work;
  auto job = [conn, transaction, body]() noexcept {
    return execute_work(*conn, transaction, *body);
  };
  auto result = co_await base::run_blocking(*state->runtime, std::move(job));
  co_return result;
}

asio::awaitable<Result<void>> SqliteDatabase::run_work(std::shared_ptr<State> state,
                                                       bool transaction,
                                                       std::optional<RetryPolicy> policy,
                                                       Work& work) {
  auto delay = policy ? policy->first_delay : std::chrono::milliseconds(0);
  for (int attempt_number = 0;; ++attempt_number) {
    auto result = co_await attempt(state, transaction, work);
    if (result || !policy || attempt_number >= policy->max_retries ||
        !is_retryable(result.error())) {
      co_return result;
    }
    // No connection and no lock is held while waiting.
    co_await state->clock->sleep_for(delay);
    delay = next_delay(*policy, delay);
  }
}

asio::awaitable<Result<void>> SqliteDatabase::snapshot_to_impl(std::shared_ptr<State> state,
                                                               std::filesystem::path target) {
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
      co_return std::unexpected(
          Error{Error::Kind::Io, fmt::format("cannot create directory {}: {}",
                                             target.parent_path().string(), ec.message())});
    }
  }
  // The target is bound as a parameter, so no quoting of the path is needed or possible to get
  // wrong. Its bytes are passed as they are: a file name that is not UTF-8 names the same file.
  const std::string path = target.string();
  Work work = [&path](Connection& conn) -> Result<void> {
    auto r = conn.execute("VACUUM INTO ?1", {path});
    if (!r) return std::unexpected(std::move(r.error()));
    return {};
  };
  auto copied = co_await run_work(std::move(state), false, RetryPolicy{}, work);
  co_return copied;
}

const std::string& SqliteDatabase::url() const { return state_->url; }

bool SqliteDatabase::is_in_memory() const { return state_->in_memory; }

bool SqliteDatabase::is_migrated() const { return state_->migrated.load(); }

ConnectionPool::Status SqliteDatabase::pool_status() const { return state_->pool->status(); }

std::string SqliteDatabase::debug_string() const {
  return fmt::format("SqliteDatabase {{ url: {} }}", base::text::debug_quote(state_->url));
}

}  // namespace vantorel::foundation::database
