#include <gtest/gtest.h>

#include <fmt/format.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::db {
namespace {

using testing::SqlTrace;
using Ids = std::vector<std::string>;
using P = std::pair<std::int64_t, std::int64_t>;

Ids ids_of(const std::vector<HistoryIndexRecord>& rows) {
  Ids out;
  for (const auto& r : rows) out.push_back(r.id);
  return out;
}

class StorageTest : public testing::ClipDatabaseTest {};

TEST_F(StorageTest, AnEmptyTimelineHasZeroTotalsAndNoGroups) {
  EXPECT_EQ(ok(db_->storage().query_storage_totals()), TotalsRow{});
  EXPECT_TRUE(ok(db_->storage().query_storage_by_site()).empty());
  EXPECT_TRUE(ok(db_->storage().query_storage_by_type()).empty());
  EXPECT_TRUE(ok(db_->storage().query_storage_by_device()).empty());
  EXPECT_TRUE(ok(db_->storage().query_storage_by_source_app()).empty());
  EXPECT_TRUE(ok(db_->storage().query_storage_by_preview_type()).empty());
  EXPECT_TRUE(ok(db_->storage().query_storage_by_day(0)).empty());
}

TEST_F(StorageTest, TotalsCountUnaccountedRowsAndUnknownPreviewTypes) {
  put_row(row("c1", "clip", 1, 0));
  EXPECT_EQ(ok(db_->storage().query_storage_totals()), (TotalsRow{0, 1, 1, 1}));
  put_row(row("d1", "doc", 1, 10));
  put_row(row("t1", "template", 1, 20));
  EXPECT_EQ(ok(db_->storage().query_storage_totals()), (TotalsRow{30, 3, 1, 2}));
}

TEST_F(StorageTest, BreakdownsGroupNullKeysTogetherLargestFirst) {
  auto with = [](std::string id, std::int64_t size, std::optional<std::string> site,
                 std::optional<std::string> device, std::optional<std::string> app,
                 std::optional<std::string> preview) {
    auto r = row(std::move(id), "clip", 1, size);
    r.source_site_id = std::move(site);
    r.source_device_id = std::move(device);
    r.source_app_id = std::move(app);
    r.preview_type = std::move(preview);
    return r;
  };
  put_row(with("a", 5, std::nullopt, "d1", "app", "text"));
  put_row(with("b", 0, std::nullopt, "d1", std::nullopt, "text"));
  put_row(with("c", 50, "s1", std::nullopt, "app", std::nullopt));
  auto doc = row("d", "doc", 1, 7);
  put_row(doc);
  EXPECT_EQ(ok(db_->storage().query_storage_by_site()),
            (std::vector<SiteRow>{{"s1", 50, 1}, {std::nullopt, 12, 3}}));
  EXPECT_EQ(ok(db_->storage().query_storage_by_type()),
            (std::vector<TypeRow>{{"clip", 55, 3}, {"doc", 7, 1}}));
  EXPECT_EQ(ok(db_->storage().query_storage_by_device()),
            (std::vector<DeviceRow>{{std::nullopt, 57, 2}, {"d1", 5, 2}}));
  EXPECT_EQ(ok(db_->storage().query_storage_by_source_app()),
            (std::vector<AppRow>{{"app", 55, 2}, {std::nullopt, 7, 2}}));
  EXPECT_EQ(ok(db_->storage().query_storage_by_preview_type()),
            (std::vector<PreviewTypeRow>{{std::nullopt, 57, 2}, {"text", 5, 2}}));
}

TEST_F(StorageTest, DaysFollowTheCallersOffset) {
  put_row(row("a", "clip", 1'700'000'000'000, 3));
  put_row(row("b", "doc", 1'700'000'000'999, 4));
  put_row(row("c", "template", 1'600'000'000'000, 5));
  EXPECT_EQ(ok(db_->storage().query_storage_by_day(0)),
            (std::vector<DayRow>{{"2023-11-14", 7, 2}, {"2020-09-13", 5, 1}}));
  EXPECT_EQ(ok(db_->storage().query_storage_by_day(36000))[0], (DayRow{"2023-11-15", 7, 2}));
  EXPECT_EQ(ok(db_->storage().query_storage_by_day(-86400 * 2))[0], (DayRow{"2023-11-12", 7, 2}));
}

TEST_F(StorageTest, TheSumOverIdsCountsPositiveSizesOnce) {
  put_row(row("a", "clip", 1, 10));
  put_row(row("b", "clip", 1, 0));
  put_row(row("n", "clip", 1, -4));
  EXPECT_EQ(wait(db_->storage().query_ids_byte_size_sum({"a", "a", "b", "n", "zz"})), 10u);
  EXPECT_EQ(wait(db_->storage().query_ids_byte_size_sum({})), 0u);
}

TEST_F(StorageTest, AFailedSumIsReportedAsZeroWithAWarning) {
  ok(db_->run_migration());
  sql("DROP TABLE history_index");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  EXPECT_EQ(wait(db_->storage().query_ids_byte_size_sum({"a"})), 0u);
  const auto record = capture.sink().find_event("byte_size_sum.query_failed");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->message, "reclaim estimate reported as zero");
  EXPECT_EQ(record->level, base::log::Level::Warn);
  EXPECT_EQ(*record->field("error"), "Database: Query: no such table: history_index");
}

TEST_F(StorageTest, SizeBatchesAndTheUnaccountedListing) {
  put_row(row("c", "clip", 1, 0));
  put_row(row("a", "doc", 1, 0));
  put_row(row("b", "clip", 1, 0));
  put_row(row("z", "clip", 1, 9));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ok(db_->storage().query_zero_byte_size_ids(2, 0)),
            (Pairs{{"a", "doc"}, {"b", "clip"}}));
  SqlTrace::start();
  EXPECT_EQ(ok(db_->storage().update_byte_sizes_batch({})), 0u);
  EXPECT_TRUE(SqlTrace::stop().empty());
  EXPECT_EQ(ok(db_->storage().update_byte_sizes_batch({{"a", 10}, {"b", 20}, {"gone", 5}})), 2u);
  EXPECT_EQ(ok(db_->storage().query_zero_byte_size_ids(2, 0)), (Pairs{{"c", "clip"}}));
  EXPECT_EQ(ok(db_->storage().query_all_id_type_byte_size()),
            (std::vector<IdTypeByteSize>{
                {"a", "doc", 10}, {"b", "clip", 20}, {"c", "clip", 0}, {"z", "clip", 9}}));
}

TEST_F(StorageTest, ABudgetKeepsTheNewestClipsAndReturnsTheRestOldestFirst) {
  put_row(row("new", "clip", 300, 60));
  put_row(row("mid", "clip", 200, 50));
  put_row(row("old", "clip", 100, 30));
  put_row(row("doc", "doc", 50, 1000));
  EXPECT_EQ(ok(db_->storage().query_ids_exceeding_bytes(100, false)), (Ids{"old", "mid"}));
  EXPECT_EQ(ok(db_->storage().query_ids_exceeding_bytes(1000, false)), Ids{});
  ok(db_->clips().pin("new"));
  // Leaving pins out: the pinned 60 bytes use no budget and are never returned.
  EXPECT_EQ(ok(db_->storage().query_ids_exceeding_bytes(79, true)), (Ids{"old"}));
  EXPECT_EQ(ok(db_->storage().query_ids_exceeding_bytes(59, false)), (Ids{"old", "mid", "new"}));
}

TEST_F(StorageTest, AZeroBudgetDependsOnMeasuredSizes) {
  put_row(row("a", "clip", 2, 0));
  put_row(row("b", "clip", 1, 0));
  EXPECT_EQ(ok(db_->storage().query_ids_exceeding_bytes(0, false)), Ids{});
  put_row(row("c", "clip", 3, 1));
  EXPECT_EQ(ok(db_->storage().query_ids_exceeding_bytes(0, false)), (Ids{"b", "a", "c"}));
}

TEST_F(StorageTest, VacuumRunsOnALiveDatabase) {
  add_clip("a", 1, 5);
  ok(db_->storage().run_vacuum());
  EXPECT_EQ(count_rows("clips"), 1);
}

// --- Size-ordered listing ------------------------------------------------------------------------

class SizeListingTest : public StorageTest {
 protected:
  SizeListingTest() {
    auto b = row("b", "clip", 1, 50);
    b.source_app_id = "app";
    put_row(b);
    put_row(row("a", "clip", 2, 50));
    put_row(row("m", "clip", 3, 30));
    put_row(row("z", "clip", 4, 0));
  }
};

TEST_F(SizeListingTest, PagesWalkTheSizeOrderWithTotalsOnEveryPage) {
  auto first = ok(db_->storage().query_by_size({}, std::nullopt, 2, true));
  EXPECT_EQ(ids_of(first.rows), (Ids{"b", "a"}));
  EXPECT_EQ(first.next, (SizeCursor{50, "a"}));
  EXPECT_EQ(first.total_count, 3);
  EXPECT_EQ(first.total_bytes, 130);
  EXPECT_EQ(first.unaccounted_count, 1);
  auto second = ok(db_->storage().query_by_size({}, first.next, 2, true));
  EXPECT_EQ(ids_of(second.rows), (Ids{"m"}));
  EXPECT_EQ(second.next, std::nullopt);
  EXPECT_EQ(second.total_count, 3);
  EXPECT_EQ(second.unaccounted_count, 1);

  auto ascending = ok(db_->storage().query_by_size({}, std::nullopt, 10, false));
  EXPECT_EQ(ids_of(ascending.rows), (Ids{"m", "a", "b"}));
  EXPECT_EQ(ascending.next, std::nullopt);
}

TEST_F(SizeListingTest, AFullLastPageStillCarriesACursor) {
  auto page = ok(db_->storage().query_by_size({}, std::nullopt, 3, true));
  ASSERT_EQ(page.rows.size(), 3u);
  ASSERT_TRUE(page.next.has_value());
  auto after = ok(db_->storage().query_by_size({}, page.next, 3, true));
  EXPECT_TRUE(after.rows.empty());
  EXPECT_EQ(after.next, std::nullopt);
}

TEST_F(SizeListingTest, TheFiltersThatEachFigureHonours) {
  auto ranged =
      ok(db_->storage().query_by_size({.byte_size_range = P{40, 60}}, std::nullopt, 10, true));
  EXPECT_EQ(ids_of(ranged.rows), (Ids{"b", "a"}));
  EXPECT_EQ(ranged.total_count, 2);
  EXPECT_EQ(ranged.unaccounted_count, 1);

  // The totals do not honour the missing-application flag; the page and the unaccounted count do.
  auto missing =
      ok(db_->storage().query_by_size({.source_app_missing = true}, std::nullopt, 10, true));
  EXPECT_EQ(ids_of(missing.rows), (Ids{"a", "m"}));
  EXPECT_EQ(missing.total_count, 3);
  EXPECT_EQ(missing.total_bytes, 130);
  EXPECT_EQ(missing.unaccounted_count, 1);

  EXPECT_EQ(ok(db_->storage().query_size_totals_with_filter({.source_app_id = "app"})), (P{1, 50}));
  EXPECT_EQ(ok(db_->storage().query_unaccounted_count_with_filter({.kinds = {"doc"}})), 0);

  auto none = ok(db_->storage().query_by_size({.ids = Ids{}}, std::nullopt, 10, true));
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.total_count, 0);
  EXPECT_EQ(none.total_bytes, 0);
  EXPECT_EQ(none.unaccounted_count, 0);

  auto some = ok(db_->storage().query_by_size({.ids = Ids{"m", "z", "m"}}, std::nullopt, 10, true));
  EXPECT_EQ(ids_of(some.rows), (Ids{"m"}));
  EXPECT_EQ(some.total_count, 1);
  EXPECT_EQ(some.unaccounted_count, 1);
}

// --- Preview types, live ids and intents ---------------------------------------------------------

TEST_F(StorageTest, LiveIdsAndThePreviewTypeBackfill) {
  put_row(row("c", "clip", 1));
  put_row(row("a", "clip", 1));
  put_row(row("b", "clip", 1));
  EXPECT_TRUE(ok(db_->clips().query_live_ids_by_type("doc")).empty());
  EXPECT_EQ(ok(db_->clips().query_live_ids_by_type("clip")).size(), 3u);
  EXPECT_EQ(ok(db_->clips().query_null_preview_type_ids("clip", 2, 0)), (Ids{"a", "b"}));
  EXPECT_EQ(ok(db_->clips().update_history_index_preview_types_batch(
                {{"a", "text"}, {"b", "image"}, {"b", "video"}, {"gone", "x"}})),
            3u);
  EXPECT_EQ(ok(db_->clips().query_null_preview_type_ids("clip", 2, 0)), (Ids{"c"}));
  EXPECT_EQ(scalar<std::string>("SELECT preview_type FROM history_index WHERE id = 'b'"), "video");
  EXPECT_EQ(ok(db_->clips().update_history_index_preview_types_batch({})), 0u);
  ok(db_->clips().delete_by_id("a"));
  EXPECT_FALSE(ok(db_->clips().query_live_ids_by_type("clip")).contains("a"));
}

TEST_F(StorageTest, IntentsAreReadAndOnlyEverRaised) {
  put_row(row("x", "clip", 1));
  auto odd = row("y", "doc", 1);
  odd.sync_intent = 5;
  put_row(odd);
  EXPECT_EQ(ok(db_->clips().query_intents_for_ids({"x", "x", "y", "zz"})),
            (std::unordered_map<std::string, SyncIntent>{{"x", SyncIntent::LocalOnly},
                                                         {"y", SyncIntent::LocalOnly}}));
  ok(db_->clips().set_intent_managed("x"));
  ok(db_->clips().set_intent_managed("x"));
  ok(db_->clips().set_intent_managed("nobody"));
  EXPECT_EQ(ok(db_->clips().query_intents_for_ids({"x"})).at("x"), SyncIntent::Managed);
  EXPECT_TRUE(ok(db_->clips().query_intents_for_ids({})).empty());
}

TEST_F(StorageTest, LiveApplicationIdentifiersComeFromClipRowsOnly) {
  auto clip_row = [](std::string id, std::optional<std::string> app, std::string type) {
    auto r = row(std::move(id), std::move(type), 1);
    r.source_app_id = std::move(app);
    return r;
  };
  put_row(clip_row("1", "app1", "clip"));
  put_row(clip_row("2", "app1", "clip"));
  put_row(clip_row("3", std::nullopt, "clip"));
  put_row(clip_row("4", "app2", "doc"));
  EXPECT_EQ(ok(db_->clips().query_live_clip_app_identifiers()), (std::set<std::string>{"app1"}));
}

}  // namespace
}  // namespace vantorel::kit::db
