#include "components/kit/history/clip_history_manager.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/async/clock.h"
#include "components/base/async/task.h"
#include "components/base/log/capture_sink.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/history_test_fixture.h"
#include "components/kit/history/sample_clips.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::history {
namespace {

namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;
using testing::kNow;
using testing::entry_of;
using testing::Maps;
using testing::NoPassword;

clip::ClipItem item_of(std::vector<std::pair<std::string, std::string>> entries) {
  clip::ClipItem item;
  for (auto& [type, bytes] : entries) {
    item.entries.push_back(clip::ClipEntry{
        clip::ClipData{clip::ClipDescriptor(type),
                       clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(bytes))}});
  }
  return item;
}

clip::Clip clip_of(std::vector<clip::ClipItem> items) {
  clip::Clip clip;
  clip.content.items = std::move(items);
  clip.content.change_count = 1;
  return clip;
}

class ClipHistoryManagerTest : public testing::HistoryTest {
 protected:
  std::shared_ptr<ClipHistoryManager> make(bool owns_index = true,
                                           std::shared_ptr<Maps> maps = nullptr) {
    return open(device_, restart_, maps, maps, owns_index);
  }
};

// --- Construction --------------------------------------------------------------------------------

TEST_F(ClipHistoryManagerTest, HoldsItsPartsAndNamesThemInItsDebugText) {
  auto maps = std::make_shared<Maps>();
  auto history = make(true, maps);
  EXPECT_EQ(history->data_root(), root());
  EXPECT_EQ(history->local_device(), device_);
  EXPECT_EQ(history->patterns(), maps);
  EXPECT_EQ(history->collection(), maps);
  EXPECT_EQ(history->restart_flag(), restart_);
  EXPECT_TRUE(history->searcher().is_active());
  EXPECT_TRUE(fs::is_directory(root() / "index_cache"));
  const std::string debug = history->debug_string();
  std::size_t at = 0;
  for (std::string_view field :
       {"ClipHistoryManager {", "service:", "searcher:", "package_service:", "local_device:",
        "patterns: Some", "collection: Some", "restart_required: false"}) {
    const std::size_t found = debug.find(field, at);
    ASSERT_NE(found, std::string::npos) << field << " in " << debug;
    at = found;
  }
  const auto temp = ClipHistoryManager::with_device(runtime_, dir_ / "temp.db", dir_ / "temp",
                                                    std::make_shared<NoPassword>(), device_,
                                                    nullptr, nullptr, nullptr, false);
  ASSERT_TRUE(temp) << temp.error().to_string();
  EXPECT_FALSE((*temp)->searcher().is_active());
  EXPECT_FALSE((*temp)->restart_required());
  EXPECT_NE((*temp)->debug_string().find("patterns: None, collection: None"), std::string::npos);
}

TEST_F(ClipHistoryManagerTest, ConstructionFailsWithTheErrorOfThePartThatCannotBeBuilt) {
  auto no_db = ClipHistoryManager::with_device(runtime_, dir_ / "missing" / "clips.db", root(),
                                               std::make_shared<NoPassword>(), device_, restart_,
                                               nullptr, nullptr, true);
  ASSERT_FALSE(no_db);
  EXPECT_EQ(no_db.error().kind(), ErrorKind::Database);

  const fs::path file = dir_.write("plain-file", "x");
  auto root_is_file =
      ClipHistoryManager::with_device(runtime_, db_path(), file, std::make_shared<NoPassword>(),
                                      device_, restart_, nullptr, nullptr, true);
  ASSERT_FALSE(root_is_file);
  EXPECT_EQ(root_is_file.error().kind(), ErrorKind::Io);
}

TEST_F(ClipHistoryManagerTest, MigrationsRunOnceAndAreTriedAgainAfterAFailure) {
  {
    // A table in the way of the first migration.
    auto conn = foundation::database::Connection::open(db_path().string());
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_batch("CREATE TABLE clips (unrelated TEXT)"));
  }
  auto history = make();
  auto failed = wait(history->run_migrations());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Database);
  sql("DROP TABLE clips");
  ok(history->run_migrations());
  ok(history->run_migrations());
  EXPECT_EQ(count("clips"), 0);
}

TEST_F(ClipHistoryManagerTest, BundleLocationsLieUnderTheDataRoot) {
  auto history = make();
  EXPECT_EQ(history->doc_bundle_path("d1"), root() / "docs" / "d1.clipdocbundle");
  EXPECT_EQ(history->template_bundle_path("t1"), root() / "templates" / "t1.cliptplbundle");
  EXPECT_FALSE(history->doc_bundle_exists("d1"));
  fs::create_directories(history->doc_bundle_path("d1"));
  dir_.write("data/templates/t1.cliptplbundle", "a file, not a bundle");
  EXPECT_TRUE(history->doc_bundle_exists("d1"));
  EXPECT_FALSE(history->template_bundle_exists("t1"));
}

// --- State lookups through the manager -----------------------------------------------------------

TEST_F(ClipHistoryManagerTest, LookupsReadTheStoresAndTheTimeline) {
  auto maps = std::make_shared<Maps>();
  maps->aliases = {{"id1", "greeting"}};
  maps->folders = {{"id1", "folder-7"}};
  auto history = make(true, maps);
  EXPECT_EQ(wait(history->current_alias_for("id1")), "greeting");
  EXPECT_EQ(wait(history->current_folder_for("id1")), "folder-7");
  EXPECT_EQ(wait(history->current_alias_for("other")), std::nullopt);
  EXPECT_EQ(wait(history->hi_time_for("id1", 99)), 99);
  EXPECT_EQ(wait(history->current_pinned_at_for("id1")), std::nullopt);

  auto stored = ok(history->upsert_with_options(create_clip_from_text("x"), UpsertOptions{500}));
  const std::string id = stored.summary.id;
  EXPECT_EQ(wait(history->hi_time_for(id, 99)), 500);
  EXPECT_TRUE(wait(history->db().clips().pin(id)));
  EXPECT_EQ(wait(history->current_pinned_at_for(id)), kNow);

  auto without_stores = make(false, nullptr);
  EXPECT_EQ(wait(without_stores->current_alias_for("id1")), std::nullopt);
  EXPECT_EQ(wait(without_stores->current_folder_for("id1")), std::nullopt);
}

// --- Upserts -------------------------------------------------------------------------------------

TEST_F(ClipHistoryManagerTest, AStoredClipHasItsBundleRowsAndEntryAndNoMark) {
  auto history = make();
  const clip::Clip clip = create_clip_from_text("stored once");
  const std::string id = clip.content.content_id();
  auto stored = ok(history->upsert_with_options(clip, UpsertOptions{1234, 0, 0}));
  EXPECT_EQ(stored.summary.id, id);
  EXPECT_EQ(stored.time, 1234);
  EXPECT_EQ(stored.bundle_path, root() / "clips" / (id + ".clipbundle"));
  EXPECT_TRUE(fs::is_directory(stored.bundle_path));
  EXPECT_EQ(count("clips"), 1);
  EXPECT_EQ(count("history_index"), 1);
  EXPECT_EQ(mark_of(id), 0);
  EXPECT_TRUE(wait(entry_of(history->searcher(), id)));
}

TEST_F(ClipHistoryManagerTest, TheSameContentTwiceIsOneItem) {
  auto history = make();
  ok(history->upsert_with_options(create_clip_from_text("twice"), UpsertOptions{100}));
  auto again = ok(history->upsert_with_options(create_clip_from_text("twice"), UpsertOptions{200}));
  EXPECT_EQ(count("clips"), 1);
  EXPECT_EQ(count("history_index"), 1);
  EXPECT_EQ(bundles(), 1u);
  EXPECT_EQ(count("search_reindex_dirty"), 0);
  EXPECT_EQ(again.time, 200);
}

TEST_F(ClipHistoryManagerTest, ConcurrentUpsertsOfOneClipLeaveOneItemAndNoMark) {
  auto history = make();
  const clip::Clip clip = create_clip_from_text("raced");
  using Outcome = std::expected<UpsertClipResult, Error>;
  std::vector<base::TaskHandle<Outcome>> tasks;
  for (int i = 0; i < 6; ++i) {
    tasks.push_back(base::spawn(runtime_, history->upsert_with_options(clip, std::nullopt)));
  }
  history.reset();  // the tasks keep the manager alive
  for (auto& task : tasks) {
    auto outcome = task.join();
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    EXPECT_TRUE(*outcome) << outcome->error().to_string();
  }
  EXPECT_EQ(count("clips"), 1);
  EXPECT_EQ(bundles(), 1u);
  // Every interleaving ends with the clear of the latest mark.
  EXPECT_EQ(count("search_reindex_dirty"), 0);
}

TEST_F(ClipHistoryManagerTest, ARecapturedPinnedItemKeepsPinFolderAndAliasInItsEntry) {
  auto maps = std::make_shared<Maps>();
  auto history = make(true, maps);
  const clip::Clip clip = create_clip_from_text("keep my state");
  const std::string id = clip.content.content_id();
  ok(history->upsert_with_options(clip, UpsertOptions{100}));
  ASSERT_TRUE(wait(history->db().clips().pin(id)));
  maps->aliases = {{id, "signature"}};
  maps->folders = {{id, "folder-42"}};

  clock_->advance(std::chrono::seconds(5));
  ok(history->upsert_with_options(clip, std::nullopt));
  auto entry = wait(entry_of(history->searcher(), id));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->pinned_at, kNow);
  EXPECT_EQ(entry->folder_id, "folder-42");
  EXPECT_EQ(entry->alias, "signature");
  EXPECT_EQ(wait(history->current_pinned_at_for(id)), kNow);
}

TEST_F(ClipHistoryManagerTest, EmptyClipsAreRefusedAfterTheirMark) {
  const std::string marker = "app.vantorel.content.id";
  struct Case {
    std::string name;
    clip::Clip clip;
    bool empty;
  };
  const std::vector<Case> cases = {
      {"no items", clip_of({}), true},
      {"items without entries", clip_of({item_of({}), item_of({})}), true},
      {"only the marker", clip_of({item_of({{marker, "x"}})}), true},
      {"marker beside text", clip_of({item_of({{marker, "x"}, {"public.utf8-plain-text", "t"}})}),
       false},
      {"marker in one of two items",
       clip_of({item_of({{marker, "y"}}), item_of({{"public.utf8-plain-text", "u"}})}), false},
  };
  auto history = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_empty_clip(c.clip), c.empty);
    const std::string id = c.clip.content.content_id();
    auto stored = wait(history->upsert_with_options(c.clip, std::nullopt));
    if (c.empty) {
      ASSERT_FALSE(stored);
      EXPECT_EQ(stored.error().to_string(), "Unknown: Clip is empty");
      EXPECT_GT(mark_of(id), 0);
      EXPECT_FALSE(fs::exists(root() / "clips" / (id + ".clipbundle")));
    } else {
      ASSERT_TRUE(stored) << stored.error().to_string();
      EXPECT_EQ(mark_of(id), 0);
    }
  }
  EXPECT_EQ(count("clips"), 2);
}

TEST_F(ClipHistoryManagerTest, AfterARestoreBothUpsertsRefuseAndChangeNothing) {
  auto history = make();
  const clip::Clip clip = create_clip_from_text("after restore");
  auto bundle = file::bundle::save_as_bundle(clip, dir_ / "staged", file::bundle::FileAction::None);
  ASSERT_TRUE(bundle);
  ok(history->run_migrations());
  restart_->store(true);
  EXPECT_TRUE(history->restart_required());

  auto stored = wait(history->upsert_with_options(clip, std::nullopt));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::RestartRequired);
  EXPECT_EQ(stored.error().to_string(),
            "RestartRequired: a backup restore has taken place; the app must be restarted before "
            "any further writes are allowed");
  auto imported = wait(history->upsert_bundle(*bundle, std::nullopt));
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error().kind(), ErrorKind::RestartRequired);

  EXPECT_EQ(count("search_reindex_dirty"), 0);
  EXPECT_EQ(count("clips"), 0);
  EXPECT_EQ(bundles(), 0u);
  EXPECT_FALSE(wait(entry_of(history->searcher(), clip.content.content_id())));
  // Marks do not look at the flag.
  EXPECT_TRUE(wait(history->mark_reindex_dirty("x")));
}

TEST_F(ClipHistoryManagerTest, AClipsDirectoryThatCannotBeMadeFailsAsIoAndKeepsTheMark) {
  auto history = make();
  dir_.write("data/clips", "a file where the directory belongs");
  const clip::Clip clip = create_clip_from_text("nowhere to go");
  auto stored = wait(history->upsert_with_options(clip, std::nullopt));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::Io);
  EXPECT_GT(mark_of(clip.content.content_id()), 0);
  EXPECT_EQ(count("clips"), 0);
}

TEST_F(ClipHistoryManagerTest, AFailedRowWriteKeepsTheBundleAndTheMark) {
  auto history = make();
  ok(history->run_migrations());
  sql("DROP TABLE clips");
  const clip::Clip clip = create_clip_from_text("no rows");
  const std::string id = clip.content.content_id();
  auto stored = wait(history->upsert_with_options(clip, std::nullopt));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::Database);
  EXPECT_TRUE(fs::is_directory(root() / "clips" / (id + ".clipbundle")));
  EXPECT_GT(mark_of(id), 0);
}

TEST_F(ClipHistoryManagerTest, AFailedMarkWritesNothing) {
  auto history = make();
  ok(history->run_migrations());
  sql("CREATE TRIGGER refuse BEFORE INSERT ON search_reindex_dirty "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto stored = wait(history->upsert_with_options(create_clip_from_text("unmarked"), std::nullopt));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::Database);
  EXPECT_EQ(bundles(), 0u);
  EXPECT_EQ(count("clips"), 0);
}

TEST_F(ClipHistoryManagerTest, AFailedSearchEntrySucceedsWithAWarningAndLeavesTheItemDirty) {
  auto history = make();
  const clip::Clip clip = create_clip_from_text("index me if you can");
  const std::string id = clip.content.content_id();
  fs::remove_all(root() / "index_cache");
  base::log::ScopedLogCapture capture(base::log::Level::Warn);
  auto stored = wait(history->upsert_with_options(clip, std::nullopt));
  ASSERT_TRUE(stored) << stored.error().to_string();
  EXPECT_EQ(count("clips"), 1);
  EXPECT_GT(mark_of(id), 0);
  auto record = capture.sink().find_event("clip.index_failed");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->level, base::log::Level::Warn);
  EXPECT_EQ(record->target, "vantorel_kit::history");
  EXPECT_EQ(record->message, "left dirty for the next reindex sweep");
  ASSERT_GE(record->fields.size(), 3u);
  EXPECT_EQ(record->fields[0].key, "event");
  EXPECT_EQ(record->fields[1].key, "clip");
  EXPECT_EQ(record->fields[1].value, id.substr(0, 8));
  EXPECT_EQ(record->fields[2].key, "error");
  EXPECT_FALSE(record->fields[2].value.empty());
}

TEST_F(ClipHistoryManagerTest, AFailedClearFailsTheCallButKeepsWhatWasWritten) {
  auto history = make();
  ok(history->run_migrations());
  sql("CREATE TRIGGER refuse BEFORE DELETE ON search_reindex_dirty "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const clip::Clip clip = create_clip_from_text("cannot clear");
  const std::string id = clip.content.content_id();
  auto stored = wait(history->upsert_with_options(clip, std::nullopt));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::Database);
  EXPECT_EQ(count("clips"), 1);
  EXPECT_GT(mark_of(id), 0);
  EXPECT_TRUE(wait(entry_of(history->searcher(), id)));
}

TEST_F(ClipHistoryManagerTest, WithoutTheSearchIndexAnUpsertSucceedsAndTheItemStaysDirty) {
  auto history = make(/*owns_index=*/false);
  const clip::Clip clip = create_clip_from_text("indexed elsewhere");
  const std::string id = clip.content.content_id();
  ok(history->upsert_with_options(clip, std::nullopt));
  EXPECT_EQ(count("clips"), 1);
  // The entry write marked the item again: a newer generation than the upsert's own.
  EXPECT_EQ(mark_of(id), 2);
  EXPECT_FALSE(fs::exists(root() / "index_cache"));
}

TEST_F(ClipHistoryManagerTest, ABundleOnDiskIsStoredAndLoadedBack) {
  auto history = make();
  const clip::Clip clip = sample_text_clip(
      clip::ClipApp{clip::ClipLinuxApp::create("Editor", "org.example.Editor"), std::nullopt},
      "en");
  auto bundle =
      file::bundle::save_as_bundle(clip, root() / "clips", file::bundle::FileAction::None);
  ASSERT_TRUE(bundle);
  auto stored = ok(history->upsert_bundle(*bundle, UpsertOptions{777}));
  EXPECT_EQ(stored.clip.content.content_id(), clip.content.content_id());
  EXPECT_EQ(stored.clip.source.app, clip.source.app);
  EXPECT_EQ(stored.result.time, 777);
  EXPECT_EQ(stored.result.bundle_path, bundle->path());
  EXPECT_EQ(count("clips"), 1);
  EXPECT_EQ(count("search_reindex_dirty"), 0);
  EXPECT_TRUE(wait(entry_of(history->searcher(), bundle->summary().id)));
}

TEST_F(ClipHistoryManagerTest, ABundleThatCannotBeLoadedBackKeepsItsRowsAndMark) {
  auto history = make();
  const clip::Clip clip = create_clip_from_text("data goes missing");
  auto bundle =
      file::bundle::save_as_bundle(clip, root() / "clips", file::bundle::FileAction::None);
  ASSERT_TRUE(bundle);
  fs::remove_all(bundle->path() / file::bundle::kItemsDir);
  auto stored = wait(history->upsert_bundle(*bundle, std::nullopt));
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::Bundle);
  EXPECT_EQ(count("clips"), 1);
  EXPECT_GT(mark_of(bundle->summary().id), 0);
}

TEST_F(ClipHistoryManagerTest, TheFileModeSaysWhatBecomesOfTheClipsFiles) {
  struct Case {
    std::optional<std::uint8_t> mode;
    bool placed;
    bool original_stays;
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, true},
      {0, false, true},
      {1, true, false},
      {2, true, true},
      {9, false, true},
  };
  auto history = make();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode ? static_cast<int>(*c.mode) : -1);
    const std::string name = "report" + std::to_string(n++) + ".txt";
    const fs::path original = dir_.write("outside/" + name, "report");
    auto file = clip::ClipFile::from_local_path(original);
    ASSERT_TRUE(file);
    clip::Clip clip;
    clip.content.items = {clip::ClipItem{{clip::ClipEntry{*file}}}};
    auto stored = ok(history->upsert_with_options(clip, UpsertOptions{std::nullopt, c.mode}));
    EXPECT_EQ(fs::exists(stored.bundle_path / "files" / name), c.placed);
    EXPECT_EQ(fs::exists(original), c.original_stays);
  }
}

TEST_F(ClipHistoryManagerTest, TheIntentClassChoosesTheSyncIntentOfTheRow) {
  auto history = make();
  const std::vector<std::pair<std::optional<std::uint8_t>, std::int16_t>> cases = {
      {std::nullopt, 1}, {0, 1}, {1, 1}, {2, 0}, {3, 0}};
  int n = 0;
  for (const auto& [intent, stored_intent] : cases) {
    const clip::Clip clip = create_clip_from_text("intent " + std::to_string(n++));
    auto stored = ok(history->upsert_with_options(clip, UpsertOptions{std::nullopt, 0, intent}));
    auto rows = wait(history->db().clips().query_history_index_by_ids({stored.summary.id}));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().sync_intent, stored_intent);
  }
}

TEST_F(ClipHistoryManagerTest, TheSampleClipsAreStoredAsTheFacadeStoresThem) {
  auto history = make();
  const clip::ClipApp app{clip::ClipLinuxApp::create("Vantorel", "app.vantorel"), std::nullopt};
  for (const clip::Clip& clip : {sample_text_clip(app, "zh-Hans"), sample_image_clip(app)}) {
    auto stored = ok(history->upsert_with_options(clip, UpsertOptions{0, 0, std::nullopt}));
    EXPECT_EQ(stored.time, 0);
    EXPECT_EQ(stored.summary.id, clip.content.content_id());
  }
  EXPECT_EQ(count("clips"), 2);
  EXPECT_EQ(count("search_reindex_dirty"), 0);
}

}  // namespace
}  // namespace vantorel::kit::history
