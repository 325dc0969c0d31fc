#pragma once

// The results and the observer of the history's bulk upkeep of its search projection: the full
// rebuild of the search index and the backfill of the timeline's preview types.

#include <cstdint>

namespace vantorel::kit::history {

// What a full rebuild of the search index did, by kind: items offered or listed, entries the
// search service wrote, items left without an entry.
struct ReindexStats {
  std::uint64_t clips_total = 0;
  std::uint64_t clips_indexed = 0;
  std::uint64_t clips_skipped = 0;
  std::uint64_t docs_total = 0;
  std::uint64_t docs_indexed = 0;
  std::uint64_t docs_skipped = 0;
  std::uint64_t templates_total = 0;
  std::uint64_t templates_indexed = 0;
  std::uint64_t templates_skipped = 0;

  friend bool operator==(const ReindexStats&, const ReindexStats&) = default;
};

// Told the progress of a preview-type backfill. Shared and thread-safe: it may be called from
// any thread of the runtime.
class BackfillProgressObserver {
 public:
  virtual ~BackfillProgressObserver() = default;
  // After every batch of either phase: the rows written so far in this run.
  virtual void on_progress(std::uint64_t rows_written) = 0;
};

}  // namespace vantorel::kit::history
