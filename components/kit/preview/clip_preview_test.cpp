#include "components/kit/preview/clip_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/base/text/utf8.h"
#include "components/kit/preview/text.h"
#include "components/pasteboard/linguist_data.h"
#include "components/text/content_helpers/color/color.h"
#include "components/text/content_helpers/extractor/url_nom.h"
#include "tests/support/temp_dir.h"

namespace vantorel::kit::preview {
namespace {

using text::content_helpers::color::Color;
namespace url_nom = text::content_helpers::extractor::url_nom;

// The header of a PNG image: signature and IHDR chunk, which is all a size reader looks at.
std::string png_header(std::uint32_t width, std::uint32_t height) {
  std::string out = "\x89PNG\r\n\x1A\n";
  const auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  be32(13);
  out += "IHDR";
  be32(width);
  be32(height);
  out += std::string("\x08\x06\x00\x00\x00", 5);
  be32(0);
  return out;
}

clip::ClipData in_memory(std::string type, std::string_view bytes) {
  return {clip::ClipDescriptor(std::move(type)),
          clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(bytes))};
}

clip::ClipFileAsset asset_of(const std::filesystem::path& path) {
  clip::ClipFileRef reference;
  reference.id.query = "id-" + path.filename().string();
  reference.path = clip::OsPath::unix_path(path.string());
  reference.type = clip::ClipFileType::kFile;
  std::error_code error;
  reference.size = std::filesystem::file_size(path, error);
  if (error) reference.size = 0;
  return {reference, std::nullopt};
}

clip::ClipData on_disk(std::string type, const std::filesystem::path& path) {
  return {clip::ClipDescriptor(std::move(type)), clip::ClipDataStorage::from_asset(asset_of(path))};
}

clip::ClipFile file_entry(std::string type, const std::filesystem::path& path) {
  return {clip::ClipDescriptor(std::move(type)), asset_of(path)};
}

clip::ClipContent content_of(std::vector<clip::ClipEntry> entries,
                             std::optional<std::string> language = std::nullopt) {
  clip::ClipContent content;
  content.items.push_back(clip::ClipItem{std::move(entries)});
  content.source_language = std::move(language);
  return content;
}

std::vector<ClipPreviewItem> previews_of(std::vector<clip::ClipEntry> entries,
                                         std::optional<std::string> language = std::nullopt) {
  return ClipPreviewItem::from_content(content_of(std::move(entries), std::move(language)));
}

// The kind names of a list, in order: "image", "plain_text", ...
std::vector<std::string> kinds(const std::vector<ClipPreviewItem>& previews) {
  static constexpr const char* kNames[] = {"rich_text", "plain_text", "image", "video",
                                           "files",     "color",      "url",   "code"};
  std::vector<std::string> out;
  for (const auto& preview : previews) out.emplace_back(kNames[preview.value.index()]);
  return out;
}

// The one preview of a list, which must be of the kind; an empty one otherwise.
template <class Kind>
Kind only(const std::vector<ClipPreviewItem>& previews) {
  EXPECT_EQ(previews.size(), 1u);
  if (previews.size() != 1 || !std::holds_alternative<Kind>(previews[0].value)) {
    ADD_FAILURE() << "not the expected kind";
    return Kind{};
  }
  return std::get<Kind>(previews[0].value);
}

// A text that cannot have been counted before in this process.
std::string unique_text(std::string_view body) {
  static int counter = 0;
  return std::string(body) + " #" + std::to_string(++counter) + "-" +
         std::to_string(reinterpret_cast<std::uintptr_t>(&counter));
}

// ---- Splitting the content

TEST(FromContentTest, NoItemsOrNoEntriesGiveNothing) {
  EXPECT_TRUE(ClipPreviewItem::from_content({}).empty());
  clip::ClipContent empty_items;
  empty_items.items.resize(3);
  EXPECT_TRUE(ClipPreviewItem::from_content(empty_items).empty());
}

TEST(FromContentTest, FilesWinOverData) {
  const vantorel::testing::TempDir dir;
  const auto a = dir.write("a.bin", "1");
  const auto b = dir.write("b.bin", "2");
  const auto text = in_memory("public.utf8-plain-text", "hello");

  auto single = previews_of({{text}, {file_entry("public.data", a)}});
  EXPECT_EQ(only<ClipPreviewItem::Files>(single).inner,
            (std::vector<clip::ClipFile>{file_entry("public.data", a)}));

  // Entries of several items are pooled; item boundaries do not matter.
  clip::ClipContent content = content_of({{file_entry("public.data", a)}, {text}});
  content.items.push_back(clip::ClipItem{{{file_entry("public.data", b)}, {text}}});
  auto several = ClipPreviewItem::from_content(content);
  EXPECT_EQ(
      only<ClipPreviewItem::Files>(several).inner,
      (std::vector<clip::ClipFile>{file_entry("public.data", a), file_entry("public.data", b)}));
}

// ---- One file entry

TEST(FromContentTest, ASingleImageFileIsPreviewedFromTheStoredFile) {
  const vantorel::testing::TempDir dir;
  const std::string png = png_header(64, 48);
  const auto path = dir.write("shot.png", png);
  const auto& image =
      only<ClipPreviewItem::Image>(previews_of({{file_entry("public.png", path)}})).inner;
  EXPECT_EQ(image.data, on_disk("public.png", path));
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 48u);
  EXPECT_EQ(image.bytes_total, png.size());
}

struct FileCase {
  std::string name;
  std::string descriptor;
  std::string file_name;
  std::string kind;
  std::string preview_type;  // the descriptor of the preview's data, when it has data
};

class SingleFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(SingleFileTest, GivesTheKindOfItsTypeOrOfItsPath) {
  const FileCase& c = GetParam();
  const vantorel::testing::TempDir dir;
  const auto path = dir.write(c.file_name, png_header(2, 3));
  const auto previews = previews_of({{file_entry(c.descriptor, path)}});
  ASSERT_EQ(kinds(previews), std::vector<std::string>{c.kind});
  const auto& value = previews[0].value;
  if (const auto* video = std::get_if<ClipPreviewItem::Video>(&value)) {
    EXPECT_EQ(video->inner, on_disk(c.preview_type, path));
  } else if (const auto* image = std::get_if<ClipPreviewItem::Image>(&value)) {
    EXPECT_EQ(image->inner.data, on_disk(c.preview_type, path));
  } else {
    EXPECT_EQ(std::get<ClipPreviewItem::Files>(value).inner,
              (std::vector<clip::ClipFile>{file_entry(c.descriptor, path)}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SingleFileTest,
    ::testing::Values(
        FileCase{"image_type", "public.jpeg", "photo", "image", "public.jpeg"},
        FileCase{"movie_type", "public.mpeg-4", "clip.mp4", "video", "public.mpeg-4"},
        FileCase{"file_url_of_an_image", "public.file-url", "photo.jpg", "image", "public.jpeg"},
        FileCase{"file_url_of_a_video", "public.file-url", "clip.m2v", "video",
                 "public.mpeg-2-video"},
        FileCase{"file_url_of_a_mpeg4_movie", "public.file-url", "clip.mp4", "files", ""},
        FileCase{"file_url_of_a_quicktime_movie", "public.file-url", "clip.mov", "files", ""},
        FileCase{"file_url_without_extension", "public.file-url", "README", "files", ""},
        FileCase{"file_url_of_a_document", "public.file-url", "paper.pdf", "files", ""},
        FileCase{"other_type", "public.data", "thing.png", "files", ""},
        FileCase{"unknown_type", "com.example.nothing", "thing.png", "files", ""}),
    [](const auto& info) { return info.param.name; });

// ---- Data entries: order and rules

TEST(FromContentTest, DataEntriesAreOrderedImagesVideosUtf8TextOtherText) {
  const auto previews = previews_of({
      {in_memory("public.data", "x")},
      {in_memory("public.html", "<b>hi</b>")},
      {in_memory("public.mpeg-4", "not really a movie")},
      {in_memory("public.utf8-plain-text", unique_text("plain"))},
      {in_memory("public.png", png_header(1, 1))},
      {in_memory("public.rtf", "{\\rtf1 hi}")},
      {in_memory("public.jpeg", "second image")},
  });
  EXPECT_EQ(kinds(previews), (std::vector<std::string>{"image", "image", "video", "plain_text",
                                                       "rich_text", "rich_text"}));
  // Equal keys keep the content's order.
  EXPECT_EQ(std::get<ClipPreviewItem::Image>(previews[0].value).inner.data.descriptor.type,
            "public.png");
  EXPECT_EQ(std::get<ClipPreviewItem::RichText>(previews[4].value).inner.value, "<b>hi</b>");
}

TEST(FromContentTest, HtmlTextAndImageGiveImageThenTextThenRichText) {
  const auto previews = previews_of({{in_memory("public.html", "<p>x</p>")},
                                     {in_memory("public.utf8-plain-text", unique_text("x"))},
                                     {in_memory("public.png", png_header(5, 5))}});
  EXPECT_EQ(kinds(previews), (std::vector<std::string>{"image", "plain_text", "rich_text"}));
}

TEST(FromContentTest, RichTextHoldsTheHeadAndTheByteCounts) {
  const std::string html = "<p>" + std::string(300, 'x') + "</p>";
  const auto& rich =
      only<ClipPreviewItem::RichText>(previews_of({{in_memory("public.html", html)}})).inner;
  EXPECT_EQ(rich.value, html.substr(0, 210));
  EXPECT_EQ(rich.bytes_read, 210u);
  EXPECT_EQ(rich.bytes_total, html.size());
  EXPECT_EQ(rich.data, in_memory("public.html", html));
}

TEST(FromContentTest, PlainTextOtherThanUtf8GivesNothing) {
  for (const char* type : {"public.utf16-plain-text", "public.swift-source", "public.plain-text"}) {
    EXPECT_TRUE(previews_of({{in_memory(type, "let x = 1")}}).empty()) << type;
  }
}

TEST(FromContentTest, ImageBytesThatAreNoImageGiveZeroSizes) {
  const auto& image =
      only<ClipPreviewItem::Image>(previews_of({{in_memory("public.png", "not a png")}})).inner;
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.height, 0u);
  EXPECT_EQ(image.bytes_total, 0u);
  EXPECT_EQ(image.data, in_memory("public.png", "not a png"));
}

TEST(FromContentTest, UnreadableStoredEntries) {
  const vantorel::testing::TempDir dir;
  const auto gone = dir / "gone";
  // Text whose head cannot be read gives nothing; an image still gives its record; a video is
  // never read.
  EXPECT_TRUE(previews_of({{on_disk("public.html", gone)}}).empty());
  EXPECT_TRUE(previews_of({{on_disk("public.utf8-plain-text", gone)}}).empty());
  const auto& image =
      only<ClipPreviewItem::Image>(previews_of({{on_disk("public.png", gone)}})).inner;
  EXPECT_EQ(image, (ClipImagePreviewItem{on_disk("public.png", gone), 0, 0, 0}));
  EXPECT_EQ(only<ClipPreviewItem::Video>(previews_of({{on_disk("public.mpeg-4", gone)}})).inner,
            on_disk("public.mpeg-4", gone));
}

// ---- Text rules

TEST(TextRulesTest, AHexColourGivesAColourPreview) {
  const auto& color =
      only<ClipPreviewItem::Color>(previews_of({{in_memory("public.utf8-plain-text", "#ff0000")}}))
          .inner;
  const auto parsed = Color::from_str("#ff0000");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(color, ClipColor::from_rgb(parsed->to_string(), 255, 0, 0));
  EXPECT_EQ(color.content_hex, "#FF0000");
  EXPECT_EQ(color.title_hex, "#000000");
}

TEST(TextRulesTest, AUrlWithSpacesAroundGivesAUrlPreview) {
  const std::string url = "https://example.com/docs";
  const auto parsed = url_nom::Url::parse(url);
  ASSERT_TRUE(parsed && parsed->to_string() == url) << "the URL must read back as itself";
  const auto data = in_memory("public.utf8-plain-text", "  " + url + "\n");
  const auto& preview = only<ClipPreviewItem::Url>(previews_of({{data}})).inner;
  EXPECT_EQ(preview, (ClipUrl{data, url, false}));
}

TEST(TextRulesTest, AnEmailAddressIsAUrlPreviewMarkedAsEmail) {
  const std::string address = "someone@example.com";
  const auto parsed = url_nom::Url::parse(address);
  ASSERT_TRUE(parsed && parsed->to_string() == address && parsed->is_email());
  const auto data = in_memory("public.utf8-plain-text", address);
  EXPECT_EQ(only<ClipPreviewItem::Url>(previews_of({{data}})).inner,
            (ClipUrl{data, address, true}));
}

TEST(TextRulesTest, AUrlEntryTypeIsExaminedAsText) {
  const std::string url = "https://example.com/a";
  const auto data = in_memory("public.url", url);
  EXPECT_EQ(only<ClipPreviewItem::Url>(previews_of({{data}})).inner, (ClipUrl{data, url, false}));
}

TEST(TextRulesTest, AUrlLongerThanTheHeadIsFoundByReadingTheWholeText) {
  const std::string url = "https://example.com/" + std::string(280, 'p');
  ASSERT_EQ(url.size(), 300u);
  const auto parsed = url_nom::Url::parse(url);
  ASSERT_TRUE(parsed && parsed->to_string() == url) << "the URL must read back as itself";
  const vantorel::testing::TempDir dir;
  for (const auto& data : {in_memory("public.utf8-plain-text", url),
                           on_disk("public.utf8-plain-text", dir.write("long.txt", url))}) {
    EXPECT_EQ(only<ClipPreviewItem::Url>(previews_of({{data}})).inner, (ClipUrl{data, url, false}));
  }
}

TEST(TextRulesTest, AUrlWhoseTextFormDiffersIsPlainText) {
  // The URL reading stops at the first space: its text form is not the whole trimmed text.
  const std::string text = "https://example.com/a and then some words";
  const auto parsed = url_nom::Url::parse(text);
  ASSERT_TRUE(parsed && parsed->to_string() != text) << "the text must read as a shorter URL";
  const auto& plain =
      only<ClipPreviewItem::PlainText>(previews_of({{in_memory("public.utf8-plain-text", text)}}))
          .inner;
  EXPECT_EQ(plain.value, text);
}

TEST(TextRulesTest, AKnownSourceLanguageMakesTheFirstEntryCode) {
  const std::string source = unique_text("var x = 1;\ntrace(x);");
  const auto data = in_memory("public.utf8-plain-text", source);
  const auto* haxe = pasteboard::linguist_data::find("haxe");
  ASSERT_TRUE(haxe != nullptr && haxe->color);
  const auto haxe_color = Color::from_str(*haxe->color);
  ASSERT_TRUE(haxe_color);
  const auto rgb = haxe_color->to_rgb();

  const auto& code = only<ClipPreviewItem::Code>(previews_of({{data}}, "haxe")).inner;
  EXPECT_EQ(code, (ClipCodePreviewItem{
                      data, source, "Haxe",
                      ClipColor::from_rgb(haxe_color->to_string(), rgb.r, rgb.g, rgb.b),
                      source.size(), source.size(), 2, base::text::count_chars(source) - 1}));

  // Behind an image, the same text is no longer the first entry.
  const auto behind = previews_of({{data}, {in_memory("public.png", png_header(1, 1))}}, "haxe");
  EXPECT_EQ(kinds(behind), (std::vector<std::string>{"image", "plain_text"}));
}

TEST(TextRulesTest, AnUnknownLanguageGivesPlainText) {
  const auto data = in_memory("public.utf8-plain-text", unique_text("x := 1"));
  EXPECT_EQ(kinds(previews_of({{data}}, "NoSuchLanguageAtAll")),
            std::vector<std::string>{"plain_text"});
}

TEST(TextRulesTest, ALanguageWithoutColourHasNone) {
  const pasteboard::linguist_data::LanguageRecord* uncoloured = nullptr;
  for (const auto& entry : pasteboard::linguist_data::LANGUAGES.entries()) {
    if (!entry.value.color) {
      uncoloured = &entry.value;
      break;
    }
  }
  ASSERT_NE(uncoloured, nullptr);
  const auto data = in_memory("public.utf8-plain-text", unique_text("something"));
  const auto& code =
      only<ClipPreviewItem::Code>(previews_of({{data}}, std::string(uncoloured->name))).inner;
  EXPECT_EQ(code.language, uncoloured->name);
  EXPECT_EQ(code.language_color, std::nullopt);
}

TEST(TextRulesTest, ALongTextCountsAllItsLinesButShowsItsHead) {
  // 209 ASCII letters and a two-byte letter that the 210-byte head cuts in two.
  std::string text = std::string(209, 'a') + "\xC3\xA9\n";
  for (int i = 1; i < 1000; ++i) text += "x\n";
  const vantorel::testing::TempDir dir;
  for (const auto& data : {in_memory("public.utf8-plain-text", text),
                           on_disk("public.utf8-plain-text", dir.write("long.txt", text))}) {
    const auto& plain = only<ClipPreviewItem::PlainText>(previews_of({{data}})).inner;
    EXPECT_EQ(plain.value, std::string(209, 'a'));
    EXPECT_EQ(plain.bytes_read, 210u);
    EXPECT_EQ(plain.bytes_total, text.size());
    EXPECT_EQ(plain.lines, 1000u);
    EXPECT_EQ(plain.graphemes, 210u + 999u);
    EXPECT_EQ(plain.data, data);
  }
}

TEST(TextRulesTest, SegmentsAreCodesFirstThenUrlsWithShortenedDescriptions) {
  const std::string long_url = "https://example.com/abcdefghijklmnopqrst";  // 40 characters
  const std::string short_url = "https://example.com/abcde";                // 25 characters
  const std::string text = "see " + long_url + " and " + short_url +
                           " \xE9\xAA\x8C\xE8\xAF\x81\xE7\xA0\x81 verification code 482913";
  const auto& plain =
      only<ClipPreviewItem::PlainText>(previews_of({{in_memory("public.utf8-plain-text", text)}}))
          .inner;
  EXPECT_EQ(plain.segments, (std::vector<TextSegment>{
                                {TextSegmentType::Captcha, "482913", "482913"},
                                {TextSegmentType::Url, long_url, "https://exa...jklmnopqrst"},
                                {TextSegmentType::Url, short_url, short_url},
                            }));
}

TEST(TextRulesTest, SegmentsAreLookedForInTheHeadOnly) {
  const std::string text = std::string(220, ' ') + "https://example.com/late";
  const auto& plain =
      only<ClipPreviewItem::PlainText>(previews_of({{in_memory("public.utf8-plain-text", text)}}))
          .inner;
  EXPECT_TRUE(plain.segments.empty());
}

TEST(TextRulesTest, PreviewingTheSameTextTwiceCountsItOnce) {
  const vantorel::testing::TempDir dir;
  const std::string text = unique_text("one\ntwo\nthree");
  const auto path = dir.write("note.txt", text);
  const auto data = on_disk("public.utf8-plain-text", path);
  const auto first = only<ClipPreviewItem::PlainText>(previews_of({{data}})).inner;
  EXPECT_EQ(first.lines, 3u);
  const std::string key = data.storage.content_id();
  ASSERT_EQ(text_stats_cache().try_get_from_cache(key, text.size()),
            (TextStats{first.lines, first.graphemes}));

  // The second preview takes whatever the cache holds for the text.
  text_stats_cache().insert_cache(key, text.size(), {77, 78});
  const auto second = only<ClipPreviewItem::PlainText>(previews_of({{data}})).inner;
  EXPECT_EQ(second.lines, 77u);
  EXPECT_EQ(second.graphemes, 78u);

  // A stored file of another size is counted again.
  text_stats_cache().insert_cache(key, text.size() + 1, {77, 78});
  const auto third = only<ClipPreviewItem::PlainText>(previews_of({{data}})).inner;
  EXPECT_EQ(third.lines, 3u);
}

// ---- The image record

TEST(ImageRecordTest, ReadsTheSizeInMemoryAndOnDisk) {
  const std::string png = png_header(300, 200);
  const vantorel::testing::TempDir dir;
  const auto path = dir.write("p.png", png);
  EXPECT_EQ(ClipImagePreviewItem::from_data(in_memory("public.png", png)),
            (ClipImagePreviewItem{in_memory("public.png", png), png.size(), 300, 200}));
  EXPECT_EQ(ClipImagePreviewItem::from_data(on_disk("public.png", path)),
            (ClipImagePreviewItem{on_disk("public.png", path), png.size(), 300, 200}));
  // A header cut short on disk gives all zeros.
  const auto cut = dir.write("cut.png", png.substr(0, 20));
  EXPECT_EQ(ClipImagePreviewItem::from_data(on_disk("public.png", cut)),
            (ClipImagePreviewItem{on_disk("public.png", cut), 0, 0, 0}));
}

// ---- File extensions

clip::ClipData on_disk_at(std::string type, std::string path) {
  clip::ClipFileRef reference;
  reference.path = clip::OsPath::unix_path(std::move(path));
  return {clip::ClipDescriptor(std::move(type)),
          clip::ClipDataStorage::from_asset(clip::ClipFileAsset{reference, std::nullopt})};
}

clip::ClipFile file_at(std::string path) {
  clip::ClipFileRef reference;
  reference.path = clip::OsPath::unix_path(std::move(path));
  return {clip::ClipDescriptor("public.data"), clip::ClipFileAsset{reference, std::nullopt}};
}

struct ExtensionCase {
  std::string name;
  ClipPreviewItem preview;
  std::optional<std::vector<std::string>> extensions;
};

std::vector<ExtensionCase> extension_cases() {
  using V = std::vector<std::string>;
  return {
      {"files_keep_case_and_folders_give_their_path",
       {ClipPreviewItem::Files{{file_at("/data/b.PDF"), file_at("/data/dir")}}},
       V{"PDF", "/data/dir"}},
      {"package_and_trailing_dot",
       {ClipPreviewItem::Files{{file_at("/Applications/Foo.app"), file_at("/tmp/odd.")}}},
       V{"app", ""}},
      {"empty_files", {ClipPreviewItem::Files{}}, std::nullopt},
      {"image_in_memory",
       {ClipPreviewItem::Image{ClipImagePreviewItem{in_memory("public.png", "x"), 0, 0, 0}}},
       V{"png"}},
      {"image_on_disk",
       {ClipPreviewItem::Image{
           ClipImagePreviewItem{on_disk_at("public.jpeg", "/photos/IMG_1.JPG"), 0, 0, 0}}},
       V{"jpeg", "JPG"}},
      {"video_of_unknown_type_on_disk",
       {ClipPreviewItem::Video{on_disk_at("com.example.unknown", "/v/clip.webm")}},
       V{"webm"}},
      {"video_of_unknown_type_in_memory",
       {ClipPreviewItem::Video{in_memory("com.example.unknown", "x")}},
       std::nullopt},
      {"plain_text",
       {ClipPreviewItem::PlainText{
           ClipPlainTextPreviewItem{in_memory("public.utf8-plain-text", "x"), "x"}}},
       std::nullopt},
      {"color", {ClipPreviewItem::Color{ClipColor::from_rgb("red", 255, 0, 0)}}, std::nullopt},
  };
}

class FileExtensionsTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(FileExtensionsTest, StandsForTheFilesAndTypesOfThePreview) {
  EXPECT_EQ(GetParam().preview.file_extensions(), GetParam().extensions);
}

INSTANTIATE_TEST_SUITE_P(Previews, FileExtensionsTest, ::testing::ValuesIn(extension_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vantorel::kit::preview
