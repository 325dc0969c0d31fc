#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/base/log/capture_sink.h"
#include "components/foundation/errors/clip_error_code.h"
#include "components/foundation/mutation_gate.h"
#include "components/kit/history/deletion_test_support.h"

namespace vantorel::kit::history::deletion_testing {
namespace {

using foundation::errors::ErrorKind;

class CloudDeletionTest : public HistoryDeletionTest {
 protected:
  // Waits for something another task does; fails the test when it does not happen in a long
  // while, so a broken run ends instead of hanging.
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 20'000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  std::int16_t intent_of(const std::string& id) {
    auto n = raw()->query_scalar<std::int64_t>(
        "SELECT sync_intent FROM history_index WHERE id = '" + id + "'");
    EXPECT_TRUE(n);
    return n ? static_cast<std::int16_t>(*n) : -1;
  }
};

TEST_F(CloudDeletionTest, ConfirmingSetsTheFlagAndAnIdWithoutATombstoneChangesNothing) {
  auto history = make();
  put_tombstone("gone", "clip", kNow - 5, false);
  ok(history->confirm_cloud_deletion("gone"));
  ok(history->confirm_cloud_deletion("never-deleted"));
  EXPECT_EQ(tombstone("gone"), (Tombstone{"clip", kNow - 5, true}));
  EXPECT_EQ(count("tombstones"), 1);

  restart_->store(true);
  put_tombstone("later", "clip", kNow, false);
  auto refused = wait(history->confirm_cloud_deletion("later"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::RestartRequired);
  EXPECT_EQ(tombstone("later"), (Tombstone{"clip", kNow, false}));
}

TEST_F(CloudDeletionTest, AConfirmationThatFailsIsADatabaseError) {
  auto history = make();
  sql("DROP TABLE tombstones");
  auto failed = wait(history->confirm_cloud_deletion("x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
}

TEST_F(CloudDeletionTest, AppliedDeletionsAreDeletedConfirmedAndGoneFromSearch) {
  auto history = make();
  const std::string one = store(history, "deleted elsewhere");
  const std::string two = store(history, "also deleted elsewhere");
  const std::string kept = store(history, "still here");
  // An entry whose rows are already gone still leaves the index.
  const std::string stray = store(history, "rows gone already");
  sql("DELETE FROM clips WHERE id = '" + stray + "'");
  base::log::ScopedLogCapture capture(base::log::Level::Info);
  ok(history->apply_cloud_deletions({one, two, stray}));
  for (const std::string& id : {one, two, stray}) {
    EXPECT_EQ(tombstone(id), (Tombstone{"clip", kNow, true})) << id;
    EXPECT_FALSE(indexed(history, id)) << id;
  }
  EXPECT_FALSE(fs::exists(clip_dir(one)));
  EXPECT_TRUE(indexed(history, kept));
  EXPECT_EQ(count("clips"), 1);
  auto started = capture.sink().find_event("cloud_delete.started");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->level, base::log::Level::Info);
  EXPECT_EQ(started->target, "vantorel_kit::history");
  ASSERT_EQ(started->fields.size(), 2u);
  EXPECT_EQ(started->fields[1].key, "count");
  EXPECT_EQ(started->fields[1].value, "3");
  EXPECT_FALSE(foundation::retention_protection_gate().is_locked());
}

TEST_F(CloudDeletionTest, AnEmptyListTakesNoGateAndLogsNothing) {
  auto history = make();
  auto held = foundation::retention_protection_gate().try_lock();
  ASSERT_TRUE(held);
  base::log::ScopedLogCapture capture(base::log::Level::Trace);
  ok(history->apply_cloud_deletions({}));
  history->on_cloud_clips_deleted({});
  EXPECT_EQ(foundation::retention_protection_gate().waiters(), 0u);
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(CloudDeletionTest, ApplyingWaitsForTheRetentionGate) {
  auto history = make();
  const std::string clip = store(history, "waits its turn");
  auto held = foundation::retention_protection_gate().try_lock();
  ASSERT_TRUE(held);
  auto task = base::spawn(runtime_, history->apply_cloud_deletions({clip}));
  ASSERT_TRUE(eventually([] { return foundation::retention_protection_gate().waiters() == 1; }));
  EXPECT_FALSE(tombstone(clip));
  held->unlock();
  auto applied = task.join();
  ASSERT_TRUE(applied);
  EXPECT_TRUE(*applied);
  EXPECT_EQ(tombstone(clip), (Tombstone{"clip", kNow, true}));
}

TEST_F(CloudDeletionTest, AFailedLocalDeletionConfirmsNothingAndReleasesTheGate) {
  auto history = make();
  const std::string clip = store(history, "cannot be deleted");
  put_tombstone("earlier", "clip", kNow - 10, false);
  sql("CREATE TRIGGER refuse BEFORE DELETE ON clips BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto failed = wait(history->apply_cloud_deletions({"earlier", clip}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
  EXPECT_EQ(tombstone("earlier"), (Tombstone{"clip", kNow - 10, false}));
  EXPECT_FALSE(tombstone(clip));
  EXPECT_TRUE(indexed(history, clip));
  EXPECT_FALSE(foundation::retention_protection_gate().is_locked());
}

TEST_F(CloudDeletionTest, OneFailedConfirmationLeavesTheOthersConfirmedAndEveryEntryRemoved) {
  auto history = make();
  const std::string a = store(history, "a");
  const std::string b = store(history, "b");
  const std::string c = store(history, "c");
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON tombstones WHEN NEW.id = '" + b +
      "' BEGIN SELECT RAISE(ABORT, 'no'); END");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  ok(history->apply_cloud_deletions({a, b, c}));
  EXPECT_EQ(tombstone(a), (Tombstone{"clip", kNow, true}));
  EXPECT_EQ(tombstone(b), (Tombstone{"clip", kNow, false}));
  EXPECT_EQ(tombstone(c), (Tombstone{"clip", kNow, true}));
  for (const std::string& id : {a, b, c}) EXPECT_FALSE(indexed(history, id));
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "tombstone left unconfirmed");
  EXPECT_EQ(records[0].target, "vantorel_kit::history");
  ASSERT_EQ(records[0].fields.size(), 3u);
  EXPECT_EQ(records[0].fields[0].value, "tombstone.confirm_failed");
  EXPECT_EQ(records[0].fields[1].key, "clip");
  EXPECT_EQ(records[0].fields[1].value, b.substr(0, 8));
  EXPECT_EQ(records[0].fields[2].key, "error");
}

TEST_F(CloudDeletionTest, AFailedRemovalFromSearchIsOnlyLogged) {
  auto history = make(/*owns_index=*/false);
  const std::string clip = store(history, "no index here");
  sql("CREATE TRIGGER refuse BEFORE INSERT ON search_reindex_dirty "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  // The list deletion's own search step fails first and warns as well.
  ok(history->apply_cloud_deletions({clip}));
  EXPECT_EQ(tombstone(clip), (Tombstone{"clip", kNow, true}));
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  const auto& last = records.back();
  EXPECT_EQ(last.message, "deleted rows may still show in search");
  ASSERT_EQ(last.fields.size(), 2u);
  EXPECT_EQ(last.fields[0].value, "search.delete_failed");
  EXPECT_EQ(last.fields[1].key, "error");
}

TEST_F(CloudDeletionTest, AReportStartsATaskThatAppliesTheDeletions) {
  auto history = make();
  const std::string clip = store(history, "reported by the cloud");
  history->on_cloud_clips_deleted({clip});
  history.reset();  // the task keeps the manager alive
  ASSERT_TRUE(eventually([&] {
    auto t = tombstone(clip);
    return t && t->confirmed;
  }));
  EXPECT_EQ(count("clips"), 0);
}

TEST_F(CloudDeletionTest, AReportWhoseDeletionFailsIsLoggedWithItsCode) {
  auto history = make();
  sql("CREATE TRIGGER refuse BEFORE INSERT ON tombstones BEGIN SELECT RAISE(ABORT, 'no'); END");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  history->on_cloud_clips_deleted({"x", "y"});
  ASSERT_TRUE(
      eventually([&] { return capture.sink().find_event("cloud_delete.failed").has_value(); }));
  const auto record = *capture.sink().find_event("cloud_delete.failed");
  EXPECT_EQ(record.level, base::log::Level::Warn);
  EXPECT_EQ(record.target, "vantorel_kit::history");
  EXPECT_EQ(record.message, "retried by the next reconcile");
  ASSERT_EQ(record.fields.size(), 4u);
  EXPECT_EQ(record.fields[1].key, "count");
  EXPECT_EQ(record.fields[1].value, "2");
  EXPECT_EQ(record.fields[2].key, "code");
  // The code of the error the deletion gives.
  auto direct = wait(history->apply_cloud_deletions({"x", "y"}));
  ASSERT_FALSE(direct);
  EXPECT_EQ(record.fields[2].value, foundation::errors::stable_code(direct.error().code()));
  EXPECT_EQ(record.fields[3].key, "error");
  EXPECT_NE(record.fields[3].value.find("Database"), std::string::npos);
  EXPECT_TRUE(eventually([] { return !foundation::retention_protection_gate().is_locked(); }));
}

TEST_F(CloudDeletionTest, PromotionSetsTheIntentManagedAndNeverFails) {
  auto history = make();
  const std::string local = store(history, "local only", 2);
  put_timeline_row("doc-1", "doc");
  ASSERT_EQ(intent_of(local), 0);
  base::log::ScopedLogCapture capture(base::log::Level::Warn);

  restart_->store(true);
  wait(history->set_intent_managed_for_id(local));
  EXPECT_EQ(intent_of(local), 0);
  restart_->store(false);

  wait(history->set_intent_managed_for_id(local));
  wait(history->set_intent_managed_for_id("doc-1"));
  wait(history->set_intent_managed_for_id("no-row"));
  EXPECT_EQ(intent_of(local), 1);
  EXPECT_EQ(intent_of("doc-1"), 1);
  EXPECT_EQ(count("history_index", "id = 'no-row'"), 0);
  EXPECT_TRUE(capture.records().empty());

  sql("CREATE TRIGGER refuse BEFORE UPDATE ON history_index BEGIN SELECT RAISE(ABORT, 'no'); END");
  wait(history->set_intent_managed_for_id(local));
  auto record = capture.sink().find_event("intent.set_failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->message, "promote kept, sync intent not set");
  ASSERT_EQ(record->fields.size(), 3u);
  EXPECT_EQ(record->fields[1].value, local.substr(0, 8));
}

TEST_F(CloudDeletionTest, TheHistoryIsTheCloudDeletionObserver) {
  auto history = make();
  std::shared_ptr<sync::cloud::CloudDeletionObserver> observer = history;
  EXPECT_NE(observer->debug_string().find("ClipHistoryManager"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::kit::history::deletion_testing
