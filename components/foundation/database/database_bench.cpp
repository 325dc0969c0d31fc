// The cost of the database handle itself: opening a file with its journal-mode step and applying
// a store's migrations; single calls through the handle (p50_us, p95_us) beside the same read on a
// raw prepared SQLite statement; and reads through the pool with one to four concurrent readers.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "bench/latency.h"
#include "components/base/async/task.h"
#include "components/base/crypto/random.h"
#include "components/foundation/database/sqlite_database.h"
#include "components/foundation/device/device_record.h"

namespace {

using namespace vantorel;
namespace asio = boost::asio;
using bench::Latencies;
using foundation::database::Connection;
using foundation::database::Result;
using foundation::database::Row;
using foundation::database::SqliteDatabase;

constexpr int kRows = 10'000;
constexpr const char* kReadSql = "SELECT name FROM items WHERE id = ?1";

std::filesystem::path scratch_path() {
  return std::filesystem::temp_directory_path() /
         fmt::format("vantorel_bench_db_{:016x}.db", base::random_u64());
}

void remove_database(const std::filesystem::path& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

// The runtime as the program sizes it.
base::Runtime& runtime() {
  static base::Runtime rt({.name = "bench"});
  return rt;
}

int key(int seed, int i) { return (seed * 7919 + i * 104729) % kRows; }

// A database file of kRows small rows, removed at the end of the benchmark.
class Items {
 public:
  Items() : path_(scratch_path()) {
    auto db = SqliteDatabase::open(runtime(), path_.string());
    if (!db) throw std::runtime_error(db.error().to_string());
    db_.emplace(std::move(*db));
    auto fill = [](Connection& c) -> Result<void> {
      if (auto r = c.execute_batch("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)"); !r) {
        return r;
      }
      for (int i = 0; i < kRows; ++i) {
        if (auto r = c.execute("INSERT INTO items (id, name) VALUES (?1, ?2)",
                               {i, fmt::format("item {}", i)});
            !r) {
          return std::unexpected(r.error());
        }
      }
      return {};
    };
    auto filled = base::spawn_and_wait(runtime(), db_->run_transaction(std::move(fill)));
    if (!filled || !*filled) throw std::runtime_error("cannot fill the benchmark database");
  }
  ~Items() {
    db_.reset();
    remove_database(path_);
  }
  const SqliteDatabase& db() const { return *db_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<SqliteDatabase> db_;
};

// The point read prepared on a raw SQLite connection of its own to the file at `path`.
class RawRead {
 public:
  explicit RawRead(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kReadSql, -1, &stmt_, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
    }
  }
  RawRead(const RawRead&) = delete;
  RawRead& operator=(const RawRead&) = delete;
  ~RawRead() {
    sqlite3_finalize(stmt_);
    sqlite3_close_v2(db_);
  }
  const std::string& error() const { return error_; }

  // The length of the name of item `id`; 0 when there is none.
  std::size_t operator()(int id) {
    std::size_t length = 0;
    sqlite3_bind_int(stmt_, 1, id);
    if (sqlite3_step(stmt_) == SQLITE_ROW) {
      length = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 0))).size();
    }
    sqlite3_reset(stmt_);
    return length;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

// One point read, as the handle's work.
auto read_item(int id) {
  return [id](Connection& c) {
    return c.query_optional(kReadSql, {id}, [](const Row& row) { return row.get<std::string>(0); });
  };
}

void BM_OpenAndMigrate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto path = scratch_path();
    state.ResumeTiming();
    auto db = SqliteDatabase::open(runtime(), path.string());
    if (!db) state.SkipWithError(db.error().to_string().c_str());
    db->with_migrations(foundation::device::device_migrations());
    auto migrated = base::spawn_and_wait(runtime(), db->ensure_migrated());
    if (!migrated || !*migrated) state.SkipWithError("migration failed");
    state.PauseTiming();
    remove_database(path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndMigrate)->Unit(benchmark::kMillisecond);

// The floor: the same point read on a prepared statement of a raw SQLite connection, on the
// calling thread.
void BM_RawPreparedRead(benchmark::State& state) {
  Items items;
  RawRead read(items.path());
  if (!read.error().empty()) {
    state.SkipWithError(read.error().c_str());
    return;
  }
  Latencies latencies;
  int i = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Latencies::Clock::now();
    bytes += read(key(0, i++));
    latencies.add(Latencies::Clock::now() - start);
  }
  benchmark::DoNotOptimize(bytes);
  latencies.report(state);
}
BENCHMARK(BM_RawPreparedRead);

// The same reads by `threads` threads, each on a raw connection of its own: how far SQLite itself
// lets concurrent readers of one file scale (items/s, all threads together).
void BM_RawReads(benchmark::State& state) {
  static Items items;  // one file for all threads
  constexpr int kReads = 1000;
  RawRead read(items.path());
  if (!read.error().empty()) {
    state.SkipWithError(read.error().c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) bytes += read(key(state.thread_index(), i));
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_RawReads)->Threads(1)->Threads(4)->UseRealTime();

// Single calls awaited one after another by one task on the runtime: `transaction` picks
// run_transaction of an empty piece of work instead of run of a point read.
asio::awaitable<Latencies> await_calls(SqliteDatabase db, bool transaction, int calls) {
  Latencies latencies;
  for (int i = 0; i < calls; ++i) {
    const auto start = Latencies::Clock::now();
    bool ok;
    if (transaction) {
      auto nothing = [](Connection&) -> Result<void> { return {}; };
      ok = (co_await db.run_transaction(std::move(nothing))).has_value();
    } else {
      ok = (co_await db.run(read_item(key(1, i)))).has_value();
    }
    if (!ok) throw std::runtime_error("database call failed");
    latencies.add(Latencies::Clock::now() - start);
  }
  co_return latencies;
}

void awaited_calls(benchmark::State& state, bool transaction) {
  constexpr int kCallsPerIteration = 1000;
  Items items;
  Latencies all;
  for (auto _ : state) {
    auto done = base::spawn(runtime(), await_calls(items.db(), transaction, kCallsPerIteration))
                    .join();
    if (!done) {
      state.SkipWithError(done.error().to_string().c_str());
      return;
    }
    all.add_all(*done);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
  all.report(state);
}

// `co_await db.run(point read)` inside a task.
void BM_WrapperRead(benchmark::State& state) { awaited_calls(state, false); }
BENCHMARK(BM_WrapperRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// `co_await db.run_transaction(nothing)` inside a task: write lock, BEGIN IMMEDIATE, COMMIT.
void BM_WrapperEmptyTransaction(benchmark::State& state) { awaited_calls(state, true); }
BENCHMARK(BM_WrapperEmptyTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

// A synchronous facade's call: spawn_and_wait of one point read, from a thread of its own.
void BM_FacadeRead(benchmark::State& state) {
  Items items;
  Latencies latencies;
  int i = 0;
  for (auto _ : state) {
    const auto start = Latencies::Clock::now();
    auto name = base::spawn_and_wait(runtime(), items.db().run(read_item(key(2, i++))));
    if (!name || !*name) {
      state.SkipWithError("facade call failed");
      return;
    }
    latencies.add(Latencies::Clock::now() - start);
  }
  latencies.report(state);
}
BENCHMARK(BM_FacadeRead)->UseRealTime();

// Each iteration: `readers` tasks each read 1,000 rows by primary key, one pooled run per read.
void BM_PooledReads(benchmark::State& state) {
  const int readers = static_cast<int>(state.range(0));
  constexpr int kReadsPerReader = 1000;
  Items items;
  for (auto _ : state) {
    std::vector<base::TaskHandle<int>> tasks;
    for (int r = 0; r < readers; ++r) {
      tasks.push_back(
          base::spawn(runtime(), [](SqliteDatabase db, int seed) -> boost::asio::awaitable<int> {
            int found = 0;
            for (int i = 0; i < kReadsPerReader; ++i) {
              auto name = co_await db.run(read_item(key(seed, i)));
              if (name && *name) ++found;
            }
            co_return found;
          }(items.db(), r)));
    }
    for (auto& t : tasks) benchmark::DoNotOptimize(t.join());
  }
  state.SetItemsProcessed(state.iterations() * readers * kReadsPerReader);
}
BENCHMARK(BM_PooledReads)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
