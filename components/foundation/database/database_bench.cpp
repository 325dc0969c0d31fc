// The cost of the database handle itself: opening a file with its journal-mode step and applying
// a store's migrations, and reads through the pool with one to four concurrent readers.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "components/base/async/task.h"
#include "components/base/crypto/random.h"
#include "components/foundation/database/sqlite_database.h"
#include "components/foundation/device/device_record.h"

namespace {

using namespace vantorel;
using foundation::database::Connection;
using foundation::database::Result;
using foundation::database::Row;
using foundation::database::SqliteDatabase;

std::filesystem::path scratch_path() {
  return std::filesystem::temp_directory_path() /
         fmt::format("vantorel_bench_db_{:016x}.db", base::random_u64());
}

void remove_database(const std::filesystem::path& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
}

base::Runtime& runtime() {
  static base::Runtime rt({.worker_threads = 4, .blocking_threads = 8, .name = "bench"});
  return rt;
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
    if (!migrated) state.SkipWithError(migrated.error().to_string().c_str());
    state.PauseTiming();
    remove_database(path);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndMigrate)->Unit(benchmark::kMillisecond);

// Each iteration: `readers` tasks each read 1,000 rows by primary key, one pooled run per read.
void BM_PooledReads(benchmark::State& state) {
  const int readers = static_cast<int>(state.range(0));
  constexpr int kReadsPerReader = 1000;
  constexpr int kRows = 10'000;
  const auto path = scratch_path();
  auto db = SqliteDatabase::open(runtime(), path.string());
  if (!db) {
    state.SkipWithError(db.error().to_string().c_str());
    return;
  }
  auto filled =
      base::spawn_and_wait(runtime(), db->run_transaction([](Connection& c) -> Result<void> {
        if (auto r = c.execute_batch("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)");
            !r) {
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
      }));
  if (!filled) state.SkipWithError(filled.error().to_string().c_str());

  for (auto _ : state) {
    std::vector<base::TaskHandle<int>> tasks;
    for (int r = 0; r < readers; ++r) {
      tasks.push_back(
          base::spawn(runtime(), [](SqliteDatabase db, int seed) -> boost::asio::awaitable<int> {
            int found = 0;
            for (int i = 0; i < kReadsPerReader; ++i) {
              const int id = (seed * 7919 + i * 104729) % kRows;
              auto read = [id](Connection& c) {
                return c.query_optional("SELECT name FROM items WHERE id = ?1", {id},
                                        [](const Row& row) { return row.get<std::string>(0); });
              };
              auto name = co_await db.run(std::move(read));
              if (name && *name) ++found;
            }
            co_return found;
          }(*db, r)));
    }
    for (auto& t : tasks) benchmark::DoNotOptimize(t.join());
  }
  state.SetItemsProcessed(state.iterations() * readers * kReadsPerReader);
  remove_database(path);
}
BENCHMARK(BM_PooledReads)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
