#include "components/foundation/database/sqlite_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "components/base/async/task.h"
#include "components/base/log/capture_sink.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::foundation::database {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// A clock whose sleeps return at once and are written down, so retry pauses are checked without
// waiting for them.
class RecordingClock final : public base::Clock {
 public:
  WallTime now() const override { return WallTime{}; }
  std::chrono::steady_clock::time_point steady_now() const override { return {}; }
  asio::awaitable<void> sleep_for(Duration d) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(d));
    co_return;
  }
  std::vector<std::chrono::milliseconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::milliseconds> sleeps_;
};

// Lets `count` pieces of work meet: each waits until all have arrived (or a generous safety
// timeout passes, so a broken pool fails the test instead of hanging it).
class Meeting {
 public:
  explicit Meeting(int count) : count_(count) {}
  bool arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == count_) cv_.notify_all();
    return cv_.wait_for(lock, 20s, [&] { return arrived_ >= count_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_;
  int arrived_ = 0;
};

// Counts how many pieces of work are inside at once.
struct Overlap {
  std::atomic<int> inside = 0;
  std::atomic<int> most = 0;
  void enter() {
    const int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --inside; }
};

// A write transaction that runs `sql` and then stays open until release() (or a generous safety
// timeout), so a test can look at the database while it is held.
class HeldTransaction {
 public:
  HeldTransaction(base::Runtime& runtime, const SqliteDatabase& db, std::string sql)
      : sql_(std::move(sql)),
        task_(base::spawn(runtime, db.run_transaction([this](Connection& c) -> Result<void> {
          if (auto r = c.execute(sql_); !r) return std::unexpected(r.error());
          writing_ = true;
          std::unique_lock lock(mutex_);
          cv_.wait_for(lock, 20s, [this] { return released_; });
          return {};
        }))) {
    while (!writing_) std::this_thread::yield();
  }
  HeldTransaction(const HeldTransaction&) = delete;
  HeldTransaction& operator=(const HeldTransaction&) = delete;
  // A test that stopped early still ends the transaction before its state goes.
  ~HeldTransaction() { (void)release(); }

  // Lets the transaction commit and returns its result.
  base::TaskHandle<Result<void>>::Result release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
    return task_.join();
  }

 private:
  std::string sql_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
  std::atomic<bool> writing_ = false;
  base::TaskHandle<Result<void>> task_;
};

const EmbeddedMigrations kItems{
    {.name = "2024-01-01-000000_create_items",
     .up = "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
           "CREATE TABLE migration_runs (n INTEGER);"
           "INSERT INTO migration_runs VALUES (1);"},
};

class SqliteDatabaseTest : public ::testing::Test {
 protected:
  template <class T>
  T wait(asio::awaitable<T> task) {
    return testing::wait_for(runtime_, std::move(task));
  }
  SqliteDatabase open(const std::string& url, OpenOptions options = {}) {
    auto db = SqliteDatabase::open(runtime_, url, std::move(options));
    EXPECT_TRUE(db) << db.error().to_string();
    return std::move(*db);
  }
  std::string path(const std::string& name = "test.db") const { return (dir_ / name).string(); }

  // A plain connection of the test's own, outside the handle under test.
  std::unique_ptr<Connection> raw(const std::string& file) {
    auto conn = Connection::open(file);
    EXPECT_TRUE(conn);
    return std::move(*conn);
  }

  template <class T>
  Result<T> scalar(const SqliteDatabase& db, std::string sql) {
    return wait(db.run([sql](Connection& c) { return c.query_scalar<T>(sql); }));
  }

  testing::TempDir dir_;
  base::Runtime runtime_{{.worker_threads = 4, .blocking_threads = 12, .name = "db-test"}};
};

TEST_F(SqliteDatabaseTest, PooledConnectionsUseWalABusyTimeoutAndForeignKeys) {
  auto db = open(path());
  EXPECT_EQ(*scalar<std::string>(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(*scalar<int>(db, "PRAGMA busy_timeout"), 5000);
  EXPECT_EQ(*scalar<int>(db, "PRAGMA foreign_keys"), 1);
  EXPECT_FALSE(db.is_in_memory());
  EXPECT_EQ(db.debug_string(), fmt::format("SqliteDatabase {{ url: \"{}\" }}", path()));
}

TEST_F(SqliteDatabaseTest, ASqliteSchemePrefixNamesTheSameFile) {
  auto plain = open(path());
  ASSERT_TRUE(wait(plain.run([](Connection& c) { return c.execute("CREATE TABLE t (x)"); })));
  auto prefixed = open("sqlite://" + path());
  EXPECT_EQ(*scalar<int>(prefixed, "SELECT count(*) FROM sqlite_schema WHERE name = 't'"), 1);
  EXPECT_EQ(prefixed.url(), "sqlite://" + path());
}

TEST_F(SqliteDatabaseTest, InMemoryDatabasesAreSharedByTheHandlesConnections) {
  for (const char* url : {":memory:", ":MEMORY:", "file::memory:?cache=shared"}) {
    auto db = open(url);
    EXPECT_TRUE(db.is_in_memory()) << url;
    ASSERT_TRUE(wait(db.run([](Connection& c) -> Result<void> {
      if (auto r = c.execute_batch("CREATE TABLE t (x); INSERT INTO t VALUES (42)"); !r) return r;
      return {};
    })));
    // Hold several connections at once so the reads below use different ones.
    Meeting meeting(4);
    std::vector<base::TaskHandle<Result<int>>> readers;
    for (int i = 0; i < 4; ++i) {
      readers.push_back(base::spawn(runtime_, db.run([&meeting](Connection& c) -> Result<int> {
        if (!meeting.arrive_and_wait()) return std::unexpected(Error::query("meeting timed out"));
        return c.query_scalar<int>("SELECT x FROM t");
      })));
    }
    for (auto& r : readers) {
      auto value = r.join();
      ASSERT_TRUE(value && *value) << url;
      EXPECT_EQ(**value, 42);
    }
    EXPECT_EQ(db.pool_status().size, 4u);
    // Another handle on ":memory:" is another database.
    auto other = open(url);
    EXPECT_FALSE(scalar<int>(other, "SELECT x FROM t"));
  }
}

TEST_F(SqliteDatabaseTest, MigrationsRunOnceForConcurrentFirstUsers) {
  auto db = open(path());
  base::log::ScopedLogCapture logs(base::log::Level::Info);
  db.with_migrations(kItems);
  EXPECT_FALSE(db.is_migrated());
  std::vector<base::TaskHandle<Result<std::int64_t>>> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.push_back(base::spawn(runtime_, db.run([i](Connection& c) {
      return c.execute("INSERT INTO items (name) VALUES (?1)", {fmt::format("item {}", i)});
    })));
  }
  for (auto& t : tasks) {
    auto r = t.join();
    ASSERT_TRUE(r && *r) << (r ? (*r).error().to_string() : r.error().to_string());
  }
  EXPECT_TRUE(db.is_migrated());
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM migration_runs"), 1);
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM items"), 8);
  EXPECT_EQ(*scalar<std::string>(db, "SELECT group_concat(version) FROM schema_migrations"),
            "20240101000000");
  int applied_lines = 0;
  const auto records = logs.records();
  for (const auto& r : records) {
    if (r.target == "database" && r.message.starts_with("Applied migrations")) {
      EXPECT_EQ(r.message, "Applied migrations: 20240101000000");
      ++applied_lines;
    }
  }
  EXPECT_EQ(applied_lines, 1);
}

TEST_F(SqliteDatabaseTest, SeveralHandlesMigratingOneFileApplyEachMigrationOnce) {
  std::vector<SqliteDatabase> handles;
  for (int i = 0; i < 6; ++i) handles.push_back(open(path()).with_migrations(kItems));
  std::vector<base::TaskHandle<Result<void>>> tasks;
  for (auto& h : handles) tasks.push_back(base::spawn(runtime_, h.ensure_migrated()));
  for (auto& t : tasks) {
    auto r = t.join();
    ASSERT_TRUE(r && *r) << (r ? (*r).error().to_string() : r.error().to_string());
  }
  EXPECT_EQ(*scalar<int>(handles[0], "SELECT count(*) FROM migration_runs"), 1);
}

TEST_F(SqliteDatabaseTest, AFailedMigrationIsTriedAgainByTheNextCall) {
  // Seed a duplicate so the unique index of the second migration cannot be built.
  {
    auto conn = raw(path());
    ASSERT_TRUE(conn->execute_batch(
        "CREATE TABLE tags (name TEXT); INSERT INTO tags VALUES ('a'), ('a');"));
  }
  const EmbeddedMigrations set{
      {.name = "2024-01-01-000000_create_notes", .up = "CREATE TABLE notes (x)"},
      {.name = "2024-01-02-000000_unique_tags",
       .up = "CREATE UNIQUE INDEX tags_name ON tags(name)"},
  };
  auto db = open(path());
  db.with_migrations(set);
  auto failed =
      wait(db.run([](Connection& c) { return c.execute("INSERT INTO notes VALUES (1)"); }));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(),
            "Migration: 2024-01-02-000000_unique_tags: UNIQUE constraint failed: tags.name");
  EXPECT_FALSE(db.is_migrated());
  EXPECT_EQ(*scalar<int>(open(path()), "SELECT count(*) FROM schema_migrations"), 1);

  raw(path())->execute("DELETE FROM tags WHERE rowid = (SELECT max(rowid) FROM tags)");
  ASSERT_TRUE(wait(db.ensure_migrated()));
  EXPECT_TRUE(db.is_migrated());
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM schema_migrations"), 2);
}

TEST_F(SqliteDatabaseTest, RunMigrationOnAMigratedHandleDoesNothing) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run_migration(kItems)));
  EXPECT_TRUE(db.is_migrated());
  const EmbeddedMigrations other{
      {.name = "2030-01-01-000000_never", .up = "CREATE TABLE never (x)"}};
  ASSERT_TRUE(wait(db.run_migration(other)));
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'never'"), 0);
}

TEST_F(SqliteDatabaseTest, ADatabaseFromANewerProgramOpensAndWorks) {
  {
    auto conn = raw(path());
    ASSERT_TRUE(conn->execute_batch(
        "CREATE TABLE schema_migrations (version VARCHAR(50) PRIMARY KEY NOT NULL, "
        "run_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP);"
        "INSERT INTO schema_migrations (version) VALUES ('20991231000000');"
        "CREATE TABLE future (x);"));
  }
  auto db = open(path());
  db.with_migrations(kItems);
  ASSERT_TRUE(wait(
      db.run([](Connection& c) { return c.execute("INSERT INTO items (name) VALUES ('a')"); })));
  EXPECT_EQ(*scalar<std::string>(db,
                                 "SELECT group_concat(version, ',') FROM "
                                 "(SELECT version FROM schema_migrations ORDER BY version)"),
            "20240101000000,20991231000000");
}

TEST_F(SqliteDatabaseTest, ReadersRunFourAtATimeAndNoMore) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) -> Result<void> {
    return c.execute_batch("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  })));
  // Four readers must be inside at the same time for any of them to finish.
  Meeting meeting(4);
  Overlap overlap;
  std::vector<base::TaskHandle<Result<int>>> readers;
  for (int i = 0; i < 12; ++i) {
    readers.push_back(base::spawn(runtime_, db.run([&, i](Connection& c) -> Result<int> {
      overlap.enter();
      if (i < 4 && !meeting.arrive_and_wait()) return std::unexpected(Error::query("no meeting"));
      auto v = c.query_scalar<int>("SELECT x FROM t");
      std::this_thread::sleep_for(2ms);
      overlap.leave();
      return v;
    })));
  }
  for (auto& r : readers) {
    auto v = r.join();
    ASSERT_TRUE(v && *v) << (v ? (*v).error().to_string() : v.error().to_string());
  }
  EXPECT_EQ(overlap.most.load(), 4);
  EXPECT_EQ(db.pool_status().size, 4u);
  EXPECT_EQ(db.pool_status().idle, 4u);
}

TEST_F(SqliteDatabaseTest, WriteTransactionsOfAHandleRunOneAtATime) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) -> Result<void> {
    return c.execute_batch("CREATE TABLE counter (n INTEGER); INSERT INTO counter VALUES (0)");
  })));
  Overlap overlap;
  std::vector<base::TaskHandle<Result<void>>> writers;
  for (int i = 0; i < 16; ++i) {
    writers.push_back(base::spawn(runtime_, db.run_transaction([&](Connection& c) -> Result<void> {
      overlap.enter();
      // Read, pause, write: lost updates would show if two of these overlapped.
      auto n = c.query_scalar<int>("SELECT n FROM counter");
      if (!n) return std::unexpected(n.error());
      std::this_thread::sleep_for(1ms);
      auto w = c.execute("UPDATE counter SET n = ?1", {*n + 1});
      overlap.leave();
      if (!w) return std::unexpected(w.error());
      return {};
    })));
  }
  for (auto& w : writers) {
    auto r = w.join();
    ASSERT_TRUE(r && *r) << (r ? (*r).error().to_string() : r.error().to_string());
  }
  EXPECT_EQ(overlap.most.load(), 1);
  EXPECT_EQ(*scalar<int>(db, "SELECT n FROM counter"), 16);
}

// Writers queue on the handle's write lock before they take a connection, so while one
// transaction is open the others wait without a connection and readers still find three. Writers
// that queued on the file instead would hold those connections in SQLite's busy wait until it
// gave up ("database is locked").
TEST_F(SqliteDatabaseTest, WaitingWritersHoldNoConnection) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) -> Result<void> {
    return c.execute_batch("CREATE TABLE counter (n INTEGER); INSERT INTO counter VALUES (0)");
  })));
  HeldTransaction holder(runtime_, db, "UPDATE counter SET n = n + 1");

  std::vector<base::TaskHandle<Result<void>>> writers;
  for (int i = 0; i < 3; ++i) {
    writers.push_back(base::spawn(runtime_, db.run_transaction([](Connection& c) -> Result<void> {
      if (auto r = c.execute("UPDATE counter SET n = n + 1"); !r) {
        return std::unexpected(r.error());
      }
      return {};
    })));
  }
  // Let the writers get as far as they can before the readers arrive.
  for (int i = 0; i < 20 && db.pool_status().size < 4; ++i) std::this_thread::sleep_for(10ms);

  // Three readers must hold a connection each at the same time to finish.
  Meeting meeting(3);
  std::vector<base::TaskHandle<Result<int>>> readers;
  for (int i = 0; i < 3; ++i) {
    readers.push_back(base::spawn(runtime_, db.run([&meeting](Connection& c) -> Result<int> {
      if (!meeting.arrive_and_wait()) return std::unexpected(Error::query("no meeting"));
      return c.query_scalar<int>("SELECT n FROM counter");
    })));
  }
  for (auto& r : readers) {
    auto v = r.join();
    ASSERT_TRUE(v && *v) << (v ? (*v).error().to_string() : v.error().to_string());
    EXPECT_EQ(**v, 0);  // the open transaction is not visible yet
  }
  auto held = holder.release();
  ASSERT_TRUE(held && *held);
  for (auto& w : writers) {
    auto r = w.join();
    ASSERT_TRUE(r && *r) << (r ? (*r).error().to_string() : r.error().to_string());
  }
  EXPECT_EQ(*scalar<int>(db, "SELECT n FROM counter"), 4);
}

TEST_F(SqliteDatabaseTest, PlainRunsProceedBesideATransaction) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) -> Result<void> {
    return c.execute_batch("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
  })));
  HeldTransaction writer(runtime_, db, "INSERT INTO t VALUES (2)");
  // WAL readers see the last committed state while the writer holds its transaction.
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM t"), 1);
  auto written = writer.release();
  ASSERT_TRUE(written && *written);
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM t"), 2);
}

TEST_F(SqliteDatabaseTest, AFailedTransactionIsRolledBack) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) { return c.execute_batch("CREATE TABLE t (x)"); })));
  auto r = wait(db.run_transaction([](Connection& c) -> Result<void> {
    if (auto w = c.execute("INSERT INTO t VALUES (1)"); !w) return std::unexpected(w.error());
    return std::unexpected(Error::query("refused by the caller"));
  }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Query: refused by the caller");
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM t"), 0);
}

TEST_F(SqliteDatabaseTest, AThrowingOperationIsAPanicAndLeavesTheConnectionClean) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) { return c.execute_batch("CREATE TABLE t (x)"); })));
  auto r = wait(db.run_transaction([](Connection& c) -> Result<void> {
    (void)c.execute("INSERT INTO t VALUES (1)");
    throw std::runtime_error("bug");
  }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "PoolInteract: Panic");
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM t"), 0);
  // Every pooled connection is usable for a new transaction.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(wait(
        db.run_transaction([](Connection& c) { return c.execute("INSERT INTO t VALUES (2)"); })));
  }
}

TEST_F(SqliteDatabaseTest, WorkThatLeavesATransactionOpenFailsAndIsRolledBack) {
  auto db = open(path());
  ASSERT_TRUE(wait(db.run([](Connection& c) { return c.execute_batch("CREATE TABLE t (x)"); })));
  auto r = wait(db.run([](Connection& c) -> Result<void> {
    return c.execute_batch("BEGIN; INSERT INTO t VALUES (1)");
  }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "Query: the work left a transaction open; it was rolled back and its changes are lost");
  EXPECT_EQ(*scalar<int>(db, "SELECT count(*) FROM t"), 0);
  ASSERT_TRUE(wait(
      db.run_transaction([](Connection& c) { return c.execute("INSERT INTO t VALUES (2)"); })));
}

TEST_F(SqliteDatabaseTest, BusyFailuresAreRetriedWithGrowingPauses) {
  auto clock = std::make_shared<RecordingClock>();
  auto db = open(path(), {.clock = clock});
  std::atomic<int> attempts = 0;
  auto r = wait(db.run_with_retry(RetryPolicy{}, [&](Connection&) -> Result<int> {
    ++attempts;
    return std::unexpected(Error::query("database is locked", SQLITE_BUSY));
  }));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Query: database is locked");
  EXPECT_EQ(attempts.load(), 3);
  EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::milliseconds>{50ms, 100ms}));
}

TEST_F(SqliteDatabaseTest, OtherFailuresAreNotRetried) {
  auto clock = std::make_shared<RecordingClock>();
  auto db = open(path(), {.clock = clock});
  ASSERT_TRUE(wait(db.run([](Connection& c) {
    return c.execute_batch("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1)");
  })));
  std::atomic<int> attempts = 0;
  auto r = wait(db.run_transaction_retry([&](Connection& c) {
    ++attempts;
    return c.execute("INSERT INTO t VALUES (1)");
  }));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_constraint_violation());
  EXPECT_EQ(attempts.load(), 1);
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(SqliteDatabaseTest, ARealBusySnapshotConflictSucceedsOnTheRetry) {
  auto clock = std::make_shared<RecordingClock>();
  auto db = open(path(), {.clock = clock});
  ASSERT_TRUE(wait(db.run([](Connection& c) {
    return c.execute_batch("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (0)");
  })));
  std::atomic<int> attempts = 0;
  const std::string file = path();
  // A read transaction that another connection overtakes cannot be upgraded to a write: SQLite
  // answers SQLITE_BUSY_SNAPSHOT ("database is locked") at once, without waiting.
  auto r = wait(db.run_retry([&](Connection& c) -> Result<int> {
    const int attempt = ++attempts;
    if (auto b = c.execute_batch("BEGIN DEFERRED"); !b) return std::unexpected(b.error());
    auto seen = c.query_scalar<int>("SELECT max(x) FROM t");
    if (!seen) return std::unexpected(seen.error());
    if (attempt == 1) {
      auto other = Connection::open(file);
      if (!other) return std::unexpected(other.error());
      if (auto w = (*other)->execute("INSERT INTO t VALUES (100)"); !w)
        return std::unexpected(w.error());
    }
    auto w = c.execute("INSERT INTO t VALUES (?1)", {*seen + 1});
    if (!w) {
      (void)c.execute_batch("ROLLBACK");
      return std::unexpected(w.error());
    }
    if (auto e = c.execute_batch("COMMIT"); !e) return std::unexpected(e.error());
    return *seen + 1;
  }));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, 101);
  EXPECT_EQ(attempts.load(), 2);
  EXPECT_EQ(clock->sleeps(), (std::vector<std::chrono::milliseconds>{50ms}));
}

TEST_F(SqliteDatabaseTest, SnapshotWritesAConsistentCopyIntoNewDirectories) {
  auto db = open(path());
  db.with_migrations(kItems);
  ASSERT_TRUE(wait(db.run_transaction([](Connection& c) -> Result<void> {
    for (int i = 0; i < 100; ++i) {
      if (auto r = c.execute("INSERT INTO items (name) VALUES (?1)", {fmt::format("n{}", i)}); !r) {
        return std::unexpected(r.error());
      }
    }
    return {};
  })));
  const auto target = dir_.path() / "it's here" / "deeper" / "copy.db";
  auto r = wait(db.snapshot_to(target));
  ASSERT_TRUE(r) << r.error().to_string();
  auto copy = Connection::open(target.string(), {.read_only = true});
  ASSERT_TRUE(copy);
  EXPECT_EQ(*(*copy)->query_scalar<int>("SELECT count(*) FROM items"), 100);
  EXPECT_EQ(*(*copy)->query_scalar<std::string>("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(*applied_migration_versions(**copy), (std::vector<std::string>{"20240101000000"}));

  // An existing copy is not overwritten.
  auto again = wait(db.snapshot_to(target));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, Error::Kind::Query);
  EXPECT_EQ(again.error().to_string(), "Query: output file already exists");
}

TEST_F(SqliteDatabaseTest, SnapshotReportsADirectoryThatCannotBeMade) {
  auto db = open(path());
  { std::ofstream(dir_.path() / "plainfile") << "x"; }
  auto r = wait(db.snapshot_to(dir_.path() / "plainfile" / "sub" / "copy.db"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::Io);
}

TEST_F(SqliteDatabaseTest, AFileThatIsNotADatabaseFailsToOpenClearly) {
  {
    std::ofstream out(path(), std::ios::binary);
    out << std::string(4096, 'x');
  }
  auto db = SqliteDatabase::open(runtime_, path());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().to_string(), "Query: file is not a database");
  EXPECT_TRUE(db.error().is_corrupt());
}

TEST_F(SqliteDatabaseTest, ADatabaseWithADamagedHeaderFailsToOpenClearly) {
  {
    auto conn = raw(path());
    ASSERT_TRUE(conn->execute_batch("CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
  }
  {
    // Bytes 16-17 hold the page size; 3 is not a power of two.
    std::fstream f(path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(16);
    f.put('\0');
    f.put('\3');
  }
  auto db = SqliteDatabase::open(runtime_, path());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().to_string(), "Query: file is not a database");
}

TEST_F(SqliteDatabaseTest, ATruncatedDatabaseGivesACorruptionErrorOnRead) {
  {
    auto conn = raw(path());
    ASSERT_TRUE(conn->execute_batch("CREATE TABLE t (x TEXT)"));
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(conn->execute("INSERT INTO t VALUES (?1)", {std::string(2000, 'a' + i % 26)}));
    }
  }
  std::filesystem::resize_file(path(), std::filesystem::file_size(path()) / 2);
  // Whether opening already trips over the damage or only the read does, the caller gets the
  // same clear corruption error.
  auto db = SqliteDatabase::open(runtime_, path());
  auto error = db ? scalar<std::int64_t>(*db, "SELECT sum(length(x)) FROM t").error() : db.error();
  EXPECT_TRUE(error.is_corrupt()) << error.to_string();
  EXPECT_EQ(error.to_string(), "Query: database disk image is malformed");
}

}  // namespace
}  // namespace vantorel::foundation::database
