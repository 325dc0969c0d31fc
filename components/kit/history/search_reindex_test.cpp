#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/search_test_fixture.h"

namespace vantorel::kit::history {
namespace {

using testing::HistorySearchTest;

class SearchReindexTest : public HistorySearchTest {
 protected:
  // The ids the index finds for a body word.
  std::vector<std::string> found(const std::shared_ptr<ClipHistoryManager>& history,
                                 std::string word) {
    auto results = ok(history->search_single_query(
        10, 0, query::SearchQueryBuilder().with_body(std::move(word)), {},
        query::SearchOrder::Relevance));
    std::vector<std::string> ids;
    for (const auto& hit : results.hits) ids.push_back(hit.item.id);
    return ids;
  }
  std::vector<std::string> created_between(const std::shared_ptr<ClipHistoryManager>& history,
                                           std::int64_t from, std::int64_t to) {
    auto results = ok(history->search_single_query(
        10, 0, query::SearchQueryBuilder(), query::FacetParams{.created_range = {{from, to}}},
        query::SearchOrder::Relevance));
    std::vector<std::string> ids;
    for (const auto& hit : results.hits) ids.push_back(hit.item.id);
    return ids;
  }
};

TEST_F(SearchReindexTest, RewritesTheEntryFromTheTimelineTime) {
  auto history = make(true);
  const std::string id = add(history, "rewritten entry", 1'000);
  sql("UPDATE history_index SET updated_at = 5000 WHERE id = '" + id + "'");
  EXPECT_EQ(created_between(history, 5'000, 5'001), std::vector<std::string>{});
  ok(history->reindex_clip(id));
  EXPECT_EQ(created_between(history, 5'000, 5'001), std::vector<std::string>{id});
  EXPECT_EQ(found(history, "rewritten"), std::vector<std::string>{id});
}

TEST_F(SearchReindexTest, WithoutTheTimelineRowTheSummaryTimeIsUsed) {
  auto history = make(true);
  const std::string id = add(history, "summary time", 2'000);
  sql("DELETE FROM history_index WHERE id = '" + id + "'");
  ok(history->reindex_clip(id));
  EXPECT_EQ(created_between(history, 2'000, 2'001), std::vector<std::string>{id});
}

TEST_F(SearchReindexTest, AnUnknownClipIsSkippedAndLogged) {
  auto history = make(true);
  base::log::ScopedLogCapture capture;
  ok(history->reindex_clip("0123456789abcdef"));
  const auto record = capture.sink().find_event("reindex.skipped");
  ASSERT_TRUE(record.has_value());
  ASSERT_EQ(record->fields.size(), 3u);
  EXPECT_EQ(record->fields[1].key, "reason");
  EXPECT_EQ(record->fields[1].value, "not_found");
  EXPECT_EQ(record->fields[2].value, "01234567");
}

TEST_F(SearchReindexTest, WithoutTheIndexTheClipIsMarkedDirty) {
  std::string id;
  {
    auto owner = make(true);
    id = add(owner, "marked elsewhere", 1'000);
  }
  sql("DELETE FROM search_reindex_dirty");
  auto other = make(false);
  ok(other->reindex_clip(id));
  EXPECT_GT(mark_of(id), 0);
}

TEST_F(SearchReindexTest, AFailedBundleLoadIsReturned) {
  auto history = make(true);
  const std::string id = add(history, "bundle gone", 1'000);
  std::filesystem::remove_all(dir_ / "data" / "clips");
  const auto result = wait(history->reindex_clip(id));
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(found(history, "bundle"), std::vector<std::string>{id});
}

}  // namespace
}  // namespace vantorel::kit::history
