// The history at the size of a long one: N generated text clips (Latin prose 40 %, Chinese 20 %,
// Japanese 20 %, source code 20 %, 40 to 300 characters each, words drawn by Zipf's law),
// stored as bundles with their clips.db rows once per process (outside the timing).
// BM_FullRebuild/N times ClipHistoryManager::index_all (the index emptied, then every clip read,
// loaded from its bundle and written); BM_UpsertOneAtATime upserts new clips one after another
// into that history with its full index; BM_TimelinePage loads pages of the timeline;
// BM_ParallelClipBuild measures clip documents built on several threads into temporary indexes
// merged by compaction, beside the full rebuild.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "components/base/async/task.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/sync/local_file.h"
#include "components/kit/preview/clip_preview.h"
#include "components/kit/query/indexable_item.h"
#include "components/kit/query/search_service.h"
#include "components/text/search_core/index_manager/bench_corpus.h"
#include "components/text/search_core/index_manager/helpers.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/index_manager/writer.h"
#include "tests/support/temp_dir.h"

#include <xapian.h>

namespace vantorel::kit::history {
namespace {

namespace fs = std::filesystem;

using text::search_core::testing::latin_word;

// A generated text with a serial number, which keeps every text, and so every content id,
// distinct.
std::string clip_text(std::mt19937& random, std::size_t k) {
  return text::search_core::testing::clip_text(random, k) + " #" + std::to_string(k);
}

clip::Clip text_clip(std::string text) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{clip::ClipEntry{clip::ClipData{
      clip::ClipDescriptor("public.utf8-plain-text"),
      clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))}}}}};
  clip.content.change_count = 1;
  return clip;
}

class NoPassword final : public file::bundle::PasswordProvider {
 public:
  std::optional<std::string> get_master_password() const override { return std::nullopt; }
};

template <class T>
T run(base::Runtime& runtime, Task<T> task) {
  auto done = base::spawn_and_wait(runtime, std::move(task));
  if (!done) throw std::runtime_error("task did not finish");
  if (!*done) throw std::runtime_error((*done).error().to_string());
  if constexpr (!std::is_void_v<T>) return std::move(**done);
}

// A history of `n` clips over a temporary data root, with its manager.
struct History {
  explicit History(std::size_t n) {
    std::vector<std::string> texts;
    texts.reserve(n);
    std::mt19937 random(20261218);
    for (std::size_t k = 0; k < n; ++k) texts.push_back(clip_text(random, k));

    // Bundles, saved by four threads.
    std::vector<std::string> ids(n);
    const fs::path clips = dir.path() / "data" / "clips";
    fs::create_directories(clips);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> savers;
    for (int t = 0; t < 4; ++t) {
      savers.emplace_back([&] {
        for (std::size_t k = next++; k < n; k = next++) {
          auto saved = file::bundle::save_as_bundle(text_clip(texts[k]), clips,
                                                    file::bundle::FileAction::None);
          if (!saved) std::abort();
          ids[k] = saved->summary().id;
        }
      });
    }
    for (auto& t : savers) t.join();

    auto made = ClipHistoryManager::with_device(
        runtime, dir.path() / "clips.db", dir.path() / "data", std::make_shared<NoPassword>(),
        clip::ClipDevice{.id = "bench"}, nullptr, nullptr, nullptr, true);
    if (!made) throw std::runtime_error(made.error().to_string());
    manager = *made;
    run(runtime, manager->run_migrations());

    // Rows, 1,000 per transaction; every 40th clip pinned, every 50th with an alias.
    auto conn = foundation::database::Connection::open((dir.path() / "clips.db").string());
    if (!conn) throw std::runtime_error(conn.error().to_string());
    for (std::size_t first = 0; first < n; first += 1000) {
      std::string clips_sql = "INSERT INTO clips (id, change_time, change_count, item_ids) VALUES ";
      std::string rows_sql =
          "INSERT INTO history_index (id, type, created_at, updated_at, pinned_at, preview_type) "
          "VALUES ";
      for (std::size_t k = first; k < std::min(n, first + 1000); ++k) {
        const std::int64_t time = 1'700'000'000'000 + static_cast<std::int64_t>(k);
        const std::string sep = k == first ? "" : ",";
        clips_sql += fmt::format("{}('{}', {}, 1, 'e')", sep, ids[k], time);
        rows_sql += fmt::format("{}('{}', 'clip', {}, {}, {}, 'plain_text')", sep, ids[k], time,
                                time, k % 40 == 0 ? std::to_string(time) : "NULL");
        if (k % 50 == 0) (*aliases)[ids[k]] = latin_word(random);
        if (k % 7 == 0) (*folders)[ids[k]] = "folder-" + std::to_string(k % 5);
      }
      auto done = (*conn)->execute_batch("BEGIN; " + clips_sql + "; " + rows_sql + "; COMMIT;");
      if (!done) throw std::runtime_error(done.error().to_string());
    }
  }

  base::Runtime runtime{{.worker_threads = 2, .blocking_threads = 4, .name = "rebuild-bench"}};
  vantorel::testing::TempDir dir;
  std::shared_ptr<ClipHistoryManager> manager;
  std::shared_ptr<ItemTextMap> aliases = std::make_shared<ItemTextMap>();
  std::shared_ptr<ItemTextMap> folders = std::make_shared<ItemTextMap>();
  bool indexed = false;

  // Builds the index once, for the benchmarks that need a full one.
  void ensure_indexed() {
    if (indexed) return;
    run(runtime, manager->index_all(aliases, folders));
    indexed = true;
  }
};

History& history(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<History>> made;
  auto& h = made[n];
  if (!h) h = std::make_unique<History>(n);
  return *h;
}

void BM_FullRebuild(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  History& h = history(n);
  for (auto _ : state) {
    auto stats = run(h.runtime, h.manager->index_all(h.aliases, h.folders));
    if (stats.clips_indexed != n) state.SkipWithError("not every clip was indexed");
    h.indexed = true;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_FullRebuild)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();


void report_latency(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  state.counters["p50_ms"] = micros[micros.size() / 2] / 1000;
  state.counters["p95_ms"] = micros[micros.size() * 95 / 100] / 1000;
}

// New text clips upserted one at a time into the history of N clips with its full index: rows,
// bundle, search entry and dirty mark each (clips/s, and the latency of one upsert).
void BM_UpsertOneAtATime(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  History& h = history(n);
  h.ensure_indexed();
  static std::mt19937 random(7);
  std::vector<double> micros;
  for (auto _ : state) {
    state.PauseTiming();
    clip::Clip clip = text_clip(clip_text(random, micros.size()) + std::to_string(random()));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    run(h.runtime, h.manager->upsert_with_options(std::move(clip), std::nullopt));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  report_latency(state, micros);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_UpsertOneAtATime)
    ->Arg(100'000)
    ->Iterations(1'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Timeline pages of 50 items of the history of N clips: the first page, and pages deep in it
// (offset 50,000), each loaded with its items from their bundles (p50/p95).
void BM_TimelinePage(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::int64_t offset = state.range(1);
  History& h = history(n);
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto page = run(h.runtime, h.manager->query_histories_with_options(offset, 50, false));
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
    if (page.items.size() != 50) state.SkipWithError("the page is not full");
  }
  report_latency(state, micros);
}
BENCHMARK(BM_TimelinePage)
    ->Args({100'000, 0})
    ->Args({100'000, 50'000})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// A batch of 500 downloaded clip packs of new clips imported into the history of N clips with
// its full index (import_cloud_files: unpacked, tombstones asked once, each clip stored with its
// rows and search entry), clips/s. The packs are made outside the timing.
void BM_BatchImport(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  History& h = history(n);
  h.ensure_indexed();
  static std::mt19937 random(11);
  constexpr std::size_t kBatch = 500;
  for (auto _ : state) {
    state.PauseTiming();
    vantorel::testing::TempDir packs;
    fs::create_directories(packs.path() / "bundles");
    std::vector<sync::LocalFile> files;
    for (std::size_t k = 0; k < kBatch; ++k) {
      auto saved = file::bundle::save_as_bundle(
          text_clip(clip_text(random, k) + std::to_string(random())), packs.path() / "bundles",
          file::bundle::FileAction::None);
      if (!saved) throw std::runtime_error("cannot save a bundle");
      auto packed = h.manager->package_service()->pack(std::move(*saved), packs.path());
      if (!packed) throw std::runtime_error("cannot pack a bundle");
      auto file = sync::LocalFile::from_path(packed->path.string(), 0,
                                             fs::file_size(packed->path), false);
      if (!file) throw std::runtime_error("not a pack file name");
      files.push_back(std::move(*file));
    }
    state.ResumeTiming();
    auto imported = base::spawn_and_wait(h.runtime, h.manager->import_cloud_files(files));
    if (!imported || !*imported || (*imported)->size() != kBatch) {
      state.SkipWithError("not every pack imported");
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_BatchImport)->Arg(100'000)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

namespace sc = text::search_core;

// Writes the documents of `records` into a new index in `dir` and commits once.
void build_part(const clip_service::ClipService& clips,
                std::span<const db::ClipSummaryRecord> records, const fs::path& dir) {
  const auto& schema = query::search_schema();
  auto index = sc::index_manager::Index::create_in_dir(dir, schema.build_schema().first,
                                                       schema.version());
  if (!index) throw std::runtime_error(index.error().to_string());
  schema.register_tokenizers(index->tokenizers());
  auto fields = sc::index_manager::helpers::resolve_fields_from_schema(index->schema(), schema);
  if (!fields) throw std::runtime_error(fields.error().to_string());
  auto writer =
      sc::index_manager::writer::SearchWriter::with_buffer_size(*index, *fields, 15'000'000);
  if (!writer) throw std::runtime_error(writer.error().to_string());
  for (const db::ClipSummaryRecord& record : records) {
    auto clip = clips.load_clip_by_summary_sync(record.summary);
    if (!clip) throw std::runtime_error(clip.error().to_string());
    ClipHistoryItem item;
    item.summary.id = clip->content.content_id();
    item.summary.source = clip->source;
    item.previews = preview::ClipPreviewItem::from_content(std::move(clip->content));
    auto built = query::IndexableHistoryItem::from_history_item(item, record.updated_at);
    if (!built || !*built) continue;
    (*built)->pinned_at = record.pinned_at;
    if (auto added = writer->add_doc(query::IndexableRef(**built)); !added) {
      throw std::runtime_error(added.error().to_string());
    }
  }
  if (auto committed = writer->commit(); !committed) {
    throw std::runtime_error(committed.error().to_string());
  }
}

void BM_ParallelClipBuild(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto threads = static_cast<std::size_t>(state.range(1));
  History& h = history(n);
  for (auto _ : state) {
    vantorel::testing::TempDir out;
    auto records = run(h.runtime, h.manager->service()->query_summaries(
                                      0, static_cast<std::int64_t>(n)));
    std::vector<std::thread> workers;
    const std::size_t slice = (records.size() + threads - 1) / threads;
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t from = std::min(records.size(), t * slice);
      const std::size_t to = std::min(records.size(), from + slice);
      workers.emplace_back([&, from, to, t] {
        build_part(*h.manager->service(), std::span(records).subspan(from, to - from),
                   out.path() / fmt::format("part{}", t));
      });
    }
    for (auto& w : workers) w.join();
    Xapian::Database parts;
    for (std::size_t t = 0; t < threads; ++t) {
      parts.add_database(Xapian::Database((out.path() / fmt::format("part{}", t)).string()));
    }
    parts.compact((out.path() / "merged").string());
    if (Xapian::Database((out.path() / "merged").string()).get_doccount() != n) {
      state.SkipWithError("the merged index misses documents");
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ParallelClipBuild)
    ->Args({10'000, 1})
    ->Args({10'000, 4})
    ->Args({100'000, 4})
    ->Args({100'000, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace vantorel::kit::history
