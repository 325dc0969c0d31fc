#include "components/kit/file/bundle/storage.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "components/kit/clip_summary/clip_summary_json.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

clip::ClipData memory_data(std::string_view type, std::string_view bytes) {
  return {clip::ClipDescriptor(std::string(type)),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(bytes))};
}

clip::Clip text_and_png_clip() {
  clip::ClipItem item;
  item.entries.push_back({memory_data("public.utf8-plain-text", "hello")});
  item.entries.push_back({memory_data("public.png", "\x89PNG fake")});
  clip::ClipItem second;
  second.entries.push_back({memory_data("public.utf8-plain-text", "hello")});  // same bytes
  clip::Clip clip;
  clip.content.items = {item, second};
  clip.content.change_time = clip::EpochMillis::from_unsigned(1700000000000);
  clip.content.change_count = 3;
  return clip;
}

clip::ClipFile file_entry(const fs::path& path) {
  auto file = clip::ClipFile::from_local_path(path);
  EXPECT_TRUE(file) << path;
  return *file;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(ClipBundleStorage, SavesDataByContentAndLoadsItBack) {
  TempDir dir;
  const clip::Clip clip = text_and_png_clip();
  auto bundle = save_as_bundle(clip, dir.path(), FileAction::None);
  ASSERT_TRUE(bundle) << bundle.error().to_string();
  const fs::path root = bundle->path();
  EXPECT_EQ(root, dir / (clip.content.content_id() + ".clipbundle"));
  const auto& entries = bundle->summary().content.items[0].entries;
  const std::string text_id = entries[0].id();
  // Text without an extension in the table is ".clipdata"; equal bytes share one file.
  EXPECT_EQ(read_file(root / "items" / (text_id + ".clipdata")), "hello");
  EXPECT_TRUE(fs::exists(root / "items" / (entries[1].id() + ".png")));
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "items"), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_directory(root / "files"));
  EXPECT_EQ(mode_of(root / "info.clipsummary"), 0600u);

  const auto data_time = fs::last_write_time(root / "items" / (text_id + ".clipdata"));
  auto again = save_as_bundle(clip, dir.path(), FileAction::None);
  ASSERT_TRUE(again);
  EXPECT_EQ(fs::last_write_time(root / "items" / (text_id + ".clipdata")), data_time);

  auto opened = ClipBundle::try_from(root);
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(opened->summary(), bundle->summary());
  auto loaded = load_from_path(root, opened->summary());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  ASSERT_EQ(loaded->content.items.size(), 2u);
  EXPECT_EQ(loaded->content.change_count, 3u);
  const clip::ClipData* text = loaded->content.items[0].entries[0].data();
  ASSERT_TRUE(text && text->storage.on_disk());
  EXPECT_EQ(text->storage.content_id(), text_id);
  EXPECT_EQ(loaded->content.content_id(), clip.content.content_id());
}

TEST(ClipBundleStorage, FileActionsPlaceOrReferenceFiles) {
  TempDir dir;
  const fs::path original = dir.write("docs/report.txt", "report");
  struct Case {
    FileAction action;
    bool placed;
    bool original_stays;
  };
  for (const Case c : {Case{FileAction::None, false, true}, Case{FileAction::Link, false, true},
                       Case{FileAction::Copy, true, true}, Case{FileAction::Move, true, false}}) {
    dir.write("docs/report.txt", "report");
    clip::Clip clip;
    clip.content.items = {clip::ClipItem{{{file_entry(original)}}}};
    const fs::path parent = dir / fmt::format("store{}", static_cast<int>(c.action));
    auto bundle = save_as_bundle(clip, parent, c.action);
    ASSERT_TRUE(bundle) << bundle.error().to_string();
    const fs::path placed = bundle->path() / "files" / "report.txt";
    EXPECT_EQ(fs::exists(placed), c.placed);
    EXPECT_EQ(fs::exists(original), c.original_stays);
    const auto& file = std::get<clip_summary::ClipEntrySummary::File>(
                           bundle->summary().content.items[0].entries[0].value)
                           .inner;
    const std::string reference = read_file(bundle->path() / "items" / (file.id + ".clipfile"));
    const std::string expected_path = c.placed ? placed.string() : original.string();
    EXPECT_NE(reference.find(fmt::format("\"unix\":\"{}\"", expected_path)), std::string::npos)
        << reference;
    auto loaded = load_from_path(bundle->path(), bundle->summary());
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    const clip::ClipFile* entry = loaded->content.items[0].entries[0].file();
    ASSERT_NE(entry->asset.actual_file(), nullptr);
    EXPECT_EQ(read_file(entry->asset.actual_file()->path.text), "report");
  }
}

TEST(ClipBundleStorage, MoveOrCopyOfAMissingFileFailsEvenWhenACopyExists) {
  TempDir dir;
  const fs::path original = dir.write("a/gone.txt", "x");
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{{file_entry(original)}}}};
  fs::remove(original);
  for (FileAction action : {FileAction::Move, FileAction::Copy}) {
    auto bundle = save_as_bundle(clip, dir / "store", action);
    ASSERT_FALSE(bundle);
    ASSERT_NE(bundle.error().path_error(), nullptr);
    EXPECT_EQ(bundle.error().path_error()->kind, InvalidKind::NotExists);
  }
}

TEST(ClipBundleStorage, LoadingFindsDecomposedCopiesAndToleratesLostFiles) {
  TempDir dir;
  const fs::path original = dir.write("Caf\xC3\xA9.txt", "coffee");
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{{file_entry(original)}}}};
  auto bundle = save_as_bundle(clip, dir / "store", FileAction::Copy);
  ASSERT_TRUE(bundle);
  const fs::path files = bundle->path() / "files";
  fs::rename(files / "Caf\xC3\xA9.txt", files / "Cafe\xCC\x81.txt");
  base::log::ScopedLogCapture capture;
  auto loaded = load_from_path(bundle->path(), bundle->summary());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(capture.sink().find_event("lookup.completed"));
  EXPECT_EQ(read_file(loaded->content.items[0].entries[0].file()->asset.actual_file()->path.text),
            "coffee");
  fs::remove(files / "Cafe\xCC\x81.txt");
  fs::remove(original);
  loaded = load_from_path(bundle->path(), bundle->summary());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(capture.sink().find_event("file.unreachable"));
}

TEST(ClipBundleStorage, OpeningRefusesWhatIsNotABundle) {
  TempDir dir;
  auto missing = ClipBundle::try_from(dir / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(),
            "InvalidPath: Not directory - Path: " + (dir / "nope").string());
  EXPECT_EQ(ClipBundle::try_from(dir.write("file", "x")).error().kind(), Error::Kind::InvalidPath);
  fs::create_directories(dir / "empty.clipbundle");
  EXPECT_EQ(ClipBundle::try_from(dir / "empty.clipbundle").error().kind(), Error::Kind::Io);
  dir.write("bad.clipbundle/info.clipsummary", "{\"id\":1}");
  EXPECT_EQ(ClipBundle::try_from(dir / "bad.clipbundle").error().kind(), Error::Kind::Json);
}

TEST(ClipBundleStorage, AppIconsAreStoredAsIconPng) {
  TempDir dir;
  clip::Clip clip = text_and_png_clip();
  clip::ClipApp app;
  app.info = clip::ClipLinuxApp{};
  app.set_icon(clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text("icon bytes")));
  clip.source.app = app;
  auto bundle = save_as_bundle(clip, dir.path(), FileAction::None);
  ASSERT_TRUE(bundle) << bundle.error().to_string();
  EXPECT_EQ(read_file(bundle->path() / "icon.png"), "icon bytes");
  auto opened = ClipBundle::try_from(bundle->path());
  ASSERT_TRUE(opened);
  const auto& icon = opened->summary().source.app->icon;
  ASSERT_TRUE(icon && icon->on_disk());
  auto bytes = asset_data(*opened->summary().source.app);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(base::as_chars(*bytes), "icon bytes");
  // The summary file refers to the icon by its path in the bundle.
  EXPECT_NE(read_file(bundle->path() / "info.clipsummary").find("icon.png"), std::string::npos);

  clip::ClipApp bare;
  bare.info = clip::ClipLinuxApp{};
  clip.source.app = bare;
  base::log::ScopedLogCapture capture;
  ASSERT_TRUE(save_as_bundle(clip, dir / "other", FileAction::None));
  EXPECT_TRUE(capture.sink().find_event("icon.skipped"));
}

TEST(ClipBundleStorage, FilePrimitives) {
  TempDir dir;
  EXPECT_EQ(write_atomic("/", base::as_bytes("x")).error().path_error()->kind,
            InvalidKind::NoParent);
  ASSERT_TRUE(write_atomic(dir / "a", base::as_bytes("one")));
  ASSERT_TRUE(write_atomic(dir / "a", base::as_bytes("two")));
  EXPECT_EQ(read_file(dir / "a"), "two");
  EXPECT_EQ(mode_of(dir / "a"), 0600u);
  ASSERT_TRUE(copy_atomic(dir / "a", dir / "b"));
  EXPECT_EQ(read_file(dir / "b"), "two");
  EXPECT_EQ(mode_of(dir / "b"), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  dir.write("tree/sub/f", "f");
  fs::create_symlink(dir / "tree" / "sub", dir / "tree" / "dirlink");
  fs::create_symlink(dir / "tree" / "sub" / "f", dir / "tree" / "filelink");
  base::log::ScopedLogCapture capture;
  ASSERT_TRUE(copy_path(dir / "tree", dir / "copy"));
  EXPECT_EQ(read_file(dir / "copy" / "sub" / "f"), "f");
  EXPECT_EQ(read_file(dir / "copy" / "filelink"), "f");
  EXPECT_FALSE(fs::exists(dir / "copy" / "dirlink"));
  EXPECT_TRUE(capture.sink().find_event("copy.skipped"));

  EXPECT_TRUE(AssetManager{dir / "never"}.delete_all_assets());
  ASSERT_TRUE(AssetManager{dir / "copy"}.delete_all_assets());
  EXPECT_FALSE(fs::exists(dir / "copy"));
}

TEST(ClipBundleStorage, AFileWithoutANameCannotBeSaved) {
  TempDir dir;
  clip::ClipFile file;
  file.descriptor = clip::ClipDescriptor("public.folder");
  file.asset.reference.path = clip::OsPath::unix_path("/");
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{{file}}}};
  auto bundle = save_as_bundle(clip, dir.path(), FileAction::None);
  ASSERT_FALSE(bundle);
  EXPECT_EQ(bundle.error().path_error()->kind, InvalidKind::NoFileName);
}

}  // namespace
}  // namespace vantorel::kit::file::bundle
