#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/history/history_write_test_support.h"

namespace vantorel::kit::history {
namespace {

using namespace write_testing;  // NOLINT(google-build-using-namespace): the fixture's helpers
using file::bundle::ClipBundle;

constexpr auto kDay = std::chrono::hours(24);

class ImportTest : public HistoryWriteTest {
 protected:
  fs::path packs() const { return dir_ / "packs"; }

  sync::LocalFile local_file(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::is_regular_file(path, ec) ? fs::file_size(path) : 0;
    return *sync::LocalFile::from_path(path.string(), 1, size, fs::is_directory(path, ec));
  }
  sync::LocalFile clip_pack(const std::shared_ptr<ClipHistoryManager>& history,
                            std::string_view text) {
    auto packed = history->package_service()->pack(clip_bundle(dir_ / "src", text), packs());
    if (!packed) throw std::runtime_error(packed.error().to_string());
    return local_file(packed->path);
  }
  sync::LocalFile doc_pack(const std::shared_ptr<ClipHistoryManager>& history,
                           const std::string& id) {
    auto packed = history->package_service()->pack_doc(
        doc_bundle(dir_ / "src", id, {"doc " + id}, {{"peer", 1}}, 100), packs());
    if (!packed) throw std::runtime_error(packed.error().to_string());
    return local_file(packed->path);
  }
  sync::LocalFile template_pack(const std::shared_ptr<ClipHistoryManager>& history,
                                const file::template_::Template& t) {
    auto packed =
        history->package_service()->pack_template(template_bundle(dir_ / "src" / t.id, t), packs());
    if (!packed) throw std::runtime_error(packed.error().to_string());
    return local_file(packed->path);
  }
  std::size_t temp_entries(const std::shared_ptr<ClipHistoryManager>& history) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(history->service()->temp_dir())) {
      ++n;
    }
    return n;
  }
  static std::string kind_of(const ImportedItem& item) {
    static const char* const kNames[] = {"clip", "doc", "template", "skipped"};
    return kNames[item.index()];
  }
  static std::vector<std::string> kinds(const std::vector<ImportedItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(kind_of(item));
    return out;
  }
};

TEST_F(ImportTest, ABatchOfPacksIsImportedInOrder) {
  auto history = make();
  const auto clip = clip_pack(history, "cloud clip");
  const auto doc = doc_pack(history, "doc-1");
  const auto tpl = template_pack(history, template_of("tpl-1", "hi", {{"peer", 1}}, 100));
  const auto items = ok(history->import_cloud_files({clip, doc, tpl}));
  EXPECT_EQ(kinds(items), (std::vector<std::string>{"clip", "doc", "template"}));
  EXPECT_EQ(std::get<clip::Clip>(items[0]).content.content_id(), clip.id);
  EXPECT_TRUE(fs::is_directory(root() / "clips" / (clip.id + ".clipbundle")));
  EXPECT_EQ(rows("clips"), 1);
  EXPECT_EQ(rows("docs"), 1);
  EXPECT_EQ(rows("templates"), 1);
  EXPECT_EQ(rows("history_index", "sync_intent = 1"), 3);
  EXPECT_TRUE(indexed(history, clip.id));
  EXPECT_EQ(temp_entries(history), 0u);  // staged docs and templates are gone, the clip moved
  EXPECT_TRUE(fs::exists(clip.path));    // the downloads are the caller's
  EXPECT_TRUE(ok(history->import_cloud_files({})).empty());
}

TEST_F(ImportTest, FilesThatCannotBeStagedAreLoggedAndTheRestGoesOn) {
  base::log::ScopedLogCapture logs;
  auto history = make();
  const auto good = clip_pack(history, "good");
  // A clip pack under another clip's name.
  const auto other = clip_pack(history, "other");
  const fs::path renamed = packs() / "renamed" / "0123456789abcdef.clippack";
  fs::create_directories(renamed.parent_path());
  fs::copy_file(other.path, renamed);
  // An empty doc pack and a directory named like one are not doc packs: unpacked as clips.
  const fs::path empty = packs() / "empty.clipddarire";
  { std::ofstream(empty.string()); }
  const fs::path folder = packs() / "folder.clipddarire";
  fs::create_directories(folder);

  const auto items = ok(history->import_cloud_files(
      {local_file(renamed), local_file(empty), local_file(folder), good}));
  EXPECT_EQ(kinds(items), std::vector<std::string>{"clip"});
  std::vector<std::string> failed;
  for (const auto& record : logs.records()) {
    if (record.field("event") && *record.field("event") == "import.failed") {
      EXPECT_EQ(*record.field("reason"), "stage_failed");
      EXPECT_EQ(record.level, base::log::Level::Error);
      failed.push_back(*record.field("clip"));
    }
  }
  EXPECT_EQ(failed, (std::vector<std::string>{"01234567", "empty", "folder"}));
  const auto mismatch = logs.sink().find_event("import.failed");
  ASSERT_TRUE(mismatch);
  EXPECT_EQ(temp_entries(history), 0u);  // the mismatched bundle was removed
  for (const auto& record : logs.records()) {
    const std::string* error = record.field("error");
    if (error && error->find("identity mismatch") != std::string::npos) {
      EXPECT_NE(error->find("expected 0123456789abcdef, package contains " + other.id),
                std::string::npos);
    }
  }
}

TEST_F(ImportTest, TombstonesBlockWhileUnconfirmedOrYoungerThanAWeek) {
  base::log::ScopedLogCapture logs;
  auto history = make();
  // a: unconfirmed, 8 days old; b: unconfirmed, 1 day; c: confirmed, 1 day; d: confirmed, 8 days.
  std::vector<sync::LocalFile> files;
  for (const char* text : {"a", "b", "c", "d"}) files.push_back(clip_pack(history, text));
  files.push_back(doc_pack(history, "doc-gone"));
  ok(history->import_cloud_files(files));
  const auto tombstones = history->db().tombstones();
  const auto id = [&](int i) { return files[static_cast<std::size_t>(i)].id; };
  ok(tombstones.delete_tombstoned(id(0)));
  ok(tombstones.delete_tombstoned(id(3)));
  ok(tombstones.confirm_tombstone(id(3)));
  clock_->advance(7 * kDay);
  ok(tombstones.delete_tombstoned(id(1)));
  ok(tombstones.delete_tombstoned(id(2)));
  ok(tombstones.confirm_tombstone(id(2)));
  ok(history->db().docs().delete_doc("doc-gone"));
  fs::remove_all(history->doc_bundle_path("doc-gone"));
  clock_->advance(kDay);

  const auto items = ok(history->import_cloud_files(files));
  EXPECT_EQ(kinds(items),
            (std::vector<std::string>{"skipped", "skipped", "skipped", "clip", "skipped"}));
  EXPECT_EQ(std::get<SkippedImport>(items[0]).id, id(0));
  EXPECT_EQ(std::get<SkippedImport>(items[4]).id, "doc-gone");
  EXPECT_EQ(rows("clips"), 1);
  EXPECT_EQ(rows("history_index", "id = '" + id(0) + "'"), 0);
  EXPECT_EQ(rows("docs"), 0);
  EXPECT_FALSE(history->doc_bundle_exists("doc-gone"));
  EXPECT_EQ(temp_entries(history), 0u);
  const auto skipped = logs.sink().find_event("import.skipped");
  ASSERT_TRUE(skipped);
  EXPECT_EQ(*skipped->field("reason"), "local_tombstone");
  EXPECT_EQ(*skipped->field("clip"), "doc-gone");
}

TEST_F(ImportTest, AFailedTombstoneLookupRefusesNothing) {
  base::log::ScopedLogCapture logs;
  auto history = make();
  const auto clip = clip_pack(history, "comes back");
  ok(history->run_migrations());
  sql("DROP TABLE tombstones");
  const auto items = ok(history->import_cloud_files({clip}));
  EXPECT_EQ(kinds(items), std::vector<std::string>{"clip"});
  std::vector<std::string> guards;
  for (const auto& record : logs.records()) {
    if (record.field("event") && *record.field("event") == "tombstone.query_failed") {
      guards.push_back(*record.field("kind") + ": " + record.message);
    }
  }
  EXPECT_EQ(guards,
            (std::vector<std::string>{"clip: deleted-clip guard skipped",
                                      "doc_template: deleted doc and template guard skipped"}));
}

TEST_F(ImportTest, APendingRestartFailsEveryImportButNotTheBatch) {
  base::log::ScopedLogCapture logs;
  auto history = make();
  const auto clip = clip_pack(history, "later");
  restart_->store(true);
  EXPECT_TRUE(ok(history->import_cloud_files({clip})).empty());
  const auto failed = logs.sink().find_event("import.failed");
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed->field("reason"), "import_failed");
  EXPECT_EQ(rows("clips"), 0);
}

TEST_F(ImportTest, StagedClipsTakeTheGivenTimeOrTheirOwn) {
  auto history = make();
  const ClipBundle first = clip_bundle(root() / "clips", "own time");
  const ClipBundle second = clip_bundle(root() / "clips", "given time");
  ok(history->import_staged(std::nullopt, StagedSyncItem{first}));
  ok(history->import_staged(4242, StagedSyncItem{second}));
  EXPECT_EQ(scalar("SELECT updated_at FROM history_index WHERE id = '" + first.summary().id + "'"),
            static_cast<std::int64_t>(first.summary().content.change_time));
  EXPECT_EQ(scalar("SELECT updated_at FROM history_index WHERE id = '" + second.summary().id + "'"),
            4242);
  EXPECT_TRUE(fs::is_directory(first.path()));
}

TEST_F(ImportTest, ADocWhoseLocalCopyWinsGivesTheLocalDoc) {
  auto history = make();
  ok(history->import_staged(std::nullopt, StagedSyncItem{doc_bundle(dir_ / "s1", "doc-w", {"new"},
                                                                    {{"device-1", 5}}, 100)}));
  const auto staged = doc_bundle(dir_ / "s2", "doc-w", {"old"}, {{"device-1", 1}}, 50);
  const ImportedItem item = ok(history->import_staged(std::nullopt, StagedSyncItem{staged}));
  ASSERT_EQ(kind_of(item), "doc");
  const auto& doc = std::get<file::doc::ClipDoc>(item);
  EXPECT_EQ(doc.version_vector, (sync::VersionVector{{"device-1", 5}}));
  EXPECT_EQ(doc.updated_at, 100u);
  EXPECT_FALSE(fs::exists(staged.path()));
}

TEST_F(ImportTest, AnUnchangedTemplateImportGivesTheLocalTemplate) {
  auto history = make(true, nullptr, "device-1");
  const auto t = template_of("tpl-u", "same", {{"peer", 1}}, 100);
  ok(history->import_staged(std::nullopt, StagedSyncItem{template_bundle(dir_ / "s1", t)}));
  const auto staged = template_bundle(dir_ / "s2", t);
  const ImportedItem item = ok(history->import_staged(std::nullopt, StagedSyncItem{staged}));
  ASSERT_EQ(kind_of(item), "template");
  EXPECT_EQ(std::get<file::template_::Template>(item).local_device_id, "device-1");
  EXPECT_FALSE(fs::exists(staged.path()));
}

TEST_F(ImportTest, CanonicalisingMovesTheBundleAndReplacesAnOlderOne) {
  auto history = make();
  const ClipBundle placed = clip_bundle(root() / "clips", "already home");
  const ClipBundle same = ok(history->canonicalize_cloud_clip_bundle(placed));
  EXPECT_EQ(same.path(), placed.path());

  const ClipBundle staged = clip_bundle(dir_ / "staged", "travelling");
  const fs::path home = root() / "clips" / (staged.summary().id + ".clipbundle");
  fs::create_directories(home / "stale");
  const ClipBundle moved = ok(history->canonicalize_cloud_clip_bundle(staged));
  EXPECT_EQ(moved.path(), home);
  EXPECT_FALSE(fs::exists(home / "stale"));
  EXPECT_FALSE(fs::exists(staged.path()));

  ClipBundle hostile = clip_bundle(dir_ / "staged", "hostile");
  auto summary = hostile.summary();
  summary.id = "../escape";
  auto refused =
      wait(history->canonicalize_cloud_clip_bundle(ClipBundle(hostile.path(), std::move(summary))));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidArgument);
  EXPECT_TRUE(fs::is_directory(hostile.path()));
}

TEST_F(ImportTest, FinishingARefusedItemOnlyRemovesItsStaging) {
  auto history = make();
  ok(history->run_migrations());
  const ClipBundle staged = clip_bundle(dir_ / "staged", "refused");
  auto outcome = wait(history->finish_cloud_import(std::nullopt, StagedSyncItem{staged}, true));
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->skipped());
  EXPECT_EQ(outcome->skipped_id, staged.summary().id);
  EXPECT_FALSE(fs::exists(staged.path()));
  EXPECT_EQ(rows("clips"), 0);

  restart_->store(true);
  const ClipBundle later = clip_bundle(dir_ / "staged", "later");
  auto failed = wait(history->finish_cloud_import(std::nullopt, StagedSyncItem{later}, false));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), VerifiedPackageImportError::Kind::Import);
  EXPECT_EQ(failed.error().error()->kind(), ErrorKind::RestartRequired);
  EXPECT_EQ(failed.error().reason(), "cloud_realtime_import_failed");
}

}  // namespace
}  // namespace vantorel::kit::history
