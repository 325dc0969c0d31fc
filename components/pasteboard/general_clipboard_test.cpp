#include "components/pasteboard/general_clipboard.h"

#include <gtest/gtest.h>

#include "components/pasteboard/pickle_builder.h"
#include "components/pasteboard/test_support.h"
#include "components/platform/headless/pasteboard.h"

namespace vantorel::pasteboard::clipboard_sys {
namespace {

using testing::bytes_of;
using testing::pasteboard_item;
using testing::ScratchDir;
using testing::text_of;

constexpr ReadOptions kStandard{std::nullopt, true, false};

class GeneralClipboardTest : public ::testing::Test {
 protected:
  std::vector<std::vector<std::string>> standard_types() {
    std::vector<std::vector<std::string>> out;
    const auto items = clipboard_.read_with_options(kStandard).value();
    for (const Item& item : items) {
      std::vector<std::string> types;
      for (const Entry& entry : item.entries) types.push_back(entry.type_identifier());
      out.push_back(std::move(types));
    }
    return out;
  }

  platform::headless::Pasteboard pasteboard_;
  Clipboard clipboard_{pasteboard_};
};

using Types = std::vector<std::vector<std::string>>;

TEST_F(GeneralClipboardTest, TiffBesideAnotherImageIsDropped) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.png", "png"}, {"public.tiff", "tiff"}})});
  EXPECT_EQ(standard_types(), (Types{{"public.png"}}));
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.tiff", "tiff"}})});
  EXPECT_EQ(standard_types(), (Types{{"public.tiff"}}));
}

TEST_F(GeneralClipboardTest, OnceAnotherImageWasSeenLaterTiffsAreDroppedToo) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.tiff", "1"}}),
       pasteboard_item({{"public.png", "2"}, {"public.tiff", "2"}}),
       pasteboard_item({{"public.tiff", "3"}})});
  EXPECT_EQ(standard_types(), (Types{{"public.tiff"}, {"public.png"}, {}}));
}

TEST_F(GeneralClipboardTest, LoneTiffReturnsToItsDeclaredPlace) {
  pasteboard_.copy_from_other_application({pasteboard_item(
      {{"public.rtf", "r"}, {"public.tiff", "t"}, {"public.utf8-plain-text", "p"}})});
  EXPECT_EQ(standard_types(), (Types{{"public.rtf", "public.tiff", "public.utf8-plain-text"}}));
  auto without = clipboard_.read_with_options({std::nullopt, false, false}).value();
  EXPECT_EQ(without[0].entries.size(), 2u);
}

TEST_F(GeneralClipboardTest, FileUrlToAnImageCountsAsAnotherImage) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.file-url", "file:///nowhere/photo.jpg"}, {"public.tiff", "t"}})});
  const auto items = clipboard_.read_with_options(kStandard).value();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].entries.size(), 1u);
  EXPECT_EQ(items[0].entries[0].file()->file_ref.path, "/nowhere/photo.jpg");
}

TEST_F(GeneralClipboardTest, FileUrlsBecomeStandardisedPaths) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file://localhost/tmp/x/../y/./z.txt", "/tmp/y/z.txt"},
      {"file:///tmp/dir/", "/tmp/dir"},
      {"not a url", std::nullopt},
      {"https://example.com/file.txt", std::nullopt},
      {"\xFF\xFE", std::nullopt},
  };
  for (const auto& [url, path] : cases) {
    pasteboard_.copy_from_other_application({pasteboard_item({{"public.file-url", url}})});
    const auto items = clipboard_.read_with_options(kStandard).value();
    ASSERT_EQ(items.size(), 1u);
    if (!path) {
      EXPECT_TRUE(items[0].entries.empty()) << url;
    } else {
      ASSERT_EQ(items[0].entries.size(), 1u) << url;
      EXPECT_EQ(items[0].entries[0].file()->file_ref.path, *path);
      EXPECT_EQ(items[0].entries[0].type_identifier(), "public.file-url");
    }
  }
}

TEST_F(GeneralClipboardTest, TypesWithoutDataGiveNoEntryAndItemsStayInOrder) {
  platform::PasteboardItem promised = pasteboard_item({{"public.html", "<i>"}});
  promised.declare_without_data("public.rtf");
  pasteboard_.copy_from_other_application({promised, platform::PasteboardItem()});
  EXPECT_EQ(standard_types(), (Types{{"public.html"}, {}}));
  EXPECT_EQ(clipboard_.declared_types().value(), (Types{{"public.html", "public.rtf"}, {}}));
}

TEST_F(GeneralClipboardTest, MissingItemListReadsAsEmpty) {
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.html", "x"}})});
  pasteboard_.answer_without_items(true);
  EXPECT_TRUE(clipboard_.read_with_options(kStandard).value().empty());
  EXPECT_TRUE(clipboard_.read_with_options({1, true, true}).value().empty());
  EXPECT_TRUE(clipboard_.declared_types().value().empty());
}

TEST_F(GeneralClipboardTest, RawReadKeepsEverythingWithinTheByteLimit) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.png", "12345"}, {"public.tiff", "678"}}),
       pasteboard_item({{"public.file-url", "file:///a"}})});
  const std::size_t total = 5 + 3 + 9;
  auto exact = clipboard_.read_with_options({total, true, true});
  ASSERT_TRUE(exact.has_value());
  ASSERT_EQ(exact->size(), 2u);
  EXPECT_EQ((*exact)[0].entries.size(), 2u);
  ASSERT_NE((*exact)[1].entries[0].data(), nullptr);  // file URLs stay data
  EXPECT_EQ(text_of((*exact)[1].entries[0].data()->storage.read_data(0).value()), "file:///a");

  auto over = clipboard_.read_with_options({total - 1, true, true});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().to_string(), "Raw read stopped: more than 16 bytes");
  EXPECT_TRUE(clipboard_.read_with_options({std::nullopt, false, true}).has_value());
}

TEST_F(GeneralClipboardTest, RawReadFailsOnATypeWithoutData) {
  platform::PasteboardItem promised = pasteboard_item({{"public.html", "<i>"}});
  promised.declare_without_data("public.rtf");
  pasteboard_.copy_from_other_application({promised});
  auto read = clipboard_.read_with_options({std::nullopt, true, true});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().debug_string(), "NoDataForType(\"public.rtf\")");
}

TEST_F(GeneralClipboardTest, AttributesReadMarkersSourceAndEditorLanguageOncePerChange) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.utf8-plain-text", "x"},
                        {"org.nspasteboard.source", "com.example.editor"},
                        {"org.nspasteboard.ConcealedType", ""},
                        {"SourceEditor language name pasteboard type", "objective-c"}})});
  const auto first = clipboard_.attributes();
  EXPECT_EQ(first.source, "com.example.editor");
  EXPECT_EQ(first.editor_language, "ObjectiveC");
  ASSERT_NE(first.markers.ns_pasteboard(), nullptr);
  EXPECT_EQ(*first.markers.ns_pasteboard(), (NsPasteboardMarkers{false, false, true, false}));

  const auto requests = pasteboard_.requests().size();
  EXPECT_EQ(clipboard_.attributes(), first);
  EXPECT_EQ(pasteboard_.requests().size(), requests);  // served from the cache

  pasteboard_.copy_from_other_application({pasteboard_item(
      {{"org.chromium.web-custom-data",
        text_of(testing::PickleBuilder()
                    .pairs({{testing::u16("vscode-editor-data"), testing::u16(R"({"mode":"go"})")}})
                    .build())}})});
  const auto second = clipboard_.attributes();
  EXPECT_EQ(second.editor_language, "Go");
  EXPECT_EQ(second.source, std::nullopt);
  EXPECT_EQ(*second.markers.ns_pasteboard(), NsPasteboardMarkers{});
}

TEST_F(GeneralClipboardTest, SourceUrlPrefersTheChromiumSourceUrl) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"org.chromium.source-url", ""}, {"public.html", "<b>"}})});
  EXPECT_EQ(clipboard_.get_source_url().value(), "");
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.html", "<b>"}})});
  auto none = clipboard_.get_source_url();
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().to_string(), "MacOS clipboard: No data available");
}

// --- writes -------------------------------------------------------------------------------

std::vector<std::vector<std::pair<std::string, std::string>>> contents(
    platform::headless::Pasteboard& pasteboard) {
  std::vector<std::vector<std::pair<std::string, std::string>>> out;
  for (const auto& item : pasteboard.contents()) {
    std::vector<std::pair<std::string, std::string>> reps;
    for (const auto& r : item.representations()) reps.emplace_back(r.type, text_of(r.data));
    out.push_back(std::move(reps));
  }
  return out;
}

using Contents = std::vector<std::vector<std::pair<std::string, std::string>>>;

TEST_F(GeneralClipboardTest, PlainWriteReversesItemsSplitsRepeatsAndSkipsEmptyData) {
  ScratchDir dir;
  const auto a = dir.write("a.txt", "a");
  const auto b = dir.write("b c.txt", "b");
  const auto empty = dir.write("empty.bin", "");
  std::vector<Item> items{
      Item{{data_entry("public.utf8-plain-text", std::string_view("first")),
            file_entry("public.file-url", a.string()), file_entry("public.file-url", b.string())}},
      Item{{data_entry("public.utf8-plain-text", std::string_view(""))}},
      Item{{Entry{Data{DataStorage::on_disk(FileRef{empty.string()}), "public.data"}},
            Entry{Data{DataStorage::on_disk(FileRef{(dir.path() / "gone").string()}),
                       "public.data"}}}},
      Item{{data_entry("public.html", std::string_view("<p>"))}},
  };
  auto count = clipboard_.write(std::move(items));
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 1u);
  EXPECT_EQ(
      contents(pasteboard_),
      (Contents{{{"public.html", "<p>"}},
                {{"public.utf8-plain-text", "first"}, {"public.file-url", testing::file_url(a)}},
                {{"public.file-url", testing::file_url(b)}}}));
}

TEST_F(GeneralClipboardTest, PlainWriteFailureLeavesThePasteboardCleared) {
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.html", "old"}})});
  std::vector<Item> items{Item{{Entry{Data{DataStorage::on_disk(FileRef{"/"}), "public.data"}}}}};
  auto failed = clipboard_.write(std::move(items));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), Error::Kind::kMacOs);
  EXPECT_EQ(failed.error().mac_os_error()->kind(), macos::Error::Kind::kIo);
  EXPECT_TRUE(pasteboard_.contents().empty());

  pasteboard_.refuse_writes(true);
  auto refused = clipboard_.write({Item{{data_entry("public.html", std::string_view("x"))}}});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().to_string(), "MacOS clipboard: Write failed");
}

TEST_F(GeneralClipboardTest, RawWriteRestoresExactlyOrChangesNothing) {
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.html", "old"}})});
  const std::uint64_t before = clipboard_.change_count();
  ScratchDir dir;
  std::vector<Item> missing{Item{
      {Entry{Data{DataStorage::on_disk(FileRef{(dir.path() / "gone").string()}), "public.data"}}}}};
  auto failed = clipboard_.write_with_options(std::move(missing), {true});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), Error::Kind::kIo);
  EXPECT_EQ(contents(pasteboard_), (Contents{{{"public.html", "old"}}}));
  EXPECT_EQ(clipboard_.change_count(), before);

  auto file =
      clipboard_.write_with_options({Item{{file_entry("public.file-url", "/tmp/x")}}}, {true});
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().to_string(),
            "Raw write needs data, not a file, for type: public.file-url");

  std::vector<Item> saved{Item{{data_entry("public.png", std::string_view("1")),
                                data_entry("public.tiff", std::string_view(""))}},
                          Item{}, Item{{data_entry("public.html", std::string_view("2"))}}};
  auto restored = clipboard_.write_with_options(std::move(saved), {true});
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(contents(pasteboard_),
            (Contents{{{"public.png", "1"}, {"public.tiff", ""}}, {{"public.html", "2"}}}));
}

TEST_F(GeneralClipboardTest, ClearAndWritesReturnTheCountReadAfterThem) {
  pasteboard_.set_change_count(-2);
  EXPECT_EQ(clipboard_.clear(), 0u);  // -1
  EXPECT_EQ(clipboard_.clear(), 0u);  // 0
  EXPECT_EQ(clipboard_.clear(), 1u);
  auto written = clipboard_.write({Item{{data_entry("public.html", std::string_view("x"))}}});
  EXPECT_EQ(*written, static_cast<std::uint64_t>(pasteboard_.current_change_count()));
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys
