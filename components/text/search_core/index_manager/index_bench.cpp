// The clip index at the size of a long history: 100,000 generated clips, a mix of English-like
// prose (40 %), Chinese (20 %), Japanese (20 %) and source code (20 %), 40 to 300 characters
// each. BM_IndexClips writes them all on one thread and commits (documents per second, index
// bytes on disk per document); BM_QueryLatency runs 200 queries of one query class against the
// committed index and reports the p50 and p95 latency of building, lowering and running a query
// for its first 20 hits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "components/base/text/utf8.h"
#include "components/text/search_core/index_manager/bench_corpus.h"
#include "components/text/search_core/index_manager/reader.h"
#include "components/text/search_core/index_manager/test_index.h"
#include "components/text/search_core/index_manager/writer.h"
#include "components/text/search_core/query/build.h"
#include "tests/support/temp_dir.h"

namespace vantorel::text::search_core::index_manager {
namespace {

constexpr std::size_t kClips = 100'000;

using testing::clip_text;
using testing::latin_word;

struct Corpus {
  std::vector<testing::TestItem> items;
};

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus out;
    std::mt19937 random(20261218);
    out.items.reserve(kClips);
    for (std::size_t k = 0; k < kClips; ++k) {
      testing::TestItem item{.id = "clip-" + std::to_string(k),
                             .body = clip_text(random, k),
                             .created = 1'700'000'000'000 + static_cast<std::int64_t>(k)};
      if (k % 50 == 0) item.alias_text = latin_word(random);
      if (k % 40 == 0) item.pinned_at = static_cast<std::int64_t>(k);
      item.keywords = {{"kind", "clip"}, {"source_app", k % 3 ? "Editor" : "Browser"}};
      out.items.push_back(std::move(item));
    }
    return out;
  }();
  return c;
}

std::uintmax_t directory_bytes(const std::filesystem::path& dir) {
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

void write_all(const testing::OpenedIndex& opened) {
  auto writer = writer::SearchWriter::with_buffer_size(opened.index, opened.fields, 15'000'000);
  if (!writer) throw std::runtime_error(writer.error().to_string());
  for (const auto& item : corpus().items) {
    if (!writer->add_doc(testing::Indexed(item))) throw std::runtime_error("add_doc failed");
  }
  if (!writer->commit()) throw std::runtime_error("commit failed");
}

void BM_IndexClips(benchmark::State& state) {
  (void)corpus();  // generated outside the timing
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vantorel::testing::TempDir dir;
    auto opened = testing::create_index(dir.path() / "index");
    state.ResumeTiming();
    write_all(opened);
    state.PauseTiming();
    bytes = directory_bytes(dir.path() / "index");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kClips));
  state.counters["bytes_per_doc"] = static_cast<double>(bytes) / kClips;
}
BENCHMARK(BM_IndexClips)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One committed index shared by the query benchmarks.
struct SharedIndex {
  vantorel::testing::TempDir dir;
  testing::OpenedIndex opened = testing::create_index(dir.path() / "index");
  SharedIndex() { write_all(opened); }
};

SharedIndex& shared_index() {
  static SharedIndex index;
  return index;
}

// 200 queries of one class, drawn from the corpus so most of them hit.
std::vector<std::string> queries_of(query::QueryClass query_class) {
  std::mt19937 random(static_cast<unsigned>(query_class) + 1);
  std::vector<std::string> out;
  const auto& items = corpus().items;
  const auto piece = [&](std::size_t clip_kind, std::size_t chars) {
    const auto& body = items[(random() % (kClips / 5)) * 5 + clip_kind].body;
    const std::size_t total = base::text::count_chars(body);
    const std::size_t start = random() % (total - chars);
    const std::size_t from = base::text::byte_length_of_chars(body, start);
    return body.substr(from, base::text::byte_length_of_chars(body, start + chars) - from);
  };
  // A whole word of a prose clip, of `min` to `max` letters.
  const auto word = [&](std::size_t min, std::size_t max) {
    while (true) {
      const auto& body = items[(random() % (kClips / 5)) * 5].body;
      std::size_t at = random() % body.size();
      while (at > 0 && std::isalpha(static_cast<unsigned char>(body[at - 1]))) --at;
      std::size_t end = at;
      while (end < body.size() && std::isalpha(static_cast<unsigned char>(body[end]))) ++end;
      if (end - at >= min && end - at <= max) return body.substr(at, end - at);
    }
  };
  while (out.size() < 200) {
    switch (query_class) {
      case query::QueryClass::Single:
        out.push_back(out.size() % 2 ? piece(2, 1) : piece(3, 1));
        break;
      case query::QueryClass::Short:
        out.push_back(out.size() % 3 == 0 ? word(2, 3) : piece(2 + out.size() % 2, 2 + random() % 2));
        break;
      case query::QueryClass::Long:
        out.push_back(out.size() % 2 ? word(2, 20) + " " + word(2, 20)
                                     : piece(2 + random() % 2, 4 + random() % 4));
        break;
      case query::QueryClass::Numeric:
        out.push_back(std::to_string(random() % (out.size() % 2 ? 100 : 10'000)));
        break;
      case query::QueryClass::AsciiWord:
        out.push_back(word(4, 20));
        break;
    }
  }
  return out;
}

void report_latency(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  state.counters["p50_ms"] = micros[micros.size() / 2] / 1000;
  state.counters["p95_ms"] = micros[micros.size() * 95 / 100] / 1000;
}

void BM_QueryLatency(benchmark::State& state) {
  const auto query_class = static_cast<query::QueryClass>(state.range(0));
  const bool fuzzy = state.range(1) != 0;
  auto& index = shared_index();
  auto reader = reader::SearchReader::with_schema(index.opened.index, index.opened.fields,
                                                  testing::service_schema());
  const auto queries = queries_of(query_class);
  const query::FuzzyOptions options{.transposition_cost_one = true, .prefix = false, .distance = 1};
  std::vector<double> micros;
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const auto& text : queries) {
      const auto start = std::chrono::steady_clock::now();
      auto searcher = reader->searcher();
      const auto q = fuzzy ? query::build_query_with_fuzzy(text, index.opened.fields, options)
                           : query::build_query(text, index.opened.fields);
      auto found = searcher.search(q, 20);
      micros.push_back(std::chrono::duration<double, std::micro>(
                           std::chrono::steady_clock::now() - start)
                           .count());
      hits += found ? found->size() : 0;
    }
  }
  report_latency(state, micros);
  state.counters["hits_per_query"] =
      static_cast<double>(hits) / static_cast<double>(micros.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(micros.size()));
}
BENCHMARK(BM_QueryLatency)
    ->ArgNames({"class", "fuzzy"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({2, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::text::search_core::index_manager
