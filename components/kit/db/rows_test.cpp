#include "components/kit/db/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "components/kit/db/clip_db_test_support.h"
#include "components/kit/db/keyed_rows.h"

namespace vantorel::kit::db {
namespace {

using foundation::database::Row;

class RowsTest : public testing::ClipDatabaseTest {
 protected:
  // The column names of `table` in stored order, as the migrated file has them.
  std::vector<std::string> stored_columns(std::string_view table) {
    auto conn = raw();
    auto names = conn->query_all("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table},
                                 [](const Row& r) { return r.get<std::string>(0); });
    EXPECT_TRUE(names.has_value());
    return names ? *names : std::vector<std::string>{};
  }

  template <class Descriptor>
  void expect_matches_schema(const Descriptor& rows) {
    const std::vector<std::string> described(rows.names().begin(), rows.names().end());
    EXPECT_EQ(described, stored_columns(rows.table())) << rows.table();
  }
};

TEST_F(RowsTest, EveryDescriptorListsItsTablesColumnsInStoredOrder) {
  ok(db_->run_migration());
  expect_matches_schema(rows::kClip);
  expect_matches_schema(rows::kClipApp);
  expect_matches_schema(rows::kClipSite);
  expect_matches_schema(rows::kClipDevice);
  expect_matches_schema(rows::kClipSender);
  expect_matches_schema(rows::kHistoryIndex);
  expect_matches_schema(rows::kDoc);
  expect_matches_schema(rows::kDocSnapshot);
  expect_matches_schema(rows::kTemplate);
}

TEST_F(RowsTest, ColumnListsAndInsertTextFollowTheColumns) {
  EXPECT_EQ(rows::kClipSite.columns(), "id, url");
  EXPECT_EQ(rows::kClipSite.qualified_columns(), "clip_sites.id, clip_sites.url");
  EXPECT_EQ(rows::kClipSite.insert_sql(), "INSERT INTO clip_sites (id, url) VALUES (?, ?)");
}

TEST_F(RowsTest, ABoundRecordReadsBackEqualWithNullsForAbsentValues) {
  ok(db_->run_migration());
  auto conn = raw();
  const std::vector<HistoryIndexRecord> records = {
      HistoryIndexRecord::clip_full("c", 1, 2, "image", 3, "a", "s", "d", "x", 40,
                                    SyncIntent::Managed),
      HistoryIndexRecord::template_with_byte_size("t", 5, 6, 0, SyncIntent::LocalOnly),
  };
  for (const auto& record : records) {
    ASSERT_TRUE(conn->execute(rows::kHistoryIndex.insert_sql(), rows::kHistoryIndex.bind(record)));
    auto back = conn->query_one(
        fmt::format("SELECT {} FROM history_index WHERE id = ?", rows::kHistoryIndex.columns()),
        {record.id}, [](const Row& r) { return rows::kHistoryIndex.read(r); });
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, record);
  }
  EXPECT_EQ(scalar<std::int64_t>("SELECT COUNT(*) FROM history_index WHERE id = 't' AND "
                                 "pinned_at IS NULL AND preview_type IS NULL"),
            1);
}

TEST_F(RowsTest, AnUpdateWritesRequiredColumnsAndOnlyThePresentOptionalOnes) {
  ok(db_->run_migration());
  auto conn = raw();
  const TemplateRecord stored{.id = "t", .name = "n", .description = "d", .revision = 1};
  ASSERT_TRUE(keyed_rows::insert(*conn, rows::kTemplate, stored).has_value());
  auto updated = keyed_rows::update(*conn, rows::kTemplate,
                                    TemplateRecord{.id = "t", .category = "c", .revision = 2});
  ASSERT_TRUE(updated.has_value()) << updated.error().to_string();
  EXPECT_EQ(
      *updated,
      (TemplateRecord{.id = "t", .name = "n", .description = "d", .category = "c", .revision = 2}));
  auto missing = keyed_rows::update(*conn, rows::kTemplate, TemplateRecord{.id = "none"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "Query: Query returned no rows");
}

}  // namespace
}  // namespace vantorel::kit::db
