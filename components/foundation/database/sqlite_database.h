#pragma once

// SqliteDatabase: the one handle through which a store opens and uses its SQLite database. Every
// database gets the same treatment:
// - a pool of at most 4 connections, each waiting up to 5 s on a locked file (busy timeout);
// - write-ahead journaling (unless the SQLite in use has the WAL-reset defect);
// - the store's embedded migrations, applied once, before the first statement;
// - one write transaction of the handle at a time;
// - the retrying forms repeat work that failed because the file was busy or locked;
// - consistent copies of the whole database by VACUUM INTO.
//
// Copies of a handle share one database (pool, write lock, migration state); the pool's
// connections close when the last copy goes away. Thread-safe: any number of tasks may use a
// handle at once. The runtime given to open() must outlive every copy.
//
// Work on a connection is a callable `Result<T>(Connection&)`. It runs on the runtime's blocking
// pool, never on a runtime worker, and has its connection to itself until it returns. An
// exception escaping it is caught and reported as PoolInteract "Panic". The retrying forms run it
// again from the start, so it must be repeatable. A lambda that captures by value is named before
// it is handed over inside a co_await (g++ 12 destroys closures of a co_await expression twice).
// Each call hands its work to the blocking pool and back, which costs several times a point read:
// put the statements of one piece of work in one call, and writes that belong together in one
// run_transaction (docs/patterns.md, "What a database call costs").
//
//   auto db = SqliteDatabase::open(runtime, path);
//   db->with_migrations(kDeviceMigrations);
//   auto names = co_await db->run([](Connection& c) {
//     return c.query_all("SELECT name FROM devices WHERE os = ?1", {"linux"},
//                        [](const Row& r) { return r.get<std::string>(0); });
//   });

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "components/base/async/clock.h"
#include "components/base/async/runtime.h"
#include "components/foundation/database/connection.h"
#include "components/foundation/database/migrations.h"
#include "components/foundation/database/pool.h"
#include "components/foundation/database/retry.h"

namespace vantorel::foundation::database {

namespace detail {

template <class R>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<std::expected<T, Error>> : std::true_type {};

template <class Fn>
using WorkResult = std::invoke_result_t<Fn&, Connection&>;

}  // namespace detail

struct OpenOptions {
  // The clock the retrying forms wait on; the system clock when null.
  std::shared_ptr<base::Clock> clock;
};

class SqliteDatabase {
 public:
  static constexpr std::size_t kMaxConnections = 4;
  static constexpr int kBusyTimeoutMillis = 5000;

  // Opens the database at `url`: a file path (a leading "sqlite://" is allowed), or an in-memory
  // database when the text, ASCII-lower-cased, contains ":memory:". For a file, one connection of
  // its own sets the busy timeout and the journal mode (blocking the caller, up to about 5 s when
  // the file stays busy) and is closed again; pooled connections open on demand. An in-memory
  // database is shared by the handle's connections and lives as long as the handle.
  // Errors: Connection (the file cannot be opened), Query (a pragma failed, e.g. "file is not a
  // database" for a damaged file), SqliteConfiguration (the journal mode is still refused at the
  // deadline). Applies no migrations.
  static Result<SqliteDatabase> open(base::Runtime& runtime, std::string url,
                                     OpenOptions options = {});

  // Attaches `migrations` (replacing any set attached before) for ensure_migrated; runs nothing.
  SqliteDatabase& with_migrations(EmbeddedMigrations migrations);

  // Applies the attached set once per handle: concurrent callers wait for the one that runs;
  // after a success later calls return at once; a failure leaves the set attached and the next
  // call tries again. Without an attached set it returns at once. Errors: Migration, Pool,
  // PoolInteract.
  boost::asio::awaitable<Result<void>> ensure_migrated() const {
    return ensure_migrated_impl(state_);
  }
  // Applies `migrations` like ensure_migrated, unless the handle is already migrated (then the
  // given set is not looked at). On success the attached set is dropped too.
  boost::asio::awaitable<Result<void>> run_migration(EmbeddedMigrations migrations) const {
    return run_migration_impl(state_, std::move(migrations));
  }
  // Applies the pending migrations of `migrations` now, on one pooled connection, whatever the
  // handle's state; returns the versions applied. Errors: Migration, Pool, PoolInteract.
  boost::asio::awaitable<Result<std::vector<std::string>>> apply_migration(
      EmbeddedMigrations migrations) const {
    return apply_migration_impl(state_, std::move(migrations));
  }

  // Runs `work` with a pooled connection, after ensure_migrated, without a transaction. Returns
  // the work's result, or the error of migrating (as above), of the pool (Pool) or of the work
  // itself. Work that leaves a transaction open has it rolled back and fails with Query.
  template <class Fn>
  boost::asio::awaitable<detail::WorkResult<Fn>> run(Fn work) const {
    return run_impl<Fn>(state_, false, std::nullopt, std::move(work));
  }
  // run() under `policy`: a busy or locked failure (is_retryable) is tried again after a pause,
  // holding no connection meanwhile.
  template <class Fn>
  boost::asio::awaitable<detail::WorkResult<Fn>> run_with_retry(RetryPolicy policy, Fn work) const {
    return run_impl<Fn>(state_, false, policy, std::move(work));
  }
  // run() under the default retry policy (3 attempts, 50 ms and 100 ms apart).
  template <class Fn>
  boost::asio::awaitable<detail::WorkResult<Fn>> run_retry(Fn work) const {
    return run_impl<Fn>(state_, false, RetryPolicy{}, std::move(work));
  }

  // Like run(), inside one immediate transaction ("BEGIN IMMEDIATE") under the handle's write
  // lock: committed when the work succeeds, rolled back when it fails. The lock is held from
  // before the connection is taken until the transaction has ended; plain runs do not take it.
  // A failing COMMIT fails the call; a failing ROLLBACK replaces the work's error.
  template <class Fn>
  boost::asio::awaitable<detail::WorkResult<Fn>> run_transaction(Fn work) const {
    return run_impl<Fn>(state_, true, std::nullopt, std::move(work));
  }
  template <class Fn>
  boost::asio::awaitable<detail::WorkResult<Fn>> run_transaction_with_retry(RetryPolicy policy,
                                                                            Fn work) const {
    return run_impl<Fn>(state_, true, policy, std::move(work));
  }
  template <class Fn>
  boost::asio::awaitable<detail::WorkResult<Fn>> run_transaction_retry(Fn work) const {
    return run_impl<Fn>(state_, true, RetryPolicy{}, std::move(work));
  }

  // Writes a consistent copy of the whole database to `target` with VACUUM INTO (after
  // migrations, on a pooled connection, under the default retry policy), creating missing parent
  // directories first. An existing file at `target` is not removed: SQLite refuses to overwrite
  // a non-empty one. Errors: Io (the directory cannot be created), Query (VACUUM INTO failed).
  boost::asio::awaitable<Result<void>> snapshot_to(std::filesystem::path target) const {
    return snapshot_to_impl(state_, std::move(target));
  }

  // The location exactly as given to open().
  const std::string& url() const;
  bool is_in_memory() const;
  // True once a migration set has been applied through this handle.
  bool is_migrated() const;
  ConnectionPool::Status pool_status() const;
  // "SqliteDatabase { url: ... }": the location only.
  std::string debug_string() const;

 private:
  struct State;
  using Work = std::function<Result<void>(Connection&)>;

  explicit SqliteDatabase(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // The asynchronous operations take the shared state as a parameter, so a task keeps the
  // database alive even when the handle it was started from is gone.
  static boost::asio::awaitable<Result<void>> ensure_migrated_impl(std::shared_ptr<State> state);
  static boost::asio::awaitable<Result<void>> run_migration_impl(std::shared_ptr<State> state,
                                                                 EmbeddedMigrations migrations);
  static boost::asio::awaitable<Result<std::vector<std::string>>> apply_migration_impl(
      std::shared_ptr<State> state, EmbeddedMigrations migrations);
  static boost::asio::awaitable<Result<void>> migrate_once(std::shared_ptr<State> state,
                                                           EmbeddedMigrations migrations);
  static boost::asio::awaitable<Result<void>> snapshot_to_impl(std::shared_ptr<State> state,
                                                               std::filesystem::path target);

  static boost::asio::awaitable<Result<void>> attempt(std::shared_ptr<State> state,
                                                      bool transaction, Work& work);
  static boost::asio::awaitable<Result<void>> run_work(std::shared_ptr<State> state,
                                                       bool transaction,
                                                       std::optional<RetryPolicy> policy,
                                                       Work& work);

  template <class Fn>
  static boost::asio::awaitable<detail::WorkResult<Fn>> run_impl(std::shared_ptr<State> state,
                                                                 bool transaction,
                                                                 std::optional<RetryPolicy> policy,
                                                                 Fn fn) {
    using R = detail::WorkResult<Fn>;
    static_assert(detail::IsResult<R>::value, "database work must return Result<T>");
    std::optional<R> out;
    Work work = [&fn, &out](Connection& conn) -> Result<void> {
      out.emplace(fn(conn));
      if (!*out) return std::unexpected(out->error());
      return {};
    };
    auto status = co_await run_work(std::move(state), transaction, policy, work);
    if (!status) co_return std::unexpected(std::move(status.error()));
    co_return std::move(*out);
  }

  std::shared_ptr<State> state_;
};

}  // namespace vantorel::foundation::database
