#include <fstream>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/history_write_test_support.h"
#include "components/kit/history/remote_item_support.h"

namespace vantorel::kit::history {
namespace {

using namespace write_testing;  // NOLINT(google-build-using-namespace): the fixture's helpers

class UpgradeTest : public HistoryWriteTest {
 protected:
  // A stored clip of `text`; its id.
  std::string store(const std::shared_ptr<ClipHistoryManager>& history, std::string_view text) {
    return ok(history->upsert_with_options(create_clip_from_text(text), UpsertOptions{1000}))
        .summary.id;
  }
  fs::path clip_path(const std::string& id) const {
    return root() / "clips" / (id + ".clipbundle");
  }
  std::size_t docs_on_disk() const {
    std::error_code ec;
    if (!fs::is_directory(root() / "docs", ec)) return 0;
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root() / "docs")) ++n;
    return n;
  }
  std::vector<std::string> events(const base::log::ScopedLogCapture& logs) {
    std::vector<std::string> out;
    for (const auto& record : logs.records()) {
      if (const std::string* event = record.field("event")) out.push_back(*event);
    }
    return out;
  }
  static bool has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  }
};

TEST_F(UpgradeTest, TheClipBecomesTheFirstSnapshotOfANewDoc) {
  struct Case {
    std::optional<std::string> title;
    std::vector<std::string> tags;
    std::optional<std::string> stored_title;
    std::uint64_t revision;
  };
  const std::vector<Case> cases = {
      {std::nullopt, {}, std::nullopt, 1},
      {"   ", {}, std::nullopt, 2},
      {"Notes", {"work", "todo"}, "Notes", 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    base::log::ScopedLogCapture logs;
    auto history = make();
    const std::string clip_id = store(history, "upgrade me " + std::to_string(++n));
    ASSERT_TRUE(wait(history->db().clips().pin(clip_id)));
    const file::doc::ClipDocMetadata metadata{.color = "blue"};
    const auto summary = ok(history->upgrade_clip_to_doc(clip_id, c.title, c.tags, metadata));
    const std::string doc_id = summary.id;
    EXPECT_EQ(doc_id.size(), 36u);
    EXPECT_EQ(summary.current_snapshot_id, clip_id);
    EXPECT_EQ(summary.title, c.stored_title);
    EXPECT_EQ(summary.tags, c.tags);
    EXPECT_EQ(summary.revision, c.revision);

    auto doc = file::doc::ClipDocBundle::try_from(history->doc_bundle_path(doc_id))->load_doc();
    ASSERT_TRUE(doc) << doc.error().to_string();
    EXPECT_EQ(doc->metadata, metadata);
    EXPECT_EQ(doc->local_device_id, "device-1");
    EXPECT_FALSE(fs::exists(clip_path(clip_id)));  // moved, not copied
    EXPECT_EQ(rows("clips", "id = '" + clip_id + "'"), 0);
    EXPECT_EQ(rows("history_index", "id = '" + clip_id + "'"), 0);
    EXPECT_EQ(rows("history_index", "id = '" + doc_id + "' AND type = 'doc' AND pinned_at = " +
                                        std::to_string(kNow) + " AND sync_intent = 1"),
              1);
    EXPECT_EQ(rows("tombstones"), 0);
    EXPECT_TRUE(indexed(history, doc_id));
    EXPECT_FALSE(indexed(history, clip_id));
    EXPECT_EQ(rows("search_reindex_dirty"), 0);
    EXPECT_TRUE(has(events(logs), "upgrade.completed"));
    const auto logged = events(logs);
    EXPECT_FALSE(has(logged, "alias_migration.completed"));
    sql("DELETE FROM history_index; DELETE FROM docs;");
  }
}

TEST_F(UpgradeTest, AMissingClipOrAPendingRestartChangesNothing) {
  auto history = make();
  auto missing = wait(history->upgrade_clip_to_doc("no-such-clip", std::nullopt, {}, {}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Unknown);
  EXPECT_EQ(missing.error().text(), "Clip not found: no-such-clip");
  EXPECT_FALSE(fs::exists(root() / "docs"));

  const std::string clip_id = store(history, "stays");
  restart_->store(true);
  auto refused = wait(history->upgrade_clip_to_doc(clip_id, std::nullopt, {}, {}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::RestartRequired);
  EXPECT_TRUE(fs::is_directory(clip_path(clip_id)));
  EXPECT_EQ(docs_on_disk(), 0u);

  restart_->store(false);
  std::ofstream((root() / "docs").string()) << "in the way";
  auto blocked = wait(history->upgrade_clip_to_doc(clip_id, std::nullopt, {}, {}));
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(fs::is_directory(clip_path(clip_id)));
  EXPECT_EQ(rows("clips"), 1);
  EXPECT_EQ(rows("search_reindex_dirty"), 0);
}

TEST_F(UpgradeTest, AFailedCommitPutsTheClipBack) {
  base::log::ScopedLogCapture logs;
  auto history = make();
  const std::string clip_id = store(history, "roll me back");
  sql("CREATE TRIGGER refuse BEFORE INSERT ON docs BEGIN SELECT RAISE(ABORT, 'injected'); END");
  auto failed = wait(history->upgrade_clip_to_doc(clip_id, "title", {}, {}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
  EXPECT_TRUE(fs::is_directory(clip_path(clip_id)));
  EXPECT_EQ(docs_on_disk(), 0u);
  EXPECT_EQ(rows("clips", "id = '" + clip_id + "'"), 1);
  EXPECT_EQ(rows("docs"), 0);
  EXPECT_TRUE(indexed(history, clip_id));
  EXPECT_EQ(rows("search_reindex_dirty"), 0);  // nothing changed, nothing to sweep
  const auto record = logs.sink().find_event("upgrade.failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(*record->field("reason"), "tx_failed");
  EXPECT_EQ(record->level, base::log::Level::Warn);
  EXPECT_EQ(record->message, "snapshot moved back to the original clip");

  // The clip upgrades once the database accepts the doc.
  sql("DROP TRIGGER refuse");
  ok(history->upgrade_clip_to_doc(clip_id, std::nullopt, {}, {}));
  EXPECT_EQ(rows("docs"), 1);
  EXPECT_EQ(rows("search_reindex_dirty"), 0);
}

TEST_F(UpgradeTest, ARollbackThatCannotMoveTheBundleBackKeepsTheDocBundle) {
  base::log::ScopedLogCapture logs;
  const fs::path doc_dir = dir_ / "docs" / "d.clipdocbundle";
  const fs::path snapshot = doc_dir / "snapshots" / "c.clipbundle";
  const fs::path clip_home = dir_ / "clips" / "c.clipbundle";
  fs::create_directories(snapshot);
  fs::create_directories(clip_home / "in-the-way");
  const Error error = Error::unknown("injected");
  EXPECT_FALSE(detail::roll_back_upgrade(snapshot, clip_home, doc_dir, "c", "d", error));
  EXPECT_TRUE(fs::is_directory(snapshot));
  const auto record = logs.sink().find_event("upgrade.failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(*record->field("reason"), "rollback_failed");
  EXPECT_EQ(record->level, base::log::Level::Error);
  EXPECT_TRUE(record->field("rollback_error"));

  fs::remove_all(clip_home);
  EXPECT_TRUE(detail::roll_back_upgrade(snapshot, clip_home, doc_dir, "c", "d", error));
  EXPECT_TRUE(fs::is_directory(clip_home));
  EXPECT_FALSE(fs::exists(doc_dir));
}

TEST_F(UpgradeTest, AliasAndFolderMoveToTheDoc) {
  struct Case {
    bool fail_alias;
    bool fail_place;
    bool fail_remove;
    std::vector<std::string> expected_events;
  };
  const std::vector<Case> cases = {
      {false, false, false, {"alias_migration.completed", "folder_migration.completed"}},
      {true, false, false, {"alias_migration.failed", "folder_migration.completed"}},
      {false, true, false, {"alias_migration.completed", "folder_migration.failed"}},
      {false, false, true, {"alias_migration.completed", "folder_migration.failed"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    base::log::ScopedLogCapture logs;
    auto stores = std::make_shared<RecordingStores>();
    auto history = make(true, stores);
    const std::string clip_id = store(history, "with state " + std::to_string(++n));
    stores->aliases = {{clip_id, "sig"}};
    stores->folders = {{clip_id, "folder-9"}};
    stores->fail_alias = c.fail_alias;
    stores->fail_place = c.fail_place;
    stores->fail_remove = c.fail_remove;
    const std::string doc_id = ok(history->upgrade_clip_to_doc(clip_id, std::nullopt, {}, {})).id;
    const auto logged = events(logs);
    for (const auto& event : c.expected_events) EXPECT_TRUE(has(logged, event)) << event;
    EXPECT_EQ(stores->aliases.contains(doc_id), !c.fail_alias);
    EXPECT_EQ(stores->folders.contains(doc_id), !c.fail_place);
    EXPECT_EQ(stores->folders.contains(clip_id), c.fail_place || c.fail_remove);
    // A failed alias move leaves both items to the reindex sweep.
    EXPECT_EQ(mark_of(doc_id) > 0, c.fail_alias);
    EXPECT_EQ(mark_of(clip_id) > 0, c.fail_alias);
    EXPECT_TRUE(indexed(history, doc_id));
    EXPECT_FALSE(indexed(history, clip_id));
    sql("DELETE FROM search_reindex_dirty");
  }
}

TEST_F(UpgradeTest, WithoutTheIndexBothItemsStayDirty) {
  auto owner = make();
  const std::string clip_id = store(owner, "elsewhere");
  owner.reset();
  auto history = make(false);
  const std::string doc_id = ok(history->upgrade_clip_to_doc(clip_id, std::nullopt, {}, {})).id;
  EXPECT_GT(mark_of(doc_id), 0);
  EXPECT_GT(mark_of(clip_id), 0);
}

}  // namespace
}  // namespace vantorel::kit::history
