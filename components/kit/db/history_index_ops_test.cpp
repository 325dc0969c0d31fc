#include "components/kit/db/history_index_ops.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::db {
namespace {

namespace ops = history_index_ops;
using testing::SqlTrace;

class HistoryIndexOpsTest : public testing::ClipDatabaseTest {
 protected:
  HistoryIndexOpsTest() {
    ok(db_->run_migration());
    conn_ = raw();
  }

  HistoryIndexRecord get(const std::string& id) {
    auto r = ops::query_by_id(*conn_, id);
    EXPECT_TRUE(r.has_value());
    EXPECT_TRUE(r->has_value()) << id;
    return r->value_or(HistoryIndexRecord{});
  }

  static NewHistoryIndexRecord clip_row(std::string id, std::int64_t byte_size, SyncIntent intent) {
    return NewHistoryIndexRecord::clip_full(std::move(id), 10, 20, "text", std::nullopt, "app",
                                            std::nullopt, std::nullopt, std::nullopt, byte_size,
                                            intent);
  }

  std::unique_ptr<foundation::database::Connection> conn_;
};

TEST_F(HistoryIndexOpsTest, UpsertOfANewIdInsertsTheRecordUnchanged) {
  ASSERT_TRUE(ops::upsert(*conn_, clip_row("a", 1200, SyncIntent::Managed)).has_value());
  EXPECT_EQ(get("a"), (HistoryIndexRecord{"a", "clip", 10, 20, std::nullopt, "app", std::nullopt,
                                          std::nullopt, std::nullopt, "text", 1200, 1}));
}

TEST_F(HistoryIndexOpsTest, UpsertKeepsTheStoredSizeAndAManagedIntent) {
  struct Case {
    std::int64_t stored_size;
    SyncIntent stored_intent;
    std::int64_t new_size;
    SyncIntent new_intent;
    std::int64_t want_size;
    std::int16_t want_intent;
  };
  const std::vector<Case> cases = {
      {1200, SyncIntent::LocalOnly, 500, SyncIntent::LocalOnly, 1200, 0},
      {0, SyncIntent::LocalOnly, 500, SyncIntent::LocalOnly, 0, 0},
      {7, SyncIntent::Managed, 7, SyncIntent::LocalOnly, 7, 1},
      {7, SyncIntent::LocalOnly, 7, SyncIntent::Managed, 7, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const std::string id = fmt::format("id{}", i);
    ASSERT_TRUE(ops::upsert(*conn_, clip_row(id, c.stored_size, c.stored_intent)).has_value());
    ASSERT_TRUE(ops::upsert(*conn_, clip_row(id, c.new_size, c.new_intent)).has_value());
    EXPECT_EQ(get(id).byte_size, c.want_size) << i;
    EXPECT_EQ(get(id).sync_intent, c.want_intent) << i;
  }
}

TEST_F(HistoryIndexOpsTest, UpsertKeepsStoredOptionalColumnsWhenTheRecordHasNone) {
  auto pinned = clip_row("a", 1, SyncIntent::LocalOnly);
  pinned.pinned_at = 99;
  pinned.source_site_id = "site";
  ASSERT_TRUE(ops::upsert(*conn_, pinned).has_value());

  auto bare = NewHistoryIndexRecord::clip_full("a", 11, 21, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, 0, SyncIntent::LocalOnly);
  ASSERT_TRUE(ops::upsert(*conn_, bare).has_value());
  auto r = get("a");
  EXPECT_EQ(r.pinned_at, 99);
  EXPECT_EQ(r.preview_type, "text");
  EXPECT_EQ(r.source_app_id, "app");
  EXPECT_EQ(r.source_site_id, "site");
  EXPECT_EQ(r.created_at, 11);  // always replaced
  EXPECT_EQ(r.updated_at, 21);

  auto repinned = bare;
  repinned.pinned_at = 100;
  repinned.preview_type = "image";
  ASSERT_TRUE(ops::upsert(*conn_, repinned).has_value());
  EXPECT_EQ(get("a").pinned_at, 100);
  EXPECT_EQ(get("a").preview_type, "image");
}

TEST_F(HistoryIndexOpsTest, SingleRowWritesChangeOnlyExistingRows) {
  ASSERT_TRUE(ops::upsert(*conn_, clip_row("a", 1, SyncIntent::LocalOnly)).has_value());
  ASSERT_TRUE(ops::touch(*conn_, "a", 555).has_value());
  ASSERT_TRUE(ops::update_byte_size(*conn_, "a", 77).has_value());
  ASSERT_TRUE(ops::update_sync_intent(*conn_, "a", SyncIntent::Managed).has_value());
  EXPECT_EQ(get("a").updated_at, 555);
  EXPECT_EQ(get("a").byte_size, 77);
  EXPECT_EQ(get("a").sync_intent, 1);
  ASSERT_TRUE(ops::update_sync_intent(*conn_, "a", SyncIntent::LocalOnly).has_value());
  EXPECT_EQ(get("a").sync_intent, 0);
  for (auto r : {ops::touch(*conn_, "missing", 1), ops::update_byte_size(*conn_, "missing", 1),
                 ops::delete_by_id(*conn_, "missing")}) {
    EXPECT_TRUE(r.has_value());
  }
  ASSERT_TRUE(ops::delete_by_id(*conn_, "a").has_value());
  EXPECT_FALSE(ops::query_by_id(*conn_, "a")->has_value());
}

TEST_F(HistoryIndexOpsTest, DeleteByIdsRemovesRepeatsAndCountsRows) {
  ASSERT_TRUE(ops::upsert(*conn_, clip_row("a", 1, SyncIntent::LocalOnly)).has_value());
  EXPECT_EQ(ops::delete_by_ids(*conn_, {"a", "a", "b"}).value(), 1u);
  SqlTrace::start();
  EXPECT_EQ(ops::delete_by_ids(*conn_, {}).value(), 0u);
  EXPECT_TRUE(SqlTrace::stop().empty());
}

TEST_F(HistoryIndexOpsTest, LongIdListsAreBoundNineHundredAtATime) {
  std::vector<std::string> ids;
  for (int i = 0; i < 1801; ++i) {
    ids.push_back(fmt::format("id{:04}", i));
    ASSERT_TRUE(ops::upsert(*conn_, clip_row(ids.back(), 1, SyncIntent::LocalOnly)).has_value());
  }
  auto with_repeats = ids;
  with_repeats.insert(with_repeats.end(), ids.begin(), ids.begin() + 10);

  SqlTrace::start();
  auto rows = ops::query_by_ids(*conn_, with_repeats);
  auto statements = SqlTrace::stop();
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->size(), 1801u);
  std::vector<std::size_t> bound;
  for (const auto& s : statements) bound.push_back(testing::placeholder_count(s));
  EXPECT_EQ(bound, (std::vector<std::size_t>{900, 900, 1}));

  SqlTrace::start();
  EXPECT_EQ(ops::delete_by_ids(*conn_, with_repeats).value(), 1801u);
  statements = SqlTrace::stop();
  bound.clear();
  for (const auto& s : statements) bound.push_back(testing::placeholder_count(s));
  EXPECT_EQ(bound, (std::vector<std::size_t>{900, 900, 1}));
}

TEST_F(HistoryIndexOpsTest, QueryByIdsReturnsEachRowOnce) {
  ASSERT_TRUE(ops::upsert(*conn_, clip_row("a", 1, SyncIntent::LocalOnly)).has_value());
  ASSERT_TRUE(ops::upsert(*conn_, clip_row("b", 1, SyncIntent::LocalOnly)).has_value());
  auto rows = ops::query_by_ids(*conn_, {"b", "a", "b", "x"});
  ASSERT_TRUE(rows.has_value());
  std::vector<std::string> ids;
  for (const auto& r : *rows) ids.push_back(r.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ops::query_by_ids(*conn_, {})->empty());
}

TEST_F(HistoryIndexOpsTest, PagedReadsAndCountsByKind) {
  for (int i = 0; i < 30; ++i) {
    auto doc = NewHistoryIndexRecord::doc_full(fmt::format("d{:02}", i), 0, 1000 + i, std::nullopt,
                                               std::nullopt, 0, SyncIntent::LocalOnly);
    ASSERT_TRUE(ops::upsert(*conn_, doc).has_value());
    auto tpl = NewHistoryIndexRecord::template_with_byte_size(fmt::format("t{:02}", i), 0, 2000 + i,
                                                              0, SyncIntent::LocalOnly);
    if (i < 5) {
      ASSERT_TRUE(ops::upsert(*conn_, tpl).has_value());
    }
  }
  auto page = ops::query_paged(*conn_, std::nullopt, 20, false, "doc");
  ASSERT_TRUE(page.has_value());
  ASSERT_EQ(page->size(), 20u);
  EXPECT_EQ(page->front().id, "d29");
  EXPECT_EQ(page->back().id, "d10");
  auto next = ops::query_paged(*conn_, 20, 20, false, "doc");
  ASSERT_EQ(next->size(), 10u);
  EXPECT_EQ(next->front().id, "d09");
  auto oldest = ops::query_paged(*conn_, std::nullopt, 2, true, std::nullopt);
  EXPECT_EQ(oldest->front().id, "d00");
  EXPECT_EQ(ops::count(*conn_, "template").value(), 5);
  EXPECT_EQ(ops::count(*conn_, std::nullopt).value(), 35);
  EXPECT_EQ(ops::count_pinned_unified(*conn_).value(), 0);
  auto pinned_doc =
      NewHistoryIndexRecord::doc_full("d00", 0, 1, 5, std::nullopt, 0, SyncIntent::LocalOnly);
  ASSERT_TRUE(ops::upsert(*conn_, pinned_doc).has_value());
  EXPECT_EQ(ops::count_pinned_unified(*conn_).value(), 1);
}

TEST_F(HistoryIndexOpsTest, ByteSizeBatchesApplyEveryPairInOrder) {
  ASSERT_TRUE(ops::upsert(*conn_, clip_row("a", 1, SyncIntent::LocalOnly)).has_value());
  EXPECT_EQ(ops::update_byte_sizes_batch(*conn_, {{"a", 10}, {"a", 20}, {"x", 5}}).value(), 2u);
  EXPECT_EQ(get("a").byte_size, 20);
  EXPECT_EQ(ops::update_byte_sizes_batch(*conn_, {}).value(), 0u);
}

TEST_F(HistoryIndexOpsTest, TheWhitelistHoldsExactlyTheDistinctIds) {
  ASSERT_TRUE(prepare_history_whitelist(*conn_, {}).has_value());
  EXPECT_EQ(
      conn_->query_scalar<std::int64_t>("SELECT COUNT(*) FROM temp_history_whitelist").value(), 0);
  ASSERT_TRUE(prepare_history_whitelist(*conn_, {"x", "x"}).has_value());
  EXPECT_EQ(
      conn_->query_scalar<std::int64_t>("SELECT COUNT(*) FROM temp_history_whitelist").value(), 1);
  std::vector<std::string> many;
  for (int i = 0; i < 2000; ++i) many.push_back(fmt::format("w{}", i % 1500));
  ASSERT_TRUE(prepare_history_whitelist(*conn_, many).has_value());
  EXPECT_EQ(
      conn_->query_scalar<std::int64_t>("SELECT COUNT(*) FROM temp_history_whitelist").value(),
      1500);
  EXPECT_FALSE(conn_->in_transaction());
  // Inside a caller's transaction the chunks nest and the transaction stays open.
  ASSERT_TRUE(conn_->execute_batch("BEGIN IMMEDIATE").has_value());
  ASSERT_TRUE(prepare_history_whitelist(*conn_, {"y"}).has_value());
  EXPECT_TRUE(conn_->in_transaction());
  ASSERT_TRUE(conn_->execute_batch("COMMIT").has_value());
}

TEST(DedupIds, KeepsTheFirstCopyOfEachIdInOrder) {
  EXPECT_EQ(dedup_ids({"b", "a", "b", "c", "a"}), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(dedup_ids({"A", "a", " a"}), (std::vector<std::string>{"A", "a", " a"}));
  EXPECT_TRUE(dedup_ids({}).empty());
}

}  // namespace
}  // namespace vantorel::kit::db
