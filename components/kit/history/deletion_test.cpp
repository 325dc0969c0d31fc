#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/deletion_test_support.h"

namespace vantorel::kit::history::deletion_testing {
namespace {

using foundation::errors::ErrorKind;
using Report = RecordingObserver::Report;
using Ids = std::unordered_set<std::string>;

class DeletionTest : public HistoryDeletionTest {};

// Makes a directory immutable for its lifetime, so that nothing in it can be removed, even by a
// privileged user; `held()` is false where the file system or the process cannot do that.
class Immutable {
 public:
  explicit Immutable(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    long set = flags_ | FS_IMMUTABLE_FL;
    held_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &set) == 0;
  }
  ~Immutable() {
    if (held_) (void)::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  long flags_ = 0;
  bool held_ = false;
};

// --- The clip service's share ----------------------------------------------------------------

TEST_F(DeletionTest, DeletingOneIdWritesATombstoneOfItsKindAndRemovesRowsAndBundle) {
  auto history = make();
  const std::string clip = store(history, "a stored clip");
  put_timeline_row("tpl-1", "template");
  put_tombstone("renewed", "doc", kNow - 10 * kWeekMillis, true);
  clock_->advance(std::chrono::seconds(3));
  const std::int64_t now = kNow + 3000;
  struct Case {
    std::string id;
    std::string kind;
  };
  for (const Case& c : std::vector<Case>{
           {clip, "clip"}, {"no-row", "clip"}, {"tpl-1", "template"}, {"renewed", "clip"}}) {
    SCOPED_TRACE(c.id);
    ok(history->service()->delete_id(c.id));
    EXPECT_EQ(tombstone(c.id), (Tombstone{c.kind, now, false}));
    EXPECT_EQ(count("history_index", "id = '" + c.id + "'"), 0);
    EXPECT_EQ(count("clips", "id = '" + c.id + "'"), 0);
  }
  EXPECT_FALSE(fs::exists(clip_dir(clip)));
}

TEST_F(DeletionTest, AListIsDeletedInBatchesOfAThousandWithAReportAfterEach) {
  auto history = make();
  auto observer = std::make_shared<RecordingObserver>();
  std::vector<std::string> list = ids(2500);
  // A bundle in the first and in the last batch.
  for (const char* id : {"id-0007", "id-2499"}) fs::create_directories(clip_dir(id));
  const auto processed =
      ok(history->service()->delete_by_ids_with_progress_tombstoned(list, observer, nullptr));
  EXPECT_EQ(processed, 2500u);
  EXPECT_EQ(observer->reports(),
            (std::vector<Report>{{1000, 2500, 0}, {2000, 2500, 0}, {2500, 2500, 0}}));
  EXPECT_EQ(observer->finished(), 0);
  EXPECT_EQ(count("tombstones"), 2500);
  EXPECT_EQ(count("tombstones", "kind = 'clip' AND cloud_confirmed = 0"), 2500);
  EXPECT_FALSE(fs::exists(clip_dir("id-0007")));
  EXPECT_FALSE(fs::exists(clip_dir("id-2499")));
}

TEST_F(DeletionTest, RepeatsCountAtEveryPlaceButLeaveOneTombstone) {
  auto history = make();
  auto observer = std::make_shared<RecordingObserver>();
  const auto processed = ok(history->service()->delete_by_ids_with_progress_tombstoned(
      {"a", "b", "a", "a"}, observer, nullptr));
  EXPECT_EQ(processed, 4u);
  EXPECT_EQ(observer->reports(), (std::vector<Report>{{4, 4, 0}}));
  EXPECT_EQ(count("tombstones"), 2);
}

TEST_F(DeletionTest, AnEmptyListTouchesNothing) {
  auto history = make();
  auto observer = std::make_shared<RecordingObserver>();
  sql("DROP TABLE tombstones");  // any database access would fail
  EXPECT_EQ(ok(history->service()->delete_by_ids_with_progress_tombstoned({}, observer, nullptr)),
            0u);
  EXPECT_EQ(ok(history->delete_by_ids_with_progress_tombstoned({}, observer, nullptr)), 0u);
  EXPECT_TRUE(observer->reports().empty());
}

TEST_F(DeletionTest, TheCancelFlagIsReadBeforeEachBatch) {
  struct Case {
    std::string name;
    std::size_t ids;
    std::optional<std::uint64_t> cancel_after;  // none: set before the call
    std::uint64_t processed;
    std::vector<Report> reports;
  };
  const std::vector<Case> cases = {
      {"set at the call", 1500, std::nullopt, 0, {}},
      {"set during the second batch", 3000, 2000, 2000, {{1000, 3000, 0}, {2000, 3000, 0}}},
      {"set during the last batch", 1500, 1500, 1500, {{1000, 1500, 0}, {1500, 1500, 0}}},
  };
  auto history = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql("DELETE FROM tombstones");
    auto flag = std::make_shared<std::atomic<bool>>(!c.cancel_after);
    auto observer = std::make_shared<RecordingObserver>();
    if (c.cancel_after) observer->cancel_after(*c.cancel_after, flag);
    base::log::ScopedLogCapture capture(base::log::Level::Info);
    const auto processed =
        ok(history->service()->delete_by_ids_with_progress_tombstoned(ids(c.ids), observer, flag));
    EXPECT_EQ(processed, c.processed);
    EXPECT_EQ(observer->reports(), c.reports);
    EXPECT_EQ(count("tombstones"), static_cast<std::int64_t>(c.processed));
    auto cancelled = capture.sink().find_event("delete.cancelled");
    if (c.processed == c.ids) {
      EXPECT_FALSE(cancelled);
      continue;
    }
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->level, base::log::Level::Info);
    EXPECT_EQ(cancelled->target, "vantorel_kit::clip_service");
    EXPECT_EQ(cancelled->message, "");
    ASSERT_EQ(cancelled->fields.size(), 3u);
    EXPECT_EQ(cancelled->fields[1].key, "deleted");
    EXPECT_EQ(cancelled->fields[1].value, std::to_string(c.processed));
    EXPECT_EQ(cancelled->fields[2].key, "total");
    EXPECT_EQ(cancelled->fields[2].value, std::to_string(c.ids));
  }
}

TEST_F(DeletionTest, AFailedBatchKeepsTheBatchesBeforeIt) {
  auto history = make();
  auto observer = std::make_shared<RecordingObserver>();
  sql("CREATE TRIGGER refuse BEFORE INSERT ON tombstones WHEN NEW.id = 'id-1500' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  for (const char* id : {"id-0005", "id-1005"}) fs::create_directories(clip_dir(id));
  auto processed = wait(
      history->service()->delete_by_ids_with_progress_tombstoned(ids(2500), observer, nullptr));
  ASSERT_FALSE(processed);
  EXPECT_EQ(processed.error().kind(), ErrorKind::Database);
  EXPECT_EQ(observer->reports(), (std::vector<Report>{{1000, 2500, 0}}));
  EXPECT_EQ(count("tombstones"), 1000);
  EXPECT_EQ(count("tombstones", "id >= 'id-1000'"), 0);
  EXPECT_FALSE(fs::exists(clip_dir("id-0005")));
  // Files go only after their rows: the rolled-back batch keeps its bundle.
  EXPECT_TRUE(fs::is_directory(clip_dir("id-1005")));
}

TEST_F(DeletionTest, AFailedTransactionLeavesRowsAndBundleAlone) {
  auto history = make();
  const std::string clip = store(history, "kept after a failure");
  sql("CREATE TRIGGER refuse BEFORE INSERT ON tombstones BEGIN SELECT RAISE(ABORT, 'no'); END");
  for (bool list : {false, true}) {
    SCOPED_TRACE(list);
    auto failed =
        list ? wait(history->delete_by_ids_tombstoned({clip})) : wait(history->delete_id(clip));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
    EXPECT_EQ(count("clips"), 1);
    EXPECT_EQ(count("history_index"), 1);
    EXPECT_TRUE(fs::is_directory(clip_dir(clip)));
    EXPECT_TRUE(indexed(history, clip));
  }
}

TEST_F(DeletionTest, OnlyTheIdsOwnBundleDirectoryIsRemoved) {
  auto history = make();
  // What stands beside or outside the clips directory that a careless path could reach.
  fs::create_directories(root() / "clips" / "abc.clipbundle");
  fs::create_directories(root() / "clips" / "abc.def.clipbundle");
  fs::create_directories(root() / "clips" / "a" / "b.clipbundle");
  fs::create_directories(root() / "clips" / "...clipbundle");
  dir_.write("data/clips/plain.clipbundle", "a file, not a bundle");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  for (const std::string id : {"abc.def", "a/b", "..", "plain", "missing"}) {
    ok(history->delete_id(id));
    EXPECT_TRUE(tombstone(id)) << id;
  }
  EXPECT_FALSE(fs::exists(root() / "clips" / "abc.def.clipbundle"));
  EXPECT_TRUE(fs::is_directory(root() / "clips" / "abc.clipbundle"));
  EXPECT_TRUE(fs::is_directory(root() / "clips" / "a" / "b.clipbundle"));
  EXPECT_TRUE(fs::is_directory(root() / "clips" / "...clipbundle"));
  EXPECT_TRUE(fs::is_regular_file(root() / "clips" / "plain.clipbundle"));
  EXPECT_TRUE(capture.records().empty());
}

TEST_F(DeletionTest, ABundleThatCannotBeRemovedIsLoggedAndKeptWhileTheRowsGo) {
  auto history = make();
  const std::string clip = store(history, "stuck on disk");
  fs::create_directories(doc_dir("doc-3") / "snapshots");
  put_timeline_row("doc-3", "doc");
  struct Case {
    std::string id;
    bool doc;
    fs::path dir;
    std::string event;
    std::string target;
    std::string message;
  };
  const std::vector<Case> cases = {
      {clip, false, clip_dir(clip), "assets.cleanup_failed", "vantorel_kit::clip_service",
       "row deleted, files kept for the next cleanup"},
      {"doc-3", true, doc_dir("doc-3"), "doc.remove_failed", "vantorel_kit::history",
       "row deleted, bundle files left on disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Immutable stuck(c.dir);
    if (!stuck.held()) GTEST_SKIP() << "directories cannot be made immutable here";
    base::log::ScopedLogCapture capture(base::log::Level::Warn);
    ok(c.doc ? history->delete_doc(c.id) : history->delete_id(c.id));
    EXPECT_TRUE(tombstone(c.id));
    EXPECT_EQ(count("history_index", "id = '" + c.id + "'"), 0);
    EXPECT_TRUE(fs::is_directory(c.dir));
    auto record = capture.sink().find_event(c.event);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->level, base::log::Level::Warn);
    EXPECT_EQ(record->target, c.target);
    EXPECT_EQ(record->message, c.message);
    ASSERT_EQ(record->fields.size(), 3u);
    EXPECT_EQ(record->fields[1].key, "clip");
    EXPECT_EQ(record->fields[1].value, c.id.substr(0, 8));
    EXPECT_EQ(record->fields[2].key, "error");
  }
  EXPECT_FALSE(indexed(history, clip));
}

// --- Deletions of the history ----------------------------------------------------------------

TEST_F(DeletionTest, ADeletedClipLosesRowsBundleAndSearchEntry) {
  auto history = make();
  const std::string clip = store(history, "delete me");
  const std::string other = store(history, "keep me");
  ASSERT_TRUE(indexed(history, clip));
  ok(history->delete_id(clip));
  EXPECT_EQ(tombstone(clip), (Tombstone{"clip", kNow, false}));
  EXPECT_EQ(count("clips"), 1);
  EXPECT_FALSE(fs::exists(clip_dir(clip)));
  EXPECT_FALSE(indexed(history, clip));
  EXPECT_TRUE(indexed(history, other));
  EXPECT_TRUE(fs::is_directory(clip_dir(other)));
}

TEST_F(DeletionTest, ADeletedDocLosesItsRowsAndBundleAndAlwaysGetsItsTombstone) {
  auto history = make(/*owns_index=*/false);
  put_timeline_row("doc-1", "doc");
  put_timeline_row("tpl-1", "template");
  fs::create_directories(doc_dir("doc-1") / "snapshots");
  dir_.write("data/docs/doc-1.clipdocbundle/doc.clipdoc", "{}");
  struct Case {
    std::string id;
    std::string kind;
  };
  for (const Case& c :
       std::vector<Case>{{"doc-1", "doc"}, {"tpl-1", "template"}, {"gone", "doc"}}) {
    SCOPED_TRACE(c.id);
    ok(history->delete_doc(c.id));
    EXPECT_EQ(tombstone(c.id), (Tombstone{c.kind, kNow, false}));
    EXPECT_EQ(count("history_index", "id = '" + c.id + "'"), 0);
    // Without the index the search step marks the id for the owner's next sweep.
    EXPECT_GT(mark_of(c.id), 0);
  }
  EXPECT_FALSE(fs::exists(doc_dir("doc-1")));
}

TEST_F(DeletionTest, ADocBundleThatIsAPlainFileIsLoggedAndKept) {
  auto history = make();
  dir_.write("data/docs/doc-2.clipdocbundle", "not a directory");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  ok(history->delete_doc("doc-2"));
  ok(history->delete_doc("no-bundle"));
  ok(history->delete_doc("a/b"));
  EXPECT_TRUE(fs::is_regular_file(doc_dir("doc-2")));
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  const auto& record = records.front();
  EXPECT_EQ(record.level, base::log::Level::Warn);
  EXPECT_EQ(record.target, "vantorel_kit::history");
  EXPECT_EQ(record.message, "row deleted, bundle files left on disk");
  ASSERT_EQ(record.fields.size(), 3u);
  EXPECT_EQ(record.fields[0].value, "doc.remove_failed");
  EXPECT_EQ(record.fields[1].key, "clip");
  EXPECT_EQ(record.fields[1].value, "doc-2");
  EXPECT_EQ(record.fields[2].key, "error");
  EXPECT_NE(record.fields[2].value.find("Io"), std::string::npos) << record.fields[2].value;
}

TEST_F(DeletionTest, AfterARestoreEveryDeletionRefusesAndChangesNothing) {
  auto history = make();
  const std::string clip = store(history, "restored away");
  auto observer = std::make_shared<RecordingObserver>();
  restart_->store(true);
  std::vector<std::expected<void, foundation::errors::Error>> outcomes;
  outcomes.push_back(wait(history->delete_id(clip)));
  outcomes.push_back(wait(history->delete_doc(clip)));
  outcomes.push_back(wait(history->delete_by_ids_tombstoned({clip})));
  auto listed = wait(history->delete_by_ids_with_progress_tombstoned({clip}, observer, nullptr));
  ASSERT_FALSE(listed);
  outcomes.push_back(std::unexpected(listed.error()));
  for (const auto& outcome : outcomes) {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), ErrorKind::RestartRequired);
  }
  EXPECT_TRUE(observer->reports().empty());
  EXPECT_EQ(count("tombstones"), 0);
  EXPECT_EQ(count("clips"), 1);
  EXPECT_TRUE(fs::is_directory(clip_dir(clip)));
  EXPECT_TRUE(indexed(history, clip));
  // The lookups do not look at the flag.
  EXPECT_TRUE(ok(history->query_tombstoned_ids({clip})).empty());
}

TEST_F(DeletionTest, ACancelledListRemovesTheSearchEntriesOfTheProcessedPrefixOnly) {
  auto history = make();
  const std::string first = store(history, "early in the list");
  const std::string last = store(history, "late in the list");
  std::vector<std::string> list = ids(3000);
  list[0] = first;
  list[2500] = last;
  auto flag = std::make_shared<std::atomic<bool>>(false);
  auto observer = std::make_shared<RecordingObserver>();
  observer->cancel_after(2000, flag);
  EXPECT_EQ(ok(history->delete_by_ids_with_progress_tombstoned(list, observer, flag)), 2000u);
  EXPECT_FALSE(indexed(history, first));
  EXPECT_TRUE(indexed(history, last));
  EXPECT_TRUE(tombstone(first));
  EXPECT_FALSE(tombstone(last));
  EXPECT_EQ(count("clips"), 1);
}

TEST_F(DeletionTest, AFailedSearchStepFailsASingleDeletionButOnlyWarnsForAList) {
  auto history = make(/*owns_index=*/false);
  const std::string one = store(history, "one");
  const std::string two = store(history, "two");
  const std::string three = store(history, "three");
  // Without the index the search step marks ids; refusing the marks fails it.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON search_reindex_dirty "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  auto single = wait(history->delete_id(one));
  ASSERT_FALSE(single);
  EXPECT_EQ(single.error().kind(), ErrorKind::Database);
  EXPECT_TRUE(tombstone(one));
  EXPECT_FALSE(fs::exists(clip_dir(one)));

  EXPECT_EQ(
      ok(history->delete_by_ids_with_progress_tombstoned({two, three, two}, nullptr, nullptr)), 3u);
  EXPECT_EQ(count("clips"), 0);
  auto record = capture.sink().find_event("search.delete_failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->level, base::log::Level::Warn);
  EXPECT_EQ(record->target, "vantorel_kit::history");
  EXPECT_EQ(record->message, "deleted rows may still show in search");
  ASSERT_EQ(record->fields.size(), 3u);
  EXPECT_EQ(record->fields[1].key, "count");
  EXPECT_EQ(record->fields[1].value, "3");
  EXPECT_EQ(record->fields[2].key, "error");
}

TEST_F(DeletionTest, ADocOrTemplateInAListLosesOnlyItsTimelineRow) {
  auto history = make();
  put_timeline_row("tpl-9", "template");
  fs::create_directories(root() / "templates" / "tpl-9.cliptplbundle");
  ok(history->delete_by_ids_tombstoned({"tpl-9", "nothing"}));
  EXPECT_EQ(tombstone("tpl-9"), (Tombstone{"template", kNow, false}));
  EXPECT_EQ(tombstone("nothing"), (Tombstone{"clip", kNow, false}));
  EXPECT_EQ(count("history_index"), 0);
  EXPECT_TRUE(fs::is_directory(root() / "templates" / "tpl-9.cliptplbundle"));
}

// --- Tombstone lookups -----------------------------------------------------------------------

TEST_F(DeletionTest, ATombstoneBlocksWhileUnconfirmedOrYoungerThanAWeek) {
  auto history = make();
  struct Case {
    std::string id;
    std::string kind;
    std::int64_t age;
    bool confirmed;
    bool blocks;
  };
  const std::vector<Case> cases = {
      {"fresh", "clip", 0, false, true},
      {"old-unconfirmed", "clip", 52 * kWeekMillis, false, true},
      {"confirmed-young", "clip", kWeekMillis - 1, true, true},
      {"confirmed-a-week", "clip", kWeekMillis, true, false},
      {"confirmed-old", "clip", 2 * kWeekMillis, true, false},
      {"doc-unconfirmed", "doc", 0, false, true},
      {"template-young", "template", 1000, true, true},
      {"doc-old", "doc", 3 * kWeekMillis, true, false},
  };
  std::vector<std::string> asked = {"never-deleted"};
  Ids clips, any;
  for (const Case& c : cases) {
    put_tombstone(c.id, c.kind, kNow - c.age, c.confirmed);
    asked.push_back(c.id);
    asked.push_back(c.id);  // repeats appear once
    if (!c.blocks) continue;
    any.insert(c.id);
    if (c.kind == "clip") clips.insert(c.id);
  }
  EXPECT_EQ(ok(history->query_deleted_clip_ids(asked)), clips);
  EXPECT_EQ(ok(history->query_tombstoned_ids(asked)), any);
  EXPECT_TRUE(ok(history->query_tombstoned_ids({})).empty());
}

TEST_F(DeletionTest, AConfirmedDeletionStopsBlockingAWeekLaterAndADeletionAgainRenewsIt) {
  auto history = make();
  const std::string clip = store(history, "comes and goes");
  ok(history->delete_id(clip));
  ok(history->confirm_cloud_deletion(clip));
  clock_->advance(std::chrono::milliseconds(kWeekMillis - 1));
  EXPECT_EQ(ok(history->query_deleted_clip_ids({clip})), (Ids{clip}));
  clock_->advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(ok(history->query_deleted_clip_ids({clip})).empty());

  ok(history->delete_by_ids_tombstoned({clip}));
  EXPECT_EQ(tombstone(clip), (Tombstone{"clip", kNow + kWeekMillis, false}));
  clock_->advance(std::chrono::milliseconds(10 * kWeekMillis));
  EXPECT_EQ(ok(history->query_tombstoned_ids({clip})), (Ids{clip}));
}

TEST_F(DeletionTest, AFailedLookupIsADatabaseError) {
  auto history = make();
  sql("DROP TABLE tombstones");
  auto clips = wait(history->query_deleted_clip_ids({"x"}));
  ASSERT_FALSE(clips);
  EXPECT_EQ(clips.error().kind(), ErrorKind::Database);
  auto any = wait(history->query_tombstoned_ids({"x"}));
  ASSERT_FALSE(any);
  EXPECT_EQ(any.error().kind(), ErrorKind::Database);
}

}  // namespace
}  // namespace vantorel::kit::history::deletion_testing
