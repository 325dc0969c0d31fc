#pragma once

// Test-only: a history manager over a temporary data root, with a second manager on the same
// database that does not hold the search index. Used by the search and reindex tests.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kit/history/history_test_fixture.h"

namespace vantorel::kit::history::testing {

class HistorySearchTest : public HistoryTest {
 protected:
  std::shared_ptr<ClipHistoryManager> make(bool owns_index) {
    return open(device_, restart_, nullptr, nullptr, owns_index);
  }

  // Stores a text clip at `time` through `history`; gives its id.
  std::string add(const std::shared_ptr<ClipHistoryManager>& history, std::string_view text,
                  std::int64_t time) {
    auto stored = ok(history->upsert_with_options(create_clip_from_text(text),
                                                  UpsertOptions{time, std::nullopt, std::nullopt}));
    return stored.summary.id;
  }
};

}  // namespace vantorel::kit::history::testing
