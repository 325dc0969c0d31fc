// Throughput of clip writes and latency of the hot timeline reads of clips.db, on real files.
//
// Latency benchmarks report the median and the 95th percentile of single calls (p50_us, p95_us)
// beside Google Benchmark's mean.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "components/base/async/runtime.h"
#include "components/base/async/task.h"
#include "components/base/crypto/random.h"
#include "components/foundation/database/connection.h"
#include "components/kit/db/clip_database.h"
#include "components/kit/db/history_index_ops.h"

namespace vantorel::kit::db {
namespace {

namespace asio = boost::asio;
namespace database = foundation::database;
using Clock = std::chrono::steady_clock;

base::Runtime& runtime() {
  static base::Runtime rt({.worker_threads = 4, .blocking_threads = 8, .name = "clipdb-bench"});
  return rt;
}

// A fresh directory for the process's benchmark files, removed at exit.
const std::filesystem::path& bench_dir() {
  static const struct Dir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 fmt::format("vantorel-clipdb-bench-{:016x}", base::random_u64());
    Dir() { std::filesystem::create_directories(path); }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

// The value of a call run to its end; a task that panics stops the benchmark program.
template <class T>
T run(boost::asio::awaitable<T> task) {
  auto result = base::spawn_and_wait(runtime(), std::move(task));
  if (!result) throw std::runtime_error(result.error().to_string());
  return std::move(*result);
}

ClipDatabase open_fresh(const std::string& name) {
  const auto file = bench_dir() / name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  auto db = ClipDatabase::open(runtime(), file);
  if (!db) throw std::runtime_error(db.error().to_string());
  auto migrated = run(db->run_migration());
  if (!migrated) throw std::runtime_error(migrated.error().to_string());
  return std::move(*db);
}

BundleUpsert clip(std::int64_t i) {
  const std::string id = fmt::format("{:064x}", i);
  return BundleUpsert{
      .clip = ClipRecord{.id = id,
                         .change_time = 1'700'000'000'000 + i,
                         .change_count = i,
                         .item_ids = fmt::format("e{:x},f{:x}", i, i)},
      .write_time = 1'700'000'000'000 + i,
      .app = clip::ClipApp{clip::ClipMacOSApp::create(fmt::format("App {}", i % 20),
                                                      fmt::format("com.example.app{}", i % 20)),
                           std::nullopt},
      .device = clip::ClipDevice{"device-1", "Mac", "MacBook", "macOS", "laptop", std::nullopt},
      .timeline_id = id,
      .preview_type = i % 3 == 0 ? "image" : "text",
      .source_app_id = clip::ClipMacOSApp::create(fmt::format("App {}", i % 20),
                                                  fmt::format("com.example.app{}", i % 20))
                           .identifier,
      .source_device_id = "device-1",
      .byte_size = 1000 + i % 5000,
  };
}

// One clip per write transaction, one call after another.
void BM_UpsertBundleSequential(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto db = open_fresh("sequential.db");
    state.ResumeTiming();
    for (std::int64_t i = 0; i < rows; ++i) {
      auto r = run(db.clips().upsert_bundle_tx(clip(i)));
      if (!r) state.SkipWithError(r.error().to_string().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_UpsertBundleSequential)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One clip per write transaction, from 8 tasks at once.
void BM_UpsertBundleConcurrent(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  constexpr int kTasks = 8;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = open_fresh("concurrent.db");
    state.ResumeTiming();
    std::vector<base::TaskHandle<int>> tasks;
    for (int t = 0; t < kTasks; ++t) {
      tasks.push_back(base::spawn(
          runtime(),
          [](ClipDatabase* db, std::int64_t first, std::int64_t count) -> asio::awaitable<int> {
            int failures = 0;
            for (std::int64_t i = first; i < first + count; ++i) {
              BundleUpsert input = clip(i);
              auto r = co_await db->clips().upsert_bundle_tx(std::move(input));
              if (!r) ++failures;
            }
            co_return failures;
          }(&db, t * (rows / kTasks), rows / kTasks)));
    }
    int failures = 0;
    for (auto& t : tasks) failures += t.join().value_or(1);
    if (failures != 0) state.SkipWithError("writes failed");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_UpsertBundleConcurrent)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 1,000 clips per write transaction through the transaction steps.
void BM_UpsertBatched(benchmark::State& state) {
  const std::int64_t rows = state.range(0);
  constexpr std::int64_t kBatch = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = open_fresh("batched.db");
    state.ResumeTiming();
    for (std::int64_t first = 0; first < rows; first += kBatch) {
      auto work = [&db, first](database::Connection& c) -> database::Result<void> {
        for (std::int64_t i = first; i < first + kBatch; ++i) {
          const BundleUpsert in = clip(i);
          if (auto r = ClipStore::upsert_source_app_tx(c, *in.app); !r) return r;
          if (auto r = ClipStore::upsert_source_device_tx(c, *in.device); !r) return r;
          auto times = db.clips().upsert_clip_tx(c, in.clip, in.write_time);
          if (!times) return std::unexpected(times.error());
          auto row = NewHistoryIndexRecord::clip_full(
              in.timeline_id, times->created_at, times->updated_at, in.preview_type, std::nullopt,
              in.source_app_id, std::nullopt, in.source_device_id, std::nullopt, in.byte_size,
              in.sync_intent);
          if (auto r = history_index_ops::upsert(c, std::move(row)); !r) {
            return std::unexpected(r.error().database_error());
          }
        }
        return {};
      };
      auto r = run(db.database().run_transaction(work));
      if (!r) state.SkipWithError(r.error().to_string().c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_UpsertBatched)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- Reads at 100,000 rows -----------------------------------------------------------------------

constexpr std::int64_t kRows = 100'000;

// A timeline of kRows items (80% clips, 10% docs, 10% templates, a few pinned, many sharing
// their update time) with tagged docs and templates, built once per process.
const ClipDatabase& large_db() {
  static const ClipDatabase db = [] {
    auto db = open_fresh("large.db");
    auto conn = database::Connection::open((bench_dir() / "large.db").string());
    if (!conn) throw std::runtime_error(conn.error().to_string());
    auto filled = (*conn)->execute_batch(fmt::format(R"sql(
      BEGIN;
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {0} - 1)
      INSERT INTO history_index (id, type, created_at, updated_at, pinned_at, source_app_id,
                                 source_site_id, source_device_id, preview_type, byte_size)
        SELECT printf('%064x', i),
               CASE i % 10 WHEN 0 THEN 'doc' WHEN 1 THEN 'template' ELSE 'clip' END,
               1700000000000 + i * 1000, 1700000000000 + (i / 4) * 1000,
               CASE WHEN i % 997 = 0 THEN i END, 'app' || (i % 20), 'site' || (i % 50),
               'device-' || (i % 3), CASE i % 3 WHEN 0 THEN 'image' ELSE 'text' END,
               1000 + i % 5000
        FROM n;
      INSERT INTO clips (id, change_time, change_count, item_ids)
        SELECT id, created_at, 1, 'e' FROM history_index WHERE type = 'clip';
      INSERT INTO docs (id, tags) SELECT id, '["work","draft","' || (rowid % 50) || '"]'
        FROM history_index WHERE type = 'doc';
      INSERT INTO templates (id, tags) SELECT id, '["mail","' || (rowid % 30) || '"]'
        FROM history_index WHERE type = 'template';
      COMMIT;
    )sql",
                                                     kRows));
    if (!filled) throw std::runtime_error(filled.error().to_string());
    return db;
  }();
  return db;
}

// Runs `call` once per iteration and reports the p50 and p95 latency in microseconds.
template <class Call>
void measure(benchmark::State& state, Call call) {
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!call()) {
      state.SkipWithError("query failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p95_us"] = at(0.95);
}

void BM_TimelineFirstPage(benchmark::State& state) {
  const auto& db = large_db();
  measure(state, [&] {
    return run(db.clips().query_window({}, HistoryWindow::newest(), 50))
        .has_value();
  });
}
BENCHMARK(BM_TimelineFirstPage)->Unit(benchmark::kMicrosecond);

void BM_TimelineFirstPageOfClips(benchmark::State& state) {
  const auto& db = large_db();
  measure(state, [&] {
    HistoryQueryFilter clips{.kinds = {"clip"}, .pin = HistoryPinFilter::UnpinnedOnly};
    return base::spawn_and_wait(runtime(),
                                db.clips().query_window(clips, HistoryWindow::newest(), 50))
        .has_value();
  });
}
BENCHMARK(BM_TimelineFirstPageOfClips)->Unit(benchmark::kMicrosecond);

// A keyset page at a random depth of the timeline.
void BM_TimelineKeysetPage(benchmark::State& state) {
  const auto& db = large_db();
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> depth(0, kRows - 1);
  measure(state, [&] {
    const std::int64_t i = depth(rng);
    auto cursor =
        HistoryWindow::before(1'700'000'000'000 + (i / 4) * 1000, fmt::format("{:064x}", i));
    return run(db.clips().query_window({}, cursor, 50)).has_value();
  });
}
BENCHMARK(BM_TimelineKeysetPage)->Unit(benchmark::kMicrosecond);

void BM_SizePage(benchmark::State& state) {
  const auto& db = large_db();
  measure(state, [&] {
    return run(db.storage().query_by_size({}, std::nullopt, 50, true))
        .has_value();
  });
}
BENCHMARK(BM_SizePage)->Unit(benchmark::kMicrosecond);

void BM_TagCounts(benchmark::State& state) {
  const auto& db = large_db();
  measure(state,
          [&] { return run(db.clips().tag_counts()).has_value(); });
}
BENCHMARK(BM_TagCounts)->Unit(benchmark::kMillisecond);

void BM_DailyCounts(benchmark::State& state) {
  const auto& db = large_db();
  measure(state,
          [&] { return run(db.clips().daily_counts({})).has_value(); });
}
BENCHMARK(BM_DailyCounts)->Unit(benchmark::kMillisecond);

void BM_DailyCountsOfClips(benchmark::State& state) {
  const auto& db = large_db();
  measure(state, [&] {
    HistoryQueryFilter clips{.kinds = {"clip"}};
    return run(db.clips().daily_counts(clips)).has_value();
  });
}
BENCHMARK(BM_DailyCountsOfClips)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::kit::db
