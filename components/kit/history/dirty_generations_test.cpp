#include "components/kit/history/dirty_generations.h"

#include <string>

#include <gtest/gtest.h>

#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::history {
namespace {

using foundation::errors::ErrorKind;

class DirtyGenerationsTest : public db::testing::ClipDatabaseTest {
 protected:
  std::uint64_t mark(const std::string& id) {
    auto g = wait(mark_reindex_dirty(*db_, id));
    EXPECT_TRUE(g) << (g ? "" : g.error().to_string());
    return g.value_or(0);
  }
  bool clear(const std::string& id, std::uint64_t generation, bool owns_index = true) {
    auto r = wait(clear_reindex_dirty_if_generation(*db_, owns_index, id, generation));
    EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
    return r.value_or(false);
  }
  std::int64_t queued_at(const std::string& id) {
    return scalar<std::int64_t>("SELECT queued_at FROM search_reindex_dirty WHERE clip_id = '" +
                                id + "'");
  }
};

TEST_F(DirtyGenerationsTest, OnlyTheLatestMarksGenerationClearsIt) {
  const std::uint64_t first = mark("a");
  const std::uint64_t second = mark("a");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(queued_at("a"), static_cast<std::int64_t>(second));
  EXPECT_FALSE(clear("a", first));
  EXPECT_EQ(count_rows("search_reindex_dirty"), 1);
  EXPECT_TRUE(clear("a", second));
  EXPECT_EQ(count_rows("search_reindex_dirty"), 0);
  EXPECT_FALSE(clear("a", second));
}

TEST_F(DirtyGenerationsTest, MarksOfDifferentItemsTakeConsecutiveGenerations) {
  EXPECT_EQ(mark("a"), 1u);
  EXPECT_EQ(mark("b"), 2u);
  EXPECT_EQ(queued_at("a"), 1);
  EXPECT_EQ(queued_at("b"), 2);
  EXPECT_FALSE(clear("a", 2));  // b's generation does not clear a
  EXPECT_TRUE(clear("b", 2));
  EXPECT_EQ(queued_at("a"), 1);
}

TEST_F(DirtyGenerationsTest, AMissingStateRowIsSeededAboveTheLargestStoredMark) {
  ok(db_->run_migration());
  sql("DELETE FROM search_index_state; INSERT INTO search_reindex_dirty VALUES "
      "('legacy', 1700000000)");
  EXPECT_EQ(mark("new"), 1'700'000'001u);
  sql("DELETE FROM search_index_state; DELETE FROM search_reindex_dirty");
  EXPECT_EQ(mark("fresh"), 1u);
}

TEST_F(DirtyGenerationsTest, WithoutTheSearchIndexAClearRemovesNothing) {
  const std::uint64_t g = mark("a");
  db::testing::SqlTrace::start();
  EXPECT_FALSE(clear("a", g, /*owns_index=*/false));
  EXPECT_TRUE(db::testing::SqlTrace::stop().empty());
  EXPECT_EQ(queued_at("a"), static_cast<std::int64_t>(g));
  EXPECT_TRUE(clear("a", g, /*owns_index=*/true));
}

TEST_F(DirtyGenerationsTest, AGenerationBeyondTheStoredRangeMatchesNothing) {
  mark("a");
  EXPECT_FALSE(clear("a", std::uint64_t{1} << 63));
  EXPECT_FALSE(clear("a", ~std::uint64_t{0}));
  EXPECT_EQ(count_rows("search_reindex_dirty"), 1);
}

TEST_F(DirtyGenerationsTest, DatabaseFailuresComeBackAsDatabaseErrors) {
  mark("a");
  sql("CREATE TRIGGER refuse_mark BEFORE INSERT ON search_reindex_dirty "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  sql("CREATE TRIGGER refuse_clear BEFORE DELETE ON search_reindex_dirty "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto marked = wait(mark_reindex_dirty(*db_, "b"));
  ASSERT_FALSE(marked);
  EXPECT_EQ(marked.error().kind(), ErrorKind::Database);
  EXPECT_EQ(marked.error().to_string(), "Database: Database: Query: refused");
  EXPECT_EQ(scalar<std::int64_t>("SELECT dirty_generation FROM search_index_state"), 1);

  auto cleared = wait(clear_reindex_dirty_if_generation(*db_, true, "a", 1));
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().kind(), ErrorKind::Database);
  EXPECT_EQ(count_rows("search_reindex_dirty"), 1);
}

}  // namespace
}  // namespace vantorel::kit::history
