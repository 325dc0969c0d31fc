// Fuzzy matching of one query word against a field's whole term list: 200,000 generated terms of
// 2 to 14 characters, about one in ten with a non-ASCII character, some of them near the query.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "components/text/search_core/query/fuzzy_match.h"

namespace vantorel::text::search_core::query {
namespace {

const std::vector<std::string>& terms() {
  static const auto list = [] {
    std::mt19937 random(7);
    std::vector<std::string> out;
    out.reserve(200'000);
    const std::string query = "clipboard";
    for (int k = 0; k < 200'000; ++k) {
      std::string term;
      if (k % 50 == 0) {
        // A near miss: one character of the query changed.
        term = query;
        term[random() % term.size()] = static_cast<char>('a' + random() % 26);
      } else {
        const std::size_t length = 2 + random() % 13;
        for (std::size_t i = 0; i < length; ++i) {
          term += random() % 100 < 1 ? std::string("é") : std::string(1, 'a' + random() % 26);
        }
      }
      out.push_back(std::move(term));
    }
    return out;
  }();
  return list;
}

void BM_FuzzyMatch200kTerms(benchmark::State& state) {
  const FuzzyOptions options{state.range(0) != 0, state.range(1) != 0,
                             static_cast<std::uint8_t>(state.range(2))};
  const auto& list = terms();
  FuzzyMatcher matcher("clipboard", options);
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& term : list) found += matcher.matches(term);
    benchmark::DoNotOptimize(found);
  }
  state.counters["matched"] = static_cast<double>(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}
BENCHMARK(BM_FuzzyMatch200kTerms)
    ->ArgNames({"transpose", "prefix", "distance"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({1, 0, 2})
    ->Args({0, 1, 1})
    ->Args({1, 1, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantorel::text::search_core::query
