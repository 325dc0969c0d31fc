#include <gtest/gtest.h>

#include <fmt/format.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::db {
namespace {

using namespace std::chrono_literals;
using testing::SqlTrace;
using Ids = std::vector<std::string>;
using IdSet = std::unordered_set<std::string>;

class DeletesTest : public testing::ClipDatabaseTest {
 protected:
  std::string tombstone(const std::string& id) {
    return scalar<std::string>(fmt::format(
        "SELECT COALESCE((SELECT kind || ',' || deleted_at || ',' || cloud_confirmed FROM "
        "tombstones WHERE id = '{}'), 'none')",
        id));
  }
  std::int64_t now() const { return clock_->now_millis(); }
};

TEST_F(DeletesTest, PlainDeletesRemoveClipAndTimelineRowsWithoutTombstones) {
  add_clip("a", 1);
  add_clip("b", 2);
  ok(db_->clips().delete_by_id("a"));
  ok(db_->clips().delete_by_id("never"));
  EXPECT_EQ(count_rows("clips"), 1);
  EXPECT_EQ(count_rows("history_index"), 1);
  ok(db_->clips().delete_by_ids({"b", "b", "zz"}));
  EXPECT_EQ(count_rows("clips"), 0);
  EXPECT_EQ(count_rows("history_index"), 0);
  EXPECT_EQ(count_rows("tombstones"), 0);
}

TEST_F(DeletesTest, EmptyListsTouchNothingNotEvenTheMigrations) {
  SqlTrace::start();
  ok(db_->clips().delete_by_ids({}));
  ok(db_->tombstones().delete_by_ids_tombstoned({}));
  EXPECT_TRUE(ok(db_->tombstones().query_deleted_clip_ids({})).empty());
  EXPECT_TRUE(ok(db_->tombstones().query_tombstoned_ids({})).empty());
  EXPECT_TRUE(SqlTrace::stop().empty());
  EXPECT_FALSE(db_->database().is_migrated());
}

TEST_F(DeletesTest, LongListsAreDeletedNineHundredAtATimeWithOneTombstoneEach) {
  ok(db_->run_migration());
  sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1800) "
      "INSERT INTO history_index (id, type, created_at, updated_at) "
      "SELECT printf('c%04d', i), CASE WHEN i = 5 THEN 'template' ELSE 'clip' END, i, i FROM n");
  Ids ids;
  for (int i = 0; i < 1801; ++i) ids.push_back(fmt::format("c{:04}", i));
  auto with_repeats = ids;
  with_repeats.push_back(ids[0]);
  SqlTrace::start();
  ok(db_->tombstones().delete_by_ids_tombstoned(with_repeats));
  const auto statements = SqlTrace::stop();
  std::vector<std::size_t> clip_deletes;
  for (const auto& s : statements) {
    if (s.starts_with("DELETE FROM clips")) clip_deletes.push_back(testing::placeholder_count(s));
  }
  EXPECT_EQ(clip_deletes, (std::vector<std::size_t>{900, 900, 1}));
  EXPECT_EQ(count_rows("history_index"), 0);
  EXPECT_EQ(count_rows("tombstones"), 1801);
  EXPECT_EQ(scalar<std::int64_t>("SELECT COUNT(DISTINCT deleted_at) FROM tombstones"), 1);
  EXPECT_EQ(tombstone("c0005"), fmt::format("template,{},0", now()));
  EXPECT_EQ(tombstone("c0006"), fmt::format("clip,{},0", now()));
}

TEST_F(DeletesTest, ATombstoneTakesTheTimelineKindOrClip) {
  add_clip("c1", 1);
  put_row(row("t1", "template", 1));
  ok(db_->tombstones().delete_tombstoned("c1"));
  ok(db_->tombstones().delete_tombstoned("t1"));
  ok(db_->tombstones().delete_tombstoned("gone"));
  EXPECT_EQ(tombstone("c1"), fmt::format("clip,{},0", now()));
  EXPECT_EQ(tombstone("t1"), fmt::format("template,{},0", now()));
  EXPECT_EQ(tombstone("gone"), fmt::format("clip,{},0", now()));
  EXPECT_EQ(count_rows("clips"), 0);
  EXPECT_EQ(count_rows("history_index"), 0);
}

TEST_F(DeletesTest, DeletingAgainRenewsAConfirmedTombstone) {
  ok(db_->tombstones().delete_tombstoned("c1"));
  EXPECT_EQ(ok(db_->tombstones().confirm_tombstone("c1")), 1u);
  EXPECT_EQ(ok(db_->tombstones().confirm_tombstone("c1")), 1u);
  const auto first = now();
  EXPECT_EQ(tombstone("c1"), fmt::format("clip,{},1", first));
  EXPECT_EQ(ok(db_->tombstones().confirm_tombstone("none")), 0u);
  clock_->advance(5s);
  ok(db_->tombstones().delete_by_ids_tombstoned({"c1"}));
  EXPECT_EQ(tombstone("c1"), fmt::format("clip,{},0", now()));
}

TEST_F(DeletesTest, ConfirmedTombstonesExpireAfterSevenDaysToTheMillisecond) {
  ok(db_->run_migration());
  const std::int64_t ttl = TombstoneStore::kTombstoneTtlMillis;
  sql(fmt::format(
      "INSERT INTO tombstones VALUES ('live', 'clip', {0}, 1), ('edge', 'clip', {1}, 1), "
      "('old-unconfirmed', 'clip', 1, 0), ('doc-live', 'doc', {0}, 0), ('tpl', 'template', {0}, 1)",
      now() - ttl + 1, now() - ttl));
  const Ids asked = {"live", "edge", "old-unconfirmed", "doc-live", "tpl", "unknown"};
  EXPECT_EQ(ok(db_->tombstones().query_deleted_clip_ids(asked)),
            (IdSet{"live", "old-unconfirmed"}));
  EXPECT_EQ(ok(db_->tombstones().query_tombstoned_ids(asked)),
            (IdSet{"live", "old-unconfirmed", "doc-live", "tpl"}));
  {
    base::log::ScopedLogCapture capture(base::log::Level::Debug);
    EXPECT_EQ(ok(db_->tombstones().prune_expired_tombstones()), 1u);
    const auto record = capture.sink().find_event("tombstone_prune.completed");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record->field("count"), "1");
    EXPECT_EQ(record->target, "vantorel_kit::db");
  }
  EXPECT_EQ(tombstone("edge"), "none");
  EXPECT_EQ(tombstone("old-unconfirmed"), "clip,1,0");
  clock_->advance(std::chrono::milliseconds(1));
  EXPECT_EQ(ok(db_->tombstones().prune_expired_tombstones()),
            2u);                           // "live" and "tpl" have expired too
  EXPECT_EQ(count_rows("tombstones"), 2);  // the unconfirmed ones stay
}

TEST_F(DeletesTest, ClearAllKeepsDocsTemplatesTombstonesAndMarks) {
  add_clip("c1", 1);
  add_clip("c2", 2);
  put_row(row("d1", "doc", 3));
  put_row(row("t1", "template", 4));
  ok(db_->tombstones().delete_tombstoned("c2"));
  ok(db_->clips().mark_dirty_generation("c1"));
  ok(db_->clips().clear_all());
  EXPECT_EQ(count_rows("clips"), 0);
  EXPECT_EQ(scalar<std::string>("SELECT group_concat(id, ',') FROM "
                                "(SELECT id FROM history_index ORDER BY id)"),
            "d1,t1");
  EXPECT_EQ(count_rows("tombstones"), 1);
  EXPECT_EQ(count_rows("search_reindex_dirty"), 1);
}

// --- Search reindex marks ------------------------------------------------------------------------

TEST_F(DeletesTest, MarksTakeIncreasingGenerationsAndClearOnlyWithTheirOwn) {
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("a")), 1u);
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("b")), 2u);
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("c")), 3u);
  EXPECT_EQ(scalar<std::string>("SELECT dirty_generation || ',' || indexed_generation FROM "
                                "search_index_state"),
            "3,0");
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("a")), 4u);
  EXPECT_EQ(scalar<std::int64_t>("SELECT queued_at FROM search_reindex_dirty WHERE clip_id = 'a'"),
            4);
  EXPECT_EQ(ok(db_->clips().clear_dirty_flag_if_generation("a", 1)), 0u);
  EXPECT_EQ(ok(db_->clips().clear_dirty_flag_if_generation("a", 4)), 1u);
  EXPECT_EQ(ok(db_->clips().clear_dirty_flag_if_generation("a", 4)), 0u);
  EXPECT_EQ(ok(db_->clips().clear_dirty_flag_if_generation("nobody", 1)), 0u);
  EXPECT_EQ(count_rows("search_reindex_dirty"), 2);
}

TEST_F(DeletesTest, AMissingLedgerIsSeededAboveMarksHoldingSeconds) {
  ok(db_->run_migration());
  sql("DELETE FROM search_index_state; INSERT INTO search_reindex_dirty VALUES "
      "('old1', 1700000000), ('old2', 1700000100)");
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("new")), 1'700'000'101u);
  sql("DELETE FROM search_index_state; DELETE FROM search_reindex_dirty");
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("x")), 1u);
}

TEST_F(DeletesTest, AFailedMarkLeavesCounterAndMarksAsTheyWere) {
  ok(db_->clips().mark_dirty_generation("a"));
  sql("CREATE TRIGGER refuse BEFORE INSERT ON search_reindex_dirty "
      "WHEN NEW.clip_id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto r = wait(db_->clips().mark_dirty_generation("bad"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "Database: Query: refused");
  EXPECT_EQ(scalar<std::int64_t>("SELECT dirty_generation FROM search_index_state"), 1);
  EXPECT_EQ(ok(db_->clips().mark_dirty_generation("b")), 2u);
}

TEST_F(DeletesTest, TheStepOfAMarkRunsOnTheCallersTransaction) {
  ok(db_->run_migration());
  auto r = wait(db_->database().run_transaction([](foundation::database::Connection& c) {
    auto g1 = ClipStore::mark_dirty_generation_tx(c, "a");
    auto g2 = ClipStore::mark_dirty_generation_tx(c, "b");
    return foundation::database::Result<std::pair<std::uint64_t, std::uint64_t>>(
        std::pair(g1.value_or(0), g2.value_or(0)));
  }));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
}

// --- Retention policy row ------------------------------------------------------------------------

TEST_F(DeletesTest, TheRetentionRowStoresThePolicyAndTheLastRun) {
  EXPECT_EQ(ok(db_->storage().get_last_executed_at()), std::nullopt);
  EXPECT_EQ(ok(db_->storage().get_retention_policy_row()), std::nullopt);
  ok(db_->storage().mark_retention_executed_row(5));
  EXPECT_EQ(count_rows("retention_policy"), 0);

  const std::string policy = "{ \"max_days\": 30, \"ünï\": [1,\n2] }";
  ok(db_->storage().upsert_retention_policy_row(policy, 100));
  EXPECT_EQ(ok(db_->storage().get_last_executed_at()),
            std::optional<std::optional<std::int64_t>>(std::optional<std::int64_t>{}));
  EXPECT_EQ(ok(db_->storage().get_retention_policy_row()),
            (RetentionPolicyRow{policy, std::nullopt}));
  ok(db_->storage().mark_retention_executed_row(200));
  ok(db_->storage().upsert_retention_policy_row("{}", 300));
  EXPECT_EQ(ok(db_->storage().get_retention_policy_row()), (RetentionPolicyRow{"{}", 200}));
  EXPECT_EQ(ok(db_->storage().get_last_executed_at()),
            std::optional<std::optional<std::int64_t>>(200));
  EXPECT_EQ(scalar<std::int64_t>("SELECT updated_at FROM retention_policy"), 300);
}

}  // namespace
}  // namespace vantorel::kit::db
