#include "components/kit/file/bundle/checks.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace vantorel::kit::file::bundle {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

clip::ClipData memory_data(std::string_view type, std::string_view bytes) {
  return {clip::ClipDescriptor(std::string(type)),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(bytes))};
}

clip::Clip clip_with(std::vector<clip::ClipEntry> entries) {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{std::move(entries)}};
  return clip;
}

clip::ClipFile file_entry(const fs::path& path) { return *clip::ClipFile::from_local_path(path); }

TEST(BundleChecks, SizesMatterOnlyForClipdataFiles) {
  TempDir dir;
  auto bundle = save_as_bundle(clip_with({{memory_data("public.png", "png bytes")},
                                          {memory_data("public.utf8-plain-text", "text")}}),
                               dir.path(), FileAction::None);
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(is_valid(*bundle));
  const auto& entries = bundle->summary().content.items[0].entries;
  const fs::path items = bundle->path() / "items";
  std::ofstream(items / (entries[0].id() + ".png"), std::ios::app) << "longer";
  EXPECT_TRUE(is_valid(*bundle));
  std::ofstream(items / (entries[1].id() + ".clipdata"), std::ios::app) << "longer";
  EXPECT_FALSE(is_valid(*bundle));
  auto loaded = try_load_exist_bundle(bundle->summary(), dir.path());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().to_string(), "InvalidBundle: " + bundle->summary().id);
  auto missing = try_load_exist_bundle(bundle->summary(), dir / "elsewhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().path_error()->kind, InvalidKind::NotDir);
}

TEST(BundleChecks, FileEntriesNeedTheirReferenceAndAFile) {
  TempDir dir;
  const fs::path outside = dir.write("out/note.txt", "note");
  auto bundle = save_as_bundle(clip_with({{file_entry(outside)}}), dir / "store", FileAction::None);
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(is_valid(*bundle));
  ASSERT_TRUE(try_load_exist_bundle(bundle->summary(), dir / "store"));
  fs::remove(outside);
  EXPECT_FALSE(is_valid(*bundle));  // loading still works, the check does not
  ASSERT_TRUE(load_from_path(bundle->path(), bundle->summary()));
  dir.write("out/note.txt", "note");
  const auto& file = std::get<clip_summary::ClipEntrySummary::File>(
                         bundle->summary().content.items[0].entries[0].value)
                         .inner;
  fs::remove(bundle->path() / "items" / (file.id + ".clipfile"));
  EXPECT_FALSE(is_valid(*bundle));

  ClipFileSummary empty_id = file;
  empty_id.id.clear();
  EXPECT_EQ(validate(empty_id, bundle->path()).error().to_string(), "InvalidSummaryFiled: id");
}

TEST(BundleChecks, SelfContainmentCopiesOutsideFilesOnce) {
  TempDir dir;
  const fs::path outside = dir.write("out/data.bin", "payload");
  auto bundle = save_as_bundle(clip_with({{file_entry(outside)}}), dir / "store", FileAction::None);
  ASSERT_TRUE(bundle);
  ASSERT_TRUE(make_self_contained(*bundle, FileAction::None));
  EXPECT_FALSE(fs::exists(bundle->path() / "files" / "data.bin"));
  ASSERT_TRUE(make_self_contained(*bundle, FileAction::Copy));
  const fs::path copy = bundle->path() / "files" / "data.bin";
  ASSERT_TRUE(fs::exists(copy));
  const auto written = fs::last_write_time(copy);
  ASSERT_TRUE(make_self_contained(*bundle, FileAction::Copy));  // the copy is found inside now
  EXPECT_EQ(fs::last_write_time(copy), written);
  auto loaded = load_from_path(bundle->path(), bundle->summary());
  ASSERT_TRUE(loaded);
  auto inside = is_in_bundle(*loaded->content.items[0].entries[0].file(), *bundle);
  ASSERT_TRUE(inside);
  EXPECT_TRUE(*inside);
}

TEST(BundleChecks, ALinkIntoTheBundleCountsAsInside) {
  TempDir dir;
  auto bundle = save_as_bundle(clip_with({}), dir / "store", FileAction::None);
  ASSERT_TRUE(bundle);
  const fs::path inner = bundle->path() / "files" / "real.txt";
  std::ofstream(inner) << "x";
  fs::create_symlink(inner, dir / "link.txt");
  auto through_link = is_in_bundle(file_entry(dir / "link.txt"), *bundle);
  ASSERT_TRUE(through_link);
  EXPECT_TRUE(*through_link);
  auto outside = is_in_bundle(file_entry(dir.write("other.txt", "y")), *bundle);
  ASSERT_TRUE(outside);
  EXPECT_FALSE(*outside);
}

TEST(BundleChecks, SummaryFilesAndPathMaps) {
  TempDir dir;
  auto bundle =
      save_as_bundle(clip_with({{memory_data("public.png", "x")}}), dir.path(), FileAction::None);
  ASSERT_TRUE(bundle);
  auto summary = summary_try_from(bundle->path() / "info.clipsummary");
  ASSERT_TRUE(summary);
  EXPECT_EQ(*summary, bundle->summary());
  EXPECT_EQ(summary_try_from(bundle->path()).error().path_error()->kind, InvalidKind::NotFile);

  dir.write("tree/a", "a");
  dir.write("tree/sub/b", "b");
  dir.write("tree/.hidden", "h");
  dir.write("tree/.git/c", "c");
  fs::create_hard_link(dir / "tree" / "a", dir / "tree" / "a2");
  fs::create_symlink(dir / "tree" / "a", dir / "tree" / "link");
  auto map = PathMap::try_from(dir / "tree");
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->files().size(), 2u);  // a (with its hard link) and sub/b
  for (const auto& [key, path] : map->files()) EXPECT_TRUE(key.starts_with("inode-")) << key;
  EXPECT_EQ(PathMap::try_from("relative").error().path_error()->kind, InvalidKind::NotAbsolute);
  EXPECT_EQ(PathMap::try_from(dir / "missing").error().path_error()->kind,
            InvalidKind::NotFileOrDir);
  auto single = PathMap::try_from(dir / "tree" / "sub" / "b");
  ASSERT_TRUE(single);
  EXPECT_EQ(single->files().size(), 1u);
}

}  // namespace
}  // namespace vantorel::kit::file::bundle
