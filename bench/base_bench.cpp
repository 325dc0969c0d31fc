// Throughput of the primitives everything else leans on: BLAKE3 over 1 MiB, and SQLite inserts
// of small rows in one transaction versus one WAL transaction per row.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "components/base/crypto/hash_blake3.h"
#include "components/base/crypto/random.h"

namespace {

using namespace vantorel::base;

void BM_Blake3_1MiB(benchmark::State& state) {
  Bytes data = random_bytes(1 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(blake3(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Blake3_1MiB);

struct BenchDb {
  std::filesystem::path path;
  sqlite3* db = nullptr;

  BenchDb() {
    path = std::filesystem::temp_directory_path() / ("vantorel_bench_" + std::to_string(random_u64()) + ".db");
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, size INTEGER)",
                 nullptr, nullptr, nullptr);
  }
  ~BenchDb() {
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  }
};

void insert_rows(sqlite3* db, int rows, bool one_transaction) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t(name, size) VALUES (?1, ?2)", -1, &stmt, nullptr);
  if (one_transaction) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int i = 0; i < rows; ++i) {
    sqlite3_bind_text(stmt, 1, "clip", 4, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, i);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  if (one_transaction) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(stmt);
}

void BM_SqliteInsert10kOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchDb db;
    state.ResumeTiming();
    insert_rows(db.db, 10'000, true);
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_SqliteInsert10kOneTransaction)->Unit(benchmark::kMillisecond);

void BM_SqliteInsert10kWalTransactions(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchDb db;
    state.ResumeTiming();
    insert_rows(db.db, 10'000, false);
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_SqliteInsert10kWalTransactions)->Unit(benchmark::kMillisecond);

}  // namespace
