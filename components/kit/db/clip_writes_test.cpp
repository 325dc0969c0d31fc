#include <gtest/gtest.h>

#include <fmt/format.h>

#include "components/kit/db/clip_db_test_support.h"
#include "components/kit/db/history_index_ops.h"

namespace vantorel::kit::db {
namespace {

using namespace std::chrono_literals;

class ClipWritesTest : public testing::ClipDatabaseTest {
 protected:
  HistoryIndexRecord timeline(const std::string& id) {
    auto conn = raw();
    auto r = history_index_ops::query_by_id(*conn, id);
    EXPECT_TRUE(r.has_value() && r->has_value()) << id;
    return r && *r ? **r : HistoryIndexRecord{};
  }
  std::int64_t now() const { return clock_->now_millis(); }

  static clip::ClipDevice device(std::string id, std::string name = "Mac") {
    return clip::ClipDevice{std::move(id), std::move(name), "MacBook", "macOS", "laptop", {}};
  }
};

TEST_F(ClipWritesTest, AFirstWriteInsertsTheClipStampedNow) {
  auto out = ok(db_->clips().upsert_bundle_tx(clip_upsert("c1", std::nullopt)));
  EXPECT_EQ(out, (UpsertOutcome{UpsertResult::Inserted, testing::kStartMillis}));
  const auto row = timeline("c1");
  EXPECT_EQ(row.type, "clip");
  EXPECT_EQ(row.created_at, testing::kStartMillis);
  EXPECT_EQ(row.updated_at, testing::kStartMillis);
  EXPECT_EQ(row.pinned_at, std::nullopt);
  EXPECT_EQ(scalar<std::string>("SELECT item_ids FROM clips WHERE id = 'c1'"), "e-c1");
}

TEST_F(ClipWritesTest, ANewerWriteUpdatesButKeepsPinCreationTimeAndSize) {
  add_clip("c1", 100, 4096);
  ok(db_->clips().pin("c1"));
  const auto pinned_at = timeline("c1").pinned_at;
  auto again = clip_upsert("c1", 200);
  again.clip.item_ids = "new";
  again.byte_size = 1;
  EXPECT_EQ(ok(db_->clips().upsert_bundle_tx(std::move(again))),
            (UpsertOutcome{UpsertResult::Updated, 200}));
  const auto row = timeline("c1");
  EXPECT_EQ(row.pinned_at, pinned_at);
  EXPECT_EQ(row.created_at, 100);
  EXPECT_EQ(row.updated_at, 200);
  EXPECT_EQ(row.byte_size, 4096);
  EXPECT_EQ(scalar<std::string>("SELECT item_ids FROM clips WHERE id = 'c1'"), "new");
}

TEST_F(ClipWritesTest, AnEqualOrOlderWriteLeavesTheClipButAppliesGivenColumns) {
  add_clip("c1", 100);
  for (std::int64_t when : {100, 50}) {
    auto again = clip_upsert("c1", when);
    again.clip.item_ids = "ignored";
    again.preview_type = "image";
    again.source_site_id = "site";
    EXPECT_EQ(ok(db_->clips().upsert_bundle_tx(std::move(again))),
              (UpsertOutcome{UpsertResult::Unchanged, 100}));
  }
  EXPECT_EQ(scalar<std::string>("SELECT item_ids FROM clips WHERE id = 'c1'"), "e-c1");
  EXPECT_EQ(timeline("c1").preview_type, "image");
  EXPECT_EQ(timeline("c1").source_site_id, "site");
  EXPECT_EQ(timeline("c1").updated_at, 100);
}

TEST_F(ClipWritesTest, AClipWithoutTimelineRowIsInsertedAgainWithFreshTimes) {
  add_clip("c1", 500);
  sql("DELETE FROM history_index WHERE id = 'c1'");
  auto again = clip_upsert("c1", 100);  // older than before: not compared
  again.clip.item_ids = "rewritten";
  EXPECT_EQ(ok(db_->clips().upsert_bundle_tx(std::move(again))),
            (UpsertOutcome{UpsertResult::Inserted, 100}));
  EXPECT_EQ(timeline("c1").created_at, 100);
  EXPECT_EQ(scalar<std::string>("SELECT item_ids FROM clips WHERE id = 'c1'"), "rewritten");
}

TEST_F(ClipWritesTest, AnAbsentSourceLanguageKeepsTheStoredOne) {
  auto first = clip_upsert("c1", 100);
  first.clip.source_language = "swift";
  ok(db_->clips().upsert_bundle_tx(std::move(first)));
  ok(db_->clips().upsert_bundle_tx(clip_upsert("c1", 200)));
  EXPECT_EQ(scalar<std::string>("SELECT source_language FROM clips"), "swift");
  auto third = clip_upsert("c1", 300);
  third.clip.source_language = "rust";
  ok(db_->clips().upsert_bundle_tx(std::move(third)));
  EXPECT_EQ(scalar<std::string>("SELECT source_language FROM clips"), "rust");
}

TEST_F(ClipWritesTest, DimensionRowsAreWrittenOnceAndNeverUpdated) {
  auto input = clip_upsert("c1", 100);
  input.app = clip::ClipApp{clip::ClipMacOSApp::create("Safari", "com.apple.Safari"), {}};
  input.site = clip::ClipSite{"https://example.com"};
  input.device = device("dev1", "First name");
  input.sender = clip::ClipSender{clip::ClipSmsSender{"+1 555"}};
  ok(db_->clips().upsert_bundle_tx(input));
  auto second = input;
  second.clip.id = second.timeline_id = "c2";
  second.device = device("dev1", "Renamed");
  ok(db_->clips().upsert_bundle_tx(std::move(second)));
  for (const char* table : {"clip_apps", "clip_sites", "clip_devices", "clip_senders"}) {
    EXPECT_EQ(count_rows(table), 1) << table;
  }
  EXPECT_EQ(scalar<std::string>("SELECT name FROM clip_devices"), "First name");
  EXPECT_EQ(scalar<std::string>("SELECT id FROM clip_sites"), site_id("https://example.com"));
  EXPECT_EQ(scalar<std::string>("SELECT phone || type FROM clip_senders"), "+1 5551");
  auto apps = ok(db_->clips().query_all_source_apps());
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(clip_app_from_record(apps[0])->identifier(), input.app->identifier());
  EXPECT_EQ(ok(db_->clips().query_all_source_devices()),
            (std::vector<ClipDeviceRecord>{{"dev1", "First name", "MacBook", "macOS", "laptop"}}));
}

TEST_F(ClipWritesTest, ADeviceWithAnEmptyIdAddsNoRowButTheTimelineKeepsTheGivenId) {
  auto input = clip_upsert("c1", 100);
  input.device = device("");
  input.source_device_id = "given";
  ok(db_->clips().upsert_bundle_tx(std::move(input)));
  EXPECT_EQ(count_rows("clip_devices"), 0);
  EXPECT_EQ(timeline("c1").source_device_id, "given");
}

TEST_F(ClipWritesTest, AFailingTimelineStepRollsBackEveryRowOfTheCall) {
  ok(db_->run_migration());
  sql("CREATE TRIGGER refuse BEFORE INSERT ON history_index BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto input = clip_upsert("c1", 100);
  input.app = clip::ClipApp{clip::ClipLinuxApp::create("Kate", "org.kde.kate"), {}};
  input.device = device("dev1");
  auto r = wait(db_->clips().upsert_bundle_tx(std::move(input)));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), Error::Kind::Database);
  EXPECT_EQ(r.error().to_string(), "Database: Query: no");
  for (const char* table : {"clips", "clip_apps", "clip_devices", "history_index"}) {
    EXPECT_EQ(count_rows(table), 0) << table;
  }
}

TEST_F(ClipWritesTest, AManagedClipStaysManaged) {
  auto first = clip_upsert("c1", 100);
  first.sync_intent = SyncIntent::Managed;
  ok(db_->clips().upsert_bundle_tx(std::move(first)));
  ok(db_->clips().upsert_bundle_tx(clip_upsert("c1", 200)));
  EXPECT_EQ(timeline("c1").sync_intent, 1);
}

TEST_F(ClipWritesTest, TheStepsRunOnTheCallersTransaction) {
  auto r = wait(db_->database().run_transaction(
      [this](foundation::database::Connection& c) -> foundation::database::Result<ClipUpsertTimes> {
        if (auto d = ClipStore::upsert_source_device_tx(c, device("dev9")); !d) {
          return std::unexpected(d.error());
        }
        return db_->clips().upsert_clip_tx(c, ClipRecord{.id = "c9", .item_ids = "x"}, 77);
      }));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, (ClipUpsertTimes{77, UpsertResult::Inserted, 77}));
  EXPECT_EQ(count_rows("clip_devices"), 1);
  EXPECT_EQ(count_rows("history_index"), 0);  // the timeline row is the caller's to write
}

}  // namespace
}  // namespace vantorel::kit::db
