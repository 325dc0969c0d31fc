#include "components/pasteboard/pasteboard_item.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "components/pasteboard/test_support.h"

namespace vantorel::pasteboard::clipboard_sys {
namespace {

using testing::ScratchDir;

TEST(PasteboardItemTest, TextForms) {
  EXPECT_EQ(data_entry("public.utf8-plain-text", std::string_view("abc")).to_string(),
            "Data { public.utf8-plain-text: len: 3 }");
  EXPECT_EQ(file_entry("public.file-url", "/tmp/a \"b\"\\c\n").to_string(),
            "File { public.file-url: \"/tmp/a \\\"b\\\"\\\\c\\n\" }");
  const Entry on_disk{Data{DataStorage::on_disk(FileRef{"/x/y.png"}), "public.png"}};
  EXPECT_EQ(on_disk.to_string(), "Data { public.png: \"/x/y.png\" }");
}

TEST(PasteboardItemTest, EntryTypeLooksUpExportedThenImportedWithLowerCaseRetry) {
  EXPECT_EQ(data_entry("public.png", std::string_view("")).uti()->identifier, "public.png");
  EXPECT_EQ(data_entry("Public.PNG", std::string_view("")).uti()->identifier, "public.png");
  EXPECT_EQ(data_entry("org.example.unknown", std::string_view("")).uti(), nullptr);
}

TEST(PasteboardItemTest, FileTypeComesFromTheExtensionOnly) {
  EXPECT_EQ(FileRef{"/pics/a.png"}.uti()->identifier, "public.png");
  EXPECT_EQ(FileRef{"/pics/a.PNG"}.uti(), FileRef{"/pics/a.png"}.uti());
  EXPECT_EQ(FileRef{"/home/u/.profile"}.uti(), nullptr);
  EXPECT_EQ(FileRef{"/home/u/README"}.uti(), nullptr);
  EXPECT_EQ(FileRef{"/pics/a.png/.."}.uti(), nullptr);
  EXPECT_EQ(FileRef{"/pics/a.unknown-extension"}.uti(), nullptr);
}

TEST(PasteboardItemTest, ReadDataHonoursTheLimit) {
  ScratchDir dir;
  const auto file = dir.write("ten.bin", "0123456789");
  const DataStorage storage = DataStorage::on_disk(FileRef{file.string()});
  const std::pair<std::size_t, std::string> cases[] = {
      {0, "0123456789"}, {4, "0123"}, {20, "0123456789"}};
  for (const auto& [limit, expected] : cases) {
    auto bytes = storage.read_data(limit);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(testing::text_of(*bytes), expected) << limit;
  }
  const DataStorage memory = DataStorage::in_memory(testing::bytes_of("abcdef"));
  EXPECT_EQ(testing::text_of(memory.read_data(0).value()), "abcdef");
  EXPECT_EQ(testing::text_of(memory.read_data(2).value()), "ab");
}

TEST(PasteboardItemTest, ReadDataOfAMissingOrUnreadableFileIsAnIoError) {
  ScratchDir dir;
  auto missing = DataStorage::on_disk(FileRef{(dir.path() / "gone").string()}).read_data(0);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), Error::Kind::kIo);
  EXPECT_EQ(missing.error().to_string(), "Io: No such file or directory (os error 2)");

  auto directory = DataStorage::on_disk(FileRef{dir.path().string()}).read_data(0);
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error().kind(), Error::Kind::kIo);
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys
