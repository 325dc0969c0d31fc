#include <gtest/gtest.h>

#include "components/clip/clip_data.h"
#include "components/clip/test_support.h"

namespace vantorel::clip {
namespace {

namespace fs = std::filesystem;

ClipData memory(std::string_view type, std::string_view bytes) {
  return ClipData{ClipDescriptor(std::string(type)),
                  ClipDataStorage::from_bytes(ClipBytes::from_text(bytes))};
}

ClipFileRef ref(const fs::path& p, std::uint64_t size) {
  return ClipFileRef{ClipFileId{"id"}, OsPath::unix_path(p.string()), ClipFileType::kFile, size};
}

ClipData on_disk(const fs::path& reference, std::optional<fs::path> stored, std::uint64_t size) {
  ClipFileAsset asset{ref(reference, size), std::nullopt};
  if (stored) asset.file = ref(*stored, 0);
  return ClipData{ClipDescriptor("public.data"), ClipDataStorage::from_asset(asset)};
}

std::string text(const std::optional<ReadData>& d) {
  return d ? std::string(base::as_chars(d->data)) : "<none>";
}

TEST(ReadAsData, InMemoryHonoursTheLimit) {
  const auto d = memory("x", "0123456789");
  auto four = d.read_as_data(4);
  ASSERT_TRUE(four);
  EXPECT_EQ(text(four), "0123");
  EXPECT_EQ(four->read_len, 4u);
  EXPECT_EQ(four->total_len, 10u);
  auto all = d.read_as_data(0);
  EXPECT_EQ(text(all), "0123456789");
  EXPECT_EQ(all->read_len, 10u);
  auto empty = memory("x", "").read_as_data(0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->read_len, 0u);
  EXPECT_EQ(empty->total_len, 0u);
}

TEST(ReadAsData, OnDiskPrefersTheStoredCopy) {
  testing::ScratchDir dir;
  const auto reference = dir.write("ref", "reference");
  const auto stored = dir.write("stored", std::string(20000, 's'));
  auto from_copy = on_disk(reference, stored, 9).read_as_data(0);
  ASSERT_TRUE(from_copy);
  EXPECT_EQ(from_copy->read_len, 20000u);
  EXPECT_EQ(from_copy->total_len, 9u);
  auto limited = on_disk(reference, stored, 9).read_as_data(10000);
  EXPECT_EQ(limited->read_len, 10000u);
  EXPECT_EQ(text(on_disk(reference, dir.path() / "gone", 9).read_as_data(0)), "reference");
  EXPECT_FALSE(on_disk(dir.path() / "a", dir.path() / "b", 1).read_as_data(0));
}

TEST(ReadAsData, FileEntries) {
  testing::ScratchDir dir;
  const auto f = dir.write("f", "file bytes");
  ClipFile file{ClipDescriptor("public.data"), ClipFileAsset{ref(f, 10), std::nullopt}};
  EXPECT_EQ(text(file.read_as_data(4)), "file");
  ClipFile folder{ClipDescriptor("public.folder"), ClipFileAsset{ref(dir.path(), 0), std::nullopt}};
  EXPECT_FALSE(folder.read_as_data(0));
}

TEST(ReadAsString, KeepsTheLongestValidPrefix) {
  auto t = memory("x",
                  "abc\xFF"
                  "def")
               .read_as_string(0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->text, "abc");
  EXPECT_EQ(t->read_len, 7u);
  auto cut = memory("x", "h\xC3\xA9").read_as_string(2);
  EXPECT_EQ(cut->text, "h");
  EXPECT_EQ(cut->read_len, 2u);
  EXPECT_EQ(cut->total_len, 3u);
  EXPECT_EQ(memory("x", "h\xC3\xA9").read_as_string(0)->text, "h\xC3\xA9");
}

TEST(FileName, OfDataEntries) {
  const auto& table = testing::sample_types();
  const auto png = memory("public.png", "img");
  EXPECT_EQ(png.file_name(table), png.storage.content_id() + ".png");
  EXPECT_EQ(memory("com.example.x", "x").file_name(table), memory("y", "x").storage.content_id());
  EXPECT_EQ(memory("public.empty-tags", "x").file_name(table),
            memory("y", "x").storage.content_id());
  const auto disk = on_disk("/data/items/abc.clipdata", fs::path("/elsewhere/zzz"), 1);
  EXPECT_EQ(disk.file_name(table), "abc.clipdata");
  EXPECT_FALSE(on_disk("/", std::nullopt, 1).file_name(table));
}

TEST(ClipFileAsset, ActualFile) {
  testing::ScratchDir dir;
  const auto f = dir.write("real", "x");
  ClipFileAsset only_ref{ref(dir.path() / "gone", 1), std::nullopt};
  EXPECT_EQ(only_ref.actual_file(), nullptr);
  EXPECT_FALSE(only_ref.actual_path());
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  ClipFileAsset dangling{ref(dir.path() / "dangling", 1), std::nullopt};
  EXPECT_EQ(dangling.actual_file(), nullptr);
  ClipFileAsset both{ref(f, 1), ref(dir.path() / "gone", 1)};
  EXPECT_EQ(both.actual_path(), f.string());
}

TEST(ClipFileAsset, Create) {
  testing::ScratchDir dir;
  const auto f = dir.write("a", "abc");
  auto from_uri = ClipFileAsset::create("file://" + f.string(), std::nullopt);
  ASSERT_TRUE(from_uri) << from_uri.error().to_string();
  EXPECT_EQ(from_uri->reference.path.text, f.string());
  EXPECT_EQ(from_uri->reference.size, 3u);
  EXPECT_FALSE(from_uri->file);
  auto with_copy = ClipFileAsset::create(f.string(), ref("/stored", 3));
  ASSERT_TRUE(with_copy);
  EXPECT_EQ(with_copy->file->path.text, "/stored");
  EXPECT_EQ(ClipFileAsset::create("https://x/y", std::nullopt).error().to_string(),
            "InvalidUri: Expected a local path or file URI, not another URL scheme");
  EXPECT_EQ(ClipFileAsset::create("", std::nullopt).error().to_string(),
            "InvalidUri: Empty local file path");
  EXPECT_EQ(
      ClipFileAsset::create((dir.path() / "missing").string(), std::nullopt).error().to_string(),
      "Io: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vantorel::clip
