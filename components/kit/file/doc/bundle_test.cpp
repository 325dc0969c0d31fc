#include "components/kit/file/doc/bundle.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "components/kit/file/doc/clip_doc_json.h"
#include "components/kit/file/stored_json.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::doc {
namespace {

namespace fs = std::filesystem;
using bundle::FileAction;
using testing::read_file;
using testing::TempDir;

bundle::ClipBundle text_clip(const fs::path& dir, std::string_view text) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{clip::ClipEntry{
      clip::ClipData{clip::ClipDescriptor("public.utf8-plain-text"),
                     clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))}}}}};
  auto saved = bundle::save_as_bundle(clip, dir, FileAction::None);
  EXPECT_TRUE(saved) << saved.error().to_string();
  return *saved;
}

// A doc with one snapshot of a fresh clip bundle in `dir`.
struct OneSnapshotDoc {
  ClipDoc doc;
  bundle::ClipBundle clip;
};
OneSnapshotDoc one_snapshot_doc(const fs::path& dir, std::string_view text = "first") {
  bundle::ClipBundle clip = text_clip(dir, text);
  ClipDoc doc = ClipDoc::create("doc1", clip);
  return {std::move(doc), std::move(clip)};
}

TEST(DocBundleSave, MovesTheSnapshotBundleInAndWritesBothFiles) {
  TempDir dir;
  auto [doc, clip] = one_snapshot_doc(dir / "clips");
  const SnapshotSources sources = snapshot_sources_from_bundles(std::span(&clip, 1));
  auto saved =
      save_doc_as_bundle_internal(doc, dir / "docs" / "deeper", FileAction::Move, &sources);
  ASSERT_TRUE(saved) << saved.error().to_string();
  const fs::path root = dir / "docs" / "deeper" / "doc1.clipdocbundle";
  EXPECT_EQ(saved->path(), root);
  EXPECT_TRUE(fs::is_regular_file(root / "doc.clipdoc"));
  EXPECT_TRUE(fs::is_directory(root / "snapshots" / (clip.summary().id + ".clipbundle")));
  EXPECT_FALSE(fs::exists(clip.path()));
  EXPECT_EQ(saved->summary(), doc.summary());

  const std::string doc_file = read_file(root / "doc.clipdoc");
  EXPECT_EQ(doc_file, stored_json::pretty(to_json_value(doc)));
  EXPECT_EQ(doc_file.back(), '}');
  EXPECT_NE(doc_file.find("\n  \"tags\": [],\n  \"metadata\": null,\n"), std::string::npos);
  EXPECT_EQ(read_file(root / "summary.clipdocsummary"),
            stored_json::pretty(to_json_value(doc.summary())));

  auto opened = ClipDocBundle::try_from(root);
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(opened->summary(), saved->summary());
  auto loaded = opened->load_doc();
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, doc);
  auto current = opened->current_snapshot_bundle(*loaded);
  ASSERT_TRUE(current) << current.error().to_string();
  EXPECT_EQ(current->summary().id, clip.summary().id);
}

TEST(DocBundleSave, ASecondSaveNeedsASourceOnlyForTheNewSnapshot) {
  TempDir dir;
  auto [doc, first] = one_snapshot_doc(dir / "clips");
  const SnapshotSources first_sources = snapshot_sources_from_bundles(std::span(&first, 1));
  ASSERT_TRUE(save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Copy, &first_sources));
  EXPECT_TRUE(fs::exists(first.path()));  // copied, not moved

  // Without sources: every snapshot bundle is already in place.
  doc.set_title("renamed");
  ASSERT_TRUE(save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Copy, nullptr));

  bundle::ClipBundle second = text_clip(dir / "clips", "second");
  doc.add_snapshot(second, SnapshotSource::UserEdit);
  auto missing = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Copy, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "MissingSnapshotSource: " + second.summary().id);
  // The doc file still holds the doc of the last successful save.
  auto before = ClipDocBundle::try_from(dir / "docs" / "doc1.clipdocbundle")->load_doc();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->snapshots.size(), 1u);

  const SnapshotSources second_sources = snapshot_sources_from_bundles(std::span(&second, 1));
  auto saved = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Link, &second_sources);
  ASSERT_TRUE(saved) << saved.error().to_string();
  EXPECT_EQ(saved->summary().snapshot_count, 2u);
  EXPECT_TRUE(fs::is_symlink(saved->snapshot_bundle_path(second.summary().id)));
  EXPECT_EQ(fs::read_symlink(saved->snapshot_bundle_path(second.summary().id)), second.path());
}

TEST(DocBundleSave, SnapshotsBeforeAMissingSourceStayPlacedAndNoDocFileIsWritten) {
  TempDir dir;
  bundle::ClipBundle a = text_clip(dir / "clips", "a");
  bundle::ClipBundle b = text_clip(dir / "clips", "b");
  ClipDoc doc = ClipDoc::create("d", a);
  doc.add_snapshot(b, SnapshotSource::UserEdit);
  const SnapshotSources only_a = snapshot_sources_from_bundles(std::span(&a, 1));
  auto saved = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Move, &only_a);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), Error::Kind::MissingSnapshotSource);
  const fs::path root = dir / "docs" / "d.clipdocbundle";
  EXPECT_TRUE(fs::is_directory(root / "snapshots" / (a.summary().id + ".clipbundle")));
  EXPECT_FALSE(fs::exists(root / "doc.clipdoc"));
  EXPECT_FALSE(fs::exists(root / "summary.clipdocsummary"));
}

TEST(DocBundleSave, ACopiedSnapshotKeepsDirectoriesAndFilesButNotLinks) {
  TempDir dir;
  auto [doc, clip] = one_snapshot_doc(dir / "clips");
  fs::create_directories(clip.path() / "files" / "nested");
  dir.write("outside.txt", "outside");
  std::ofstream(clip.path() / "files" / "nested" / "kept.txt") << "kept";
  fs::create_symlink(dir / "outside.txt", clip.path() / "files" / "link.txt");
  const SnapshotSources sources = snapshot_sources_from_bundles(std::span(&clip, 1));
  auto saved = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::None, &sources);
  ASSERT_TRUE(saved) << saved.error().to_string();
  const fs::path copy = saved->snapshot_bundle_path(clip.summary().id);
  EXPECT_EQ(read_file(copy / "files" / "nested" / "kept.txt"), "kept");
  EXPECT_EQ(read_file(copy / "info.clipsummary"), read_file(clip.path() / "info.clipsummary"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "files" / "link.txt")));
}

TEST(DocBundleSave, AFileStandingAtASnapshotsPlaceCountsAsItsBundle) {
  TempDir dir;
  ClipDoc doc = ClipDoc::create_empty("d");
  doc.snapshots = {{.bundle_id = "b"}};
  dir.write("docs/d.clipdocbundle/snapshots/b.clipbundle", "not a directory");
  auto saved = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Move, nullptr);
  ASSERT_TRUE(saved) << saved.error().to_string();
  EXPECT_EQ(read_file(saved->snapshot_bundle_path("b")), "not a directory");
  EXPECT_TRUE(saved->load_doc());
}

TEST(DocBundleLoad, ALinkWhoseTargetIsGoneIsAMissingSnapshotBundle) {
  TempDir dir;
  auto [doc, clip] = one_snapshot_doc(dir / "clips");
  const SnapshotSources sources = snapshot_sources_from_bundles(std::span(&clip, 1));
  auto saved = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Link, &sources);
  ASSERT_TRUE(saved);
  fs::remove_all(clip.path());
  auto opened = ClipDocBundle::try_from(saved->path());
  ASSERT_TRUE(opened);
  auto loaded = opened->load_doc();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().to_string(),
            "InvalidDocBundle: Missing snapshot bundle: " + clip.summary().id);
  auto current = opened->current_snapshot_bundle(doc);
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error().kind(), Error::Kind::Bundle);
}

TEST(DocBundleOpen, NamesWhatIsMissing) {
  TempDir dir;
  const std::string summary =
      stored_json::pretty(to_json_value(ClipDoc::create_empty("d").summary()));
  dir.write("file", "x");
  dir.write("only_doc/doc.clipdoc", "{}");
  dir.write("only_summary/summary.clipdocsummary", summary);
  dir.write("trailing_blanks/doc.clipdoc", "");
  dir.write("trailing_blanks/summary.clipdocsummary", summary + " \n\n ");
  dir.write("trailing_text/doc.clipdoc", "");
  dir.write("trailing_text/summary.clipdocsummary", summary + " x");
  struct Case {
    std::string name;
    std::string error;  // empty: opens
  };
  for (const Case& c : {
           Case{"file", "InvalidDocBundle: Not a directory"},
           Case{"absent", "InvalidDocBundle: Not a directory"},
           Case{"only_doc", "InvalidDocBundle: Missing summary file"},
           Case{"only_summary", "InvalidDocBundle: Missing doc file"},
           Case{"trailing_blanks", ""},
           Case{"trailing_text", "Json: trailing characters at line 12 column 3"},
       }) {
    auto opened = ClipDocBundle::try_from(dir / c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(opened) << c.name << ": " << opened.error().to_string();
    } else {
      ASSERT_FALSE(opened) << c.name;
      EXPECT_EQ(opened.error().to_string(), c.error) << c.name;
    }
  }
  auto from_dir = load_summary_from_dir(dir / "only_doc");
  ASSERT_FALSE(from_dir);
  EXPECT_EQ(from_dir.error().kind(), Error::Kind::Io);
  EXPECT_TRUE(load_summary_from_dir(dir / "only_summary"));
}

TEST(DocBundleOpen, ALinkToABundleOpensLikeTheBundle) {
  TempDir dir;
  auto [doc, clip] = one_snapshot_doc(dir / "clips");
  const SnapshotSources sources = snapshot_sources_from_bundles(std::span(&clip, 1));
  auto saved = save_doc_as_bundle_internal(doc, dir / "docs", FileAction::Move, &sources);
  ASSERT_TRUE(saved);
  fs::create_directory_symlink(saved->path(), dir / "link");
  auto opened = ClipDocBundle::try_from(dir / "link");
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(opened->summary(), saved->summary());
}

TEST(DocBundleIds, IdsThatWouldLeadOutOfTheirDirectoryAreRefusedBeforeAnyWrite) {
  TempDir dir;
  const fs::path parent = dir / "a" / "docs";
  for (const std::string& id :
       std::vector<std::string>{"", ".", "..", "../x", "/abs", std::string("a\0b", 3)}) {
    ClipDoc doc = ClipDoc::create_empty(id);
    auto saved = save_doc_as_bundle_internal(doc, parent, FileAction::Copy, nullptr);
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error().to_string(), "InvalidDocBundle: Invalid doc id: " + id);

    doc.id = "d";
    doc.snapshots = {{.bundle_id = id}};
    const SnapshotSources sources{{id, dir / "clips"}};
    saved = save_doc_as_bundle_internal(doc, parent, FileAction::Copy, &sources);
    ASSERT_FALSE(saved) << id;
    EXPECT_EQ(saved.error().kind(), Error::Kind::InvalidSnapshot);
    EXPECT_EQ(saved.error().text(), id);
  }
  EXPECT_FALSE(fs::exists(dir / "a"));

  // A stored doc naming such a snapshot does not load, and it is never opened.
  dir.write("x.clipdocbundle/summary.clipdocsummary",
            stored_json::pretty(to_json_value(ClipDoc::create_empty("x").summary())));
  ClipDoc stored = ClipDoc::create_empty("x");
  stored.snapshots = {{.bundle_id = "../../elsewhere"}};
  stored.current_snapshot_id = "../../elsewhere";
  dir.write("x.clipdocbundle/doc.clipdoc", stored_json::pretty(to_json_value(stored)));
  auto opened = ClipDocBundle::try_from(dir / "x.clipdocbundle");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->load_doc().error().to_string(), "InvalidSnapshot: ../../elsewhere");
  EXPECT_EQ(opened->current_snapshot_bundle(stored).error().to_string(),
            "InvalidSnapshot: ../../elsewhere");
}

TEST(DocBundleCurrentSnapshot, ADocWithoutSnapshotsHasNoCurrentBundle) {
  const ClipDocBundle bundle("/nowhere", ClipDocSummary{});
  auto current = bundle.current_snapshot_bundle(ClipDoc::create_empty("d"));
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error().to_string(), "InvalidDocBundle: Missing current snapshot");
  EXPECT_EQ(bundle.snapshot_bundle_path("abc"), "/nowhere/snapshots/abc.clipbundle");
  EXPECT_EQ(bundle.snapshot_bundle_path("a.b"), "/nowhere/snapshots/a.clipbundle");
}

}  // namespace
}  // namespace vantorel::kit::file::doc
