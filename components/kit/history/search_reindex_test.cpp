#include <gtest/gtest.h>

#include <algorithm>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/search_test_fixture.h"
#include "components/kit/query/search_test_support.h"
#include "components/kit/file/template/bundle.h"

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

TEST_F(SearchReindexTest, AnEntityIsRewrittenByItsKind) {
  auto history = make(true);
  const std::string clip_id = add(history, "entity clip", 1'000);
  const std::string gone = add(history, "entity gone", 1'000);
  sql("UPDATE history_index SET updated_at = 7000 WHERE id = '" + clip_id + "'");
  sql("DELETE FROM history_index WHERE id = '" + gone + "'");
  sql("INSERT INTO history_index (id, type, created_at, updated_at) VALUES "
      "('tpl-broken', 'template', 1, 1), ('doc-broken', 'doc', 1, 1)");
  base::log::ScopedLogCapture capture;

  ok(history->reindex_entity(clip_id));
  EXPECT_EQ(created_between(history, 7'000, 7'001), std::vector<std::string>{clip_id});

  ok(history->reindex_entity(gone));
  EXPECT_EQ(found(history, "gone"), std::vector<std::string>{});
  const auto discarded = capture.sink().find_event("index_entry.discarded");
  ASSERT_TRUE(discarded.has_value());
  EXPECT_EQ(*discarded->field("reason"), "absent_from_history");

  for (const char* id : {"tpl-broken", "doc-broken"}) {
    capture.sink().clear();
    ok(history->reindex_entity(id));
    const auto failed = capture.sink().find_event("bundle.load_failed");
    ASSERT_TRUE(failed.has_value()) << id;
    EXPECT_EQ(*failed->field("kind"), std::string(id).substr(0, 3) == "tpl" ? "template" : "doc");
    EXPECT_EQ(failed->message, "existing index entry kept");
  }
}

TEST_F(SearchReindexTest, ABatchRewritesEveryKindAndDropsWhatTheHistoryLost) {
  auto history = make(true);
  const std::string first = add(history, "batch first", 1'000);
  const std::string second = add(history, "batch second", 2'000);
  const std::string gone = add(history, "batch gone", 3'000);
  sql("UPDATE history_index SET updated_at = 8000 WHERE id IN ('" + first + "', '" + second +
      "')");
  sql("DELETE FROM history_index WHERE id = '" + gone + "'");
  sql("INSERT INTO history_index (id, type, created_at, updated_at) VALUES "
      "('tpl-broken', 'template', 1, 1)");
  base::log::ScopedLogCapture capture;

  ok(history->reindex_entities({first, second, gone, "tpl-broken", first}));
  auto rewritten = created_between(history, 8'000, 8'001);
  std::sort(rewritten.begin(), rewritten.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rewritten, expected);
  EXPECT_EQ(found(history, "gone"), std::vector<std::string>{});
  EXPECT_TRUE(capture.sink().find_event("bundle.load_failed").has_value());
  ok(history->reindex_entities({}));
}

TEST_F(SearchReindexTest, ABatchWritesDocsAndTemplatesPastAClipThatCannotLoad) {
  auto history = make(true);
  const std::string broken = add(history, "batch broken", 1'000);
  // The summary still reads; the content does not.
  std::filesystem::remove_all(clip_bundle_path(dir_ / "data", broken) / file::bundle::kItemsDir);
  query::testing::doc_bundle(dir_ / "data", "doc-1", "batch doc words");
  file::template_::Template t;
  t.id = "tpl-1";
  t.name = "batch template words";
  ASSERT_TRUE(file::template_::save_as_template_bundle(t, dir_ / "data" / "templates"));
  sql("INSERT INTO history_index (id, type, created_at, updated_at) VALUES "
      "('doc-1', 'doc', 1, 9000), ('tpl-1', 'template', 1, 9100)");
  base::log::ScopedLogCapture capture;

  ok(history->reindex_entities({broken, "doc-1", "tpl-1"}));
  const auto load_failed = capture.sink().find_event("clip.load_failed");
  ASSERT_TRUE(load_failed.has_value());
  EXPECT_EQ(load_failed->message, "clip skipped by the reindex");
  EXPECT_EQ(created_between(history, 9'000, 9'001), std::vector<std::string>{"doc-1"});
  EXPECT_EQ(created_between(history, 9'100, 9'101), std::vector<std::string>{"tpl-1"});

  // One by one, the same items are written again from their entry times.
  sql("UPDATE history_index SET updated_at = updated_at + 1 WHERE id IN ('doc-1', 'tpl-1')");
  ok(history->reindex_entity("doc-1"));
  ok(history->reindex_entity("tpl-1"));
  EXPECT_EQ(created_between(history, 9'001, 9'002), std::vector<std::string>{"doc-1"});
  EXPECT_EQ(created_between(history, 9'101, 9'102), std::vector<std::string>{"tpl-1"});
}

TEST_F(SearchReindexTest, AnUnreadableClipEndsOnlyTheClipPhase) {
  auto history = make(true);
  const std::string broken = add(history, "phase broken", 1'000);
  const std::string other = add(history, "phase other", 1'000);
  std::filesystem::remove_all(clip_bundle_path(dir_ / "data", broken));
  file::template_::Template t;
  t.id = "tpl-2";
  t.name = "phase template";
  ASSERT_TRUE(file::template_::save_as_template_bundle(t, dir_ / "data" / "templates"));
  sql("INSERT INTO history_index (id, type, created_at, updated_at) VALUES "
      "('tpl-2', 'template', 1, 9500)");
  sql("UPDATE history_index SET updated_at = 9400 WHERE id = '" + other + "'");
  base::log::ScopedLogCapture capture;

  ok(history->reindex_entities({broken, other, "tpl-2"}));
  const auto failed = capture.sink().find_event("reindex.failed");
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(*failed->field("kind"), "clip");
  EXPECT_EQ(*failed->field("count"), "2");
  EXPECT_EQ(created_between(history, 9'400, 9'401), std::vector<std::string>{});
  EXPECT_EQ(created_between(history, 9'500, 9'501), std::vector<std::string>{"tpl-2"});
}

TEST_F(SearchReindexTest, ABatchWithoutTheIndexMarksEveryClip) {
  std::string first;
  std::string second;
  {
    auto owner = make(true);
    first = add(owner, "marked first", 1'000);
    second = add(owner, "marked second", 2'000);
  }
  sql("DELETE FROM search_reindex_dirty");
  auto other = make(false);
  ok(other->reindex_entities({first, second}));
  EXPECT_GT(mark_of(first), 0);
  EXPECT_GT(mark_of(second), mark_of(first));
}

TEST_F(SearchReindexTest, AFailedHistoryReadIsTheOnlyBatchError) {
  auto history = make(true);
  const std::string id = add(history, "unreadable", 1'000);
  sql("ALTER TABLE history_index RENAME TO history_index_moved");
  EXPECT_FALSE(wait(history->reindex_entities({id})).has_value());
  EXPECT_FALSE(wait(history->reindex_entity(id)).has_value());
  sql("ALTER TABLE history_index_moved RENAME TO history_index");
}

}  // namespace
}  // namespace vantorel::kit::history
