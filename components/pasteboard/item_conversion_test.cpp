#include "components/pasteboard/item_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "components/pasteboard/test_support.h"

namespace vantorel::pasteboard::clipboard::platform {
namespace {

namespace sys = clipboard_sys;
using testing::ScratchDir;

clip::ClipEntry text_entry(std::string type, std::string_view text) {
  return {clip::ClipData{clip::ClipDescriptor(std::move(type)),
                         clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))}};
}

std::string text_of(const clip::ClipEntry& entry) {
  return std::string(entry.data()->storage.in_memory()->chars());
}

TEST(ItemConversionTest, PlainTextLosesObjectReplacementCharacters) {
  const std::string fffc = "\xEF\xBF\xBC";
  struct Case {
    std::string type;
    std::string text;
    std::optional<std::string> expected;  // nullopt: the entry is dropped
  };
  const Case cases[] = {
      {"public.utf8-plain-text", "a" + fffc + "b", "ab"},
      {"public.plain-text", fffc + " " + fffc, std::nullopt},
      {"public.utf8-plain-text", "  x " + fffc, "  x "},
      {"public.utf8-plain-text", fffc + "\xE3\x80\x80", std::nullopt},  // only white space left
      {"public.rtf", "a" + fffc, "a" + fffc},
      {"public.utf8-plain-text", "\xFF" + fffc, "\xFF" + fffc},  // not UTF-8: unchanged
      {"public.utf8-plain-text", "plain", "plain"},
  };
  for (const auto& c : cases) {
    auto result = sanitize_text_entry(text_entry(c.type, c.text));
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.text;
    if (result) {
      EXPECT_EQ(text_of(*result), *c.expected);
      EXPECT_EQ(result->descriptor().type, c.type);
    }
  }
}

TEST(ItemConversionTest, PlainTextOnDiskIsNotCleaned) {
  ScratchDir dir;
  const auto file = dir.write("t.txt", "a\xEF\xBF\xBC");
  auto asset = clip::ClipFileAsset::create(file.string(), std::nullopt);
  ASSERT_TRUE(asset.has_value());
  clip::ClipEntry entry{clip::ClipData{clip::ClipDescriptor("public.utf8-plain-text"),
                                       clip::ClipDataStorage::from_asset(*asset)}};
  EXPECT_EQ(sanitize_text_entry(entry), entry);
}

TEST(ItemConversionTest, FileEntryTakesItsTypeFromThePath) {
  ScratchDir dir;
  const auto png = dir.write("shot.png", "not really a png");
  sys::Item item{{sys::file_entry("public.file-url", png.string()),
                  sys::file_entry("public.file-url", (dir.path() / "missing.png").string()),
                  sys::data_entry("public.utf8-plain-text", std::string_view("a\xEF\xBF\xBC"))}};
  const clip::ClipItem converted = clip_item_from(std::move(item));
  ASSERT_EQ(converted.entries.size(), 2u);
  ASSERT_NE(converted.entries[0].file(), nullptr);
  EXPECT_EQ(converted.entries[0].descriptor().type, "public.png");
  EXPECT_EQ(converted.entries[0].file()->asset.reference.path.text, png.string());
  EXPECT_EQ(text_of(converted.entries[1]), "a");
}

TEST(ItemConversionTest, FileUrlsAndDirectoriesConvert) {
  ScratchDir dir;
  const auto file = dir.write("notes", "x");
  auto from_url = clip_file_from(sys::File{"public.file-url", {testing::file_url(file)}});
  ASSERT_TRUE(from_url.has_value());
  EXPECT_EQ(from_url->descriptor.type, "public.data");
  auto folder = clip_file_from(sys::File{"public.file-url", {dir.path().string()}});
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->descriptor.type, "public.directory");
}

TEST(ItemConversionTest, OnDiskDataBecomesAnAssetWithoutStoredCopy) {
  ScratchDir dir;
  const auto file = dir.write("blob.bin", "12345");
  auto data = clip_data_from(
      sys::Data{sys::DataStorage::on_disk(sys::FileRef{file.string()}), "com.example.blob"});
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->descriptor.type, "com.example.blob");
  ASSERT_NE(data->storage.on_disk(), nullptr);
  EXPECT_EQ(data->storage.on_disk()->reference.size, 5u);
  EXPECT_FALSE(data->storage.on_disk()->file.has_value());

  EXPECT_FALSE(
      clip_data_from(sys::Data{sys::DataStorage::on_disk(sys::FileRef{(dir.path() / "x").string()}),
                               "com.example.blob"})
          .has_value());
}

TEST(ItemConversionTest, InMemoryBytesAreSharedBothWays) {
  const auto bytes = clip::ClipBytes::from_text("shared");
  const auto* before = bytes.view().data();
  clip::ClipItem item{{clip::ClipEntry{clip::ClipData{
      clip::ClipDescriptor("public.utf8-plain-text"), clip::ClipDataStorage::from_bytes(bytes)}}}};
  sys::Item raw = item_from(std::move(item));
  ASSERT_EQ(raw.entries.size(), 1u);
  EXPECT_EQ(raw.entries[0].data()->storage.bytes()->view().data(), before);
  clip::ClipItem back = clip_item_from(std::move(raw));
  EXPECT_EQ(back.entries[0].data()->storage.in_memory()->view().data(), before);
}

TEST(ItemConversionTest, FileRefPrefersTheStoredCopyThenTheReference) {
  ScratchDir dir;
  const auto original = dir.write("original.txt", "o");
  const auto stored = dir.write("store/copy.txt", "c");
  std::filesystem::create_symlink(original, dir.path() / "link.txt");

  auto stored_ref = clip::ClipFileRef::from_local_path(stored);
  auto asset = clip::ClipFileAsset::create((dir.path() / "link.txt").string(), *stored_ref);
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(file_ref_from(*asset)->path, std::filesystem::canonical(stored).string());

  std::filesystem::remove(stored);
  // The reference is a symbolic link; its canonical path is the file it names.
  EXPECT_EQ(file_ref_from(*asset)->path, std::filesystem::canonical(original).string());

  std::filesystem::remove(original);
  auto gone = file_ref_from(*asset);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().to_string(), "DataIsNone");
}

TEST(ItemConversionTest, ItemKeepsSurvivingEntriesInOrder) {
  ScratchDir dir;
  const auto kept = dir.write("kept.txt", "k");
  const auto lost = dir.write("lost.txt", "l");
  auto kept_file = clip::ClipFile::from_local_path(kept);
  auto lost_file = clip::ClipFile::from_local_path(lost);
  std::filesystem::remove(lost);
  clip::ClipItem item{
      {text_entry("public.html", "<b>"), clip::ClipEntry{*lost_file}, clip::ClipEntry{*kept_file}}};
  const sys::Item raw = item_from(std::move(item));
  ASSERT_EQ(raw.entries.size(), 2u);
  EXPECT_EQ(raw.entries[0].type_identifier(), "public.html");
  EXPECT_EQ(raw.entries[1].file()->file_ref.path, std::filesystem::canonical(kept).string());
  EXPECT_EQ(raw.entries[1].type_identifier(), "public.plain-text");

  clip::ClipItem only_lost{{clip::ClipEntry{*lost_file}}};
  EXPECT_TRUE(item_from(std::move(only_lost)).entries.empty());
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard::platform
