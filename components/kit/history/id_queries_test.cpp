#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "components/kit/history/reads_test_fixture.h"

namespace vantorel::kit::history::testing {
namespace {

using db::HistoryPinFilter;
using db::HistoryQueryFilter;
using Ids = std::vector<std::string>;

std::string clip_row_id(int i) { return fmt::format("c{:03}", i); }

Ids clip_row_ids(int from, int to) {
  Ids ids;
  for (int i = from; i <= to; ++i) ids.push_back(clip_row_id(i));
  return ids;
}

class IdQueriesTest : public HistoryReadsTest {
 protected:
  // Clips c001..c<n> with their timeline rows, c<i> updated at 1000 + i; the first `pinned` of
  // them pinned.
  void add_clip_rows(int n, int pinned = 0) {
    const std::string numbers = fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) ", n);
    sql("INSERT INTO clips (id, change_time, change_count, item_ids) " + numbers +
        "SELECT printf('c%03d', i), 0, 1, '[]' FROM n");
    sql(fmt::format(
        "INSERT INTO history_index (id, type, created_at, updated_at, pinned_at) {} SELECT "
        "printf('c%03d', i), 'clip', 1000 + i, 1000 + i, CASE WHEN i <= {} THEN 5 END FROM n",
        numbers, pinned));
  }
};

TEST_F(IdQueriesTest, EmptyListsReadNothing) {
  // Any statement would fail now.
  sql("DROP TABLE history_index");
  EXPECT_TRUE(ok(history_->query_history_index_ids_by_ids({})).empty());
  HistoryQueryFilter filter;
  EXPECT_TRUE(ok(history_->query_history_index_ids_by_ids_filtered({}, filter)).empty());
  filter.kinds = {"clip"};
  EXPECT_TRUE(ok(history_->query_history_index_ids_by_ids_filtered({}, filter)).empty());
  EXPECT_TRUE(ok(history_->query_updated_at_by_ids_with_docs({})).empty());
  EXPECT_TRUE(ok(history_->query_intents_for_ids({})).empty());

  auto failed = wait(history_->query_history_index_ids_by_ids({"a"}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
  auto intents = wait(history_->query_intents_for_ids({"a"}));
  ASSERT_FALSE(intents);
  EXPECT_EQ(intents.error().kind(), ErrorKind::Database);
}

TEST_F(IdQueriesTest, IdsByIdsKeepTheCallersOrderAndRepeats) {
  add_row("a", "clip", 1000);
  add_row("b", "doc", 2000);
  EXPECT_EQ(ok(history_->query_history_index_ids_by_ids({"a", "b", "a", "x"})),
            (Ids{"a", "b", "a"}));
  // An empty filter is the same query; a set one drops the repeats.
  EXPECT_EQ(ok(history_->query_history_index_ids_by_ids_filtered({"a", "b", "a", "x"}, {})),
            (Ids{"a", "b", "a"}));
  HistoryQueryFilter both;
  both.kinds = {"clip", "doc"};
  EXPECT_EQ(ok(history_->query_history_index_ids_by_ids_filtered({"a", "b", "a", "x"}, both)),
            (Ids{"a", "b"}));
  // The missing-source flag counts toward a set filter but selects nothing by itself.
  HistoryQueryFilter flag_only;
  flag_only.source_app_missing = true;
  EXPECT_EQ(ok(history_->query_history_index_ids_by_ids_filtered({"b", "a", "b"}, flag_only)),
            (Ids{"b", "a"}));
}

TEST_F(IdQueriesTest, FilteredIdsPassEveryCriterionTheFilterSets) {
  sql("INSERT INTO history_index (id, type, created_at, updated_at, pinned_at, preview_type, "
      "source_app_id, source_site_id, source_device_id, source_sender_id, byte_size) VALUES "
      "('t1000', 'clip', 1, 1000, NULL, 'plain_text', 'app.a', 'site.a', 'dev.a', 'snd.a', 10),"
      "('t2000', 'clip', 1, 2000, 7, NULL, 'app.b', NULL, NULL, NULL, 20),"
      "('d1500', 'doc', 1, 1500, 8, 'image', NULL, NULL, 'dev.a', NULL, 30),"
      "('p1999', 'template', 1, 1999, NULL, NULL, NULL, 'site.a', NULL, 'snd.a', 40)");
  const Ids all = {"t2000", "p1999", "d1500", "t1000", "none"};

  struct Case {
    std::string name;
    HistoryQueryFilter filter;
    Ids expected;
  };
  std::vector<Case> cases;
  {
    HistoryQueryFilter f;
    f.preview_types = {"plain_text", "image"};
    cases.push_back({"preview types leave out rows without one", f, {"d1500", "t1000"}});
  }
  {
    HistoryQueryFilter f;
    f.time_range = std::pair<std::int64_t, std::int64_t>{1000, 2000};
    cases.push_back({"time range, start kept, end dropped", f, {"p1999", "d1500", "t1000"}});
  }
  {
    HistoryQueryFilter f;
    f.kinds = {"doc", "template"};
    cases.push_back({"kinds", f, {"p1999", "d1500"}});
  }
  {
    HistoryQueryFilter f;
    f.pin = HistoryPinFilter::PinnedOnly;
    cases.push_back({"pinned only", f, {"t2000", "d1500"}});
    f.pin = HistoryPinFilter::UnpinnedOnly;
    cases.push_back({"unpinned only", f, {"p1999", "t1000"}});
  }
  {
    HistoryQueryFilter f;
    f.source_app_id = "app.b";
    cases.push_back({"source app", f, {"t2000"}});
    f = {};
    f.source_site_id = "site.a";
    cases.push_back({"source site", f, {"p1999", "t1000"}});
    f = {};
    f.source_device_id = "dev.a";
    cases.push_back({"source device", f, {"d1500", "t1000"}});
    f = {};
    f.source_sender_id = "snd.a";
    f.kinds = {"template"};
    cases.push_back({"criteria joined with AND", f, {"p1999"}});
  }
  {
    // Neither the filter's own ids nor its byte-size range are read here.
    HistoryQueryFilter f;
    f.kinds = {"clip"};
    f.ids = Ids{"d1500"};
    f.byte_size_range = std::pair<std::int64_t, std::int64_t>{0, 1};
    cases.push_back({"ids and byte sizes ignored", f, {"t2000", "t1000"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ok(history_->query_history_index_ids_by_ids_filtered(all, c.filter)), c.expected);
  }
}

TEST_F(IdQueriesTest, LongListsGiveTheSameAnswerAsShortOnes) {
  add_clip_rows(1801);
  Ids asked = clip_row_ids(1, 1801);
  asked.push_back("missing");
  std::reverse(asked.begin(), asked.end());
  Ids expected(asked.begin() + 1, asked.end());
  EXPECT_EQ(ok(history_->query_history_index_ids_by_ids(asked)), expected);
  HistoryQueryFilter clips_only;
  clips_only.kinds = {"clip"};
  EXPECT_EQ(ok(history_->query_history_index_ids_by_ids_filtered(asked, clips_only)), expected);
  EXPECT_EQ(ok(history_->query_updated_at_by_ids_with_docs(asked)).size(), 1801u);
  EXPECT_EQ(ok(history_->query_intents_for_ids(asked)).size(), 1801u);
}

TEST_F(IdQueriesTest, UpdateTimesCoverClipsDocsAndTemplates) {
  const std::string clip_id = add_clip("clip", 1111);
  add_row("doc-1", "doc", 2222);
  add_row("tpl-1", "template", 3333);
  add_row("clip-without-clips-row", "clip", 4444);
  auto times = ok(history_->query_updated_at_by_ids_with_docs(
      {clip_id, "doc-1", "tpl-1", "missing", "doc-1", "clip-without-clips-row"}));
  const std::unordered_map<std::string, std::int64_t> expected = {
      {clip_id, 1111}, {"doc-1", 2222}, {"tpl-1", 3333}, {"clip-without-clips-row", 4444}};
  EXPECT_EQ(times, expected);
}

TEST_F(IdQueriesTest, ClipIdsByOrderTimeAndCount) {
  add_clip_rows(5, 2);  // c001 and c002 pinned
  add_row("doc-1", "doc", 500);
  add_row("tpl-1", "template", 9000);

  EXPECT_EQ(ok(history_->query_all_ids(std::nullopt)),
            (Ids{"c005", "c004", "c003", "c002", "c001"}));
  EXPECT_EQ(ok(history_->query_all_ids(false)), (Ids{"c005", "c004", "c003", "c002", "c001"}));
  EXPECT_EQ(ok(history_->query_all_ids(true)), (Ids{"c001", "c002", "c003", "c004", "c005"}));

  struct Case {
    std::int64_t before;
    HistoryPinFilter pin;
    bool ascending;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {1004, HistoryPinFilter::Any, true, {"c001", "c002", "c003"}},  // 1004 itself excluded
      {1004, HistoryPinFilter::Any, false, {"c003", "c002", "c001"}},
      {1004, HistoryPinFilter::UnpinnedOnly, true, {"c003"}},
      {1004, HistoryPinFilter::PinnedOnly, false, {"c002", "c001"}},
      {1001, HistoryPinFilter::Any, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(ok(history_->query_ids_by_time(c.before, c.pin, c.ascending)), c.expected);
  }
}

TEST_F(IdQueriesTest, IdsExceptLatestAreTheExcessOverTheNewest) {
  add_clip_rows(120, 10);  // c001..c010 pinned
  struct Case {
    std::uint64_t keep;
    HistoryPinFilter pin;
    bool ascending;
    Ids expected;
  };
  const std::vector<Case> cases = {
      {50, HistoryPinFilter::Any, true, clip_row_ids(1, 70)},
      {50, HistoryPinFilter::UnpinnedOnly, true, clip_row_ids(11, 80)},
      {118, HistoryPinFilter::PinnedOnly, false, {"c010", "c009"}},
      {120, HistoryPinFilter::Any, true, {}},
      {500, HistoryPinFilter::Any, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    EXPECT_EQ(ok(history_->query_ids_except_latest(c.keep, c.pin, c.ascending)), c.expected);
  }
  // A timeline row without its clips row does not count.
  add_row("dangling", "clip", 1);
  EXPECT_TRUE(ok(history_->query_ids_except_latest(120, HistoryPinFilter::Any, true)).empty());
}

TEST_F(IdQueriesTest, IntentsReadManagedOnlyForStoredOne) {
  add_row("zero", "clip", 1);
  add_row("one", "doc", 2);
  add_row("two", "template", 3);
  sql("UPDATE history_index SET sync_intent = 1 WHERE id = 'one'");
  sql("UPDATE history_index SET sync_intent = 2 WHERE id = 'two'");
  auto intents = ok(history_->query_intents_for_ids({"zero", "one", "two", "one", "missing"}));
  const std::unordered_map<std::string, db::SyncIntent> expected = {
      {"zero", db::SyncIntent::LocalOnly},
      {"one", db::SyncIntent::Managed},
      {"two", db::SyncIntent::LocalOnly}};
  EXPECT_EQ(intents, expected);
}

}  // namespace
}  // namespace vantorel::kit::history::testing
