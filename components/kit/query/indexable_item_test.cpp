#include "components/kit/query/indexable_item.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "components/clip/clip_source.h"

namespace vantorel::kit::query {
namespace {

using preview::ClipPreviewItem;
namespace sc = text::search_core;

constexpr std::int64_t kCreated = 1'700'000'000'000;

clip::ClipFileAsset asset_at(std::string path) {
  clip::ClipFileAsset asset;
  asset.reference.path = clip::OsPath::unix_path(std::move(path));
  return asset;
}

clip::ClipData data_on_disk(std::string type, std::string path) {
  return clip::ClipData{clip::ClipDescriptor(std::move(type)),
                        clip::ClipDataStorage::from_asset(asset_at(std::move(path)))};
}

clip::ClipFile file_at(std::string path) {
  return clip::ClipFile{clip::ClipDescriptor("public.data"), asset_at(std::move(path))};
}

ClipPreviewItem plain_text(std::string_view text) {
  auto previews = ClipPreviewItem::from_content(clip::ClipContent::from_plain_text(text));
  EXPECT_EQ(previews.size(), 1u);
  return previews.front();
}

history::ClipHistoryItem item_with(std::vector<ClipPreviewItem> previews,
                                   std::optional<std::int64_t> pinned_at = std::nullopt) {
  history::ClipHistoryItem item;
  item.summary.id = std::string(64, 'a');
  item.previews = std::move(previews);
  item.pinned_at = pinned_at;
  return item;
}

IndexableHistoryItem built(const BuiltItem& result) {
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().to_string());
  EXPECT_TRUE(result && result->has_value());
  return result && *result ? **result : IndexableHistoryItem{};
}

TEST(IndexableHistoryItem, AClipTakesItsIdPinSourcesAndFirstPreview) {
  auto item = item_with({plain_text("hello world"), plain_text("second")}, 42);
  item.summary.source.app = clip::ClipApp{clip::ClipLinuxApp::create("Editor", "org.editor"), {}};
  item.summary.source.site = clip::ClipSite{"https://example.com/page"};
  item.summary.source.device = clip::ClipDevice{.id = "device-1"};
  item.summary.source.sender = clip::ClipSender{clip::ClipEmailSender{"a@b.example"}};

  const IndexableHistoryItem doc = built(IndexableHistoryItem::from_history_item(item, kCreated));
  EXPECT_EQ(doc.id, item.summary.id);
  EXPECT_EQ(doc.text, "hello world");
  EXPECT_EQ(doc.kind, "clip");
  EXPECT_EQ(doc.preview_type, "plain_text");
  EXPECT_EQ(doc.pinned_at, 42);
  EXPECT_EQ(doc.created_at, kCreated);
  EXPECT_EQ(doc.source_app, item.summary.source.app->identifier());
  EXPECT_EQ(doc.source_site, clip::blake3_identifier("https://example.com/page"));
  EXPECT_EQ(doc.source_site->size(), 64u);
  EXPECT_EQ(doc.source_device, "device-1");
  EXPECT_EQ(doc.source_sender, item.summary.source.sender->identifier());
  EXPECT_EQ(doc.filename, std::nullopt);
  EXPECT_EQ(doc.title, std::nullopt);
  EXPECT_EQ(doc.alias, std::nullopt);
  EXPECT_EQ(doc.folder_id, std::nullopt);
}

TEST(IndexableHistoryItem, EachPreviewKindGivesItsTextOrFileName) {
  preview::ClipCodePreviewItem code;
  code.data = clip::ClipData{clip::ClipDescriptor("public.source-code"),
                             clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text("x = 1"))};
  preview::ClipImagePreviewItem image;
  image.data = data_on_disk("public.png", "/pictures/photo.png");
  const ClipPreviewItem::Url url{preview::ClipUrl{{}, "https://vantorel.example", false}};

  const struct {
    std::string name;
    ClipPreviewItem preview;
    std::string preview_type;
    std::string text;
    std::optional<std::string> filename;
  } cases[] = {
      {"plain text", plain_text("abc"), "plain_text", "abc", std::nullopt},
      {"code", {ClipPreviewItem::Code{code}}, "code", "x = 1", std::nullopt},
      {"image", {ClipPreviewItem::Image{image}}, "image", "", "photo.png"},
      {"video", {ClipPreviewItem::Video{data_on_disk("public.movie", "/films/trip.mov")}},
       "video", "", "trip.mov"},
      {"three files",
       {ClipPreviewItem::Files{{file_at("/a/one.txt"), file_at("/b/two.pdf"), file_at("/c/three")}}},
       "files", "", "one.txt\ntwo.pdf\nthree"},
      {"a file without a name is skipped",
       {ClipPreviewItem::Files{{file_at("/"), file_at("/d/four.txt")}}}, "files", "",
       "four.txt"},
      {"no files", {ClipPreviewItem::Files{}}, "files", "", ""},
      {"colour", {ClipPreviewItem::Color{{.color = "#FF0000"}}}, "color", "#FF0000",
       std::nullopt},
      {"url", {url}, "url", "https://vantorel.example", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto doc = built(IndexableHistoryItem::from_history_item(item_with({c.preview}), 1));
    EXPECT_EQ(doc.preview_type, c.preview_type);
    EXPECT_EQ(doc.text, c.text);
    EXPECT_EQ(doc.filename, c.filename);
  }
}

TEST(IndexableHistoryItem, UnreadableTextAndNamelessMediaFailAndNoPreviewGivesNoDocument) {
  preview::ClipPlainTextPreviewItem lost;
  lost.data = data_on_disk("public.utf8-plain-text", "/nonexistent/vantorel/lost.txt");
  preview::ClipImagePreviewItem nameless;
  nameless.data = data_on_disk("public.png", "/");

  const auto no_data =
      IndexableHistoryItem::from_history_item(item_with({{ClipPreviewItem::PlainText{lost}}}), 1);
  ASSERT_FALSE(no_data.has_value());
  EXPECT_EQ(no_data.error().kind(), Error::Kind::NoData);

  const auto no_name =
      IndexableHistoryItem::from_history_item(item_with({{ClipPreviewItem::Image{nameless}}}), 1);
  ASSERT_FALSE(no_name.has_value());
  EXPECT_EQ(no_name.error().kind(), Error::Kind::NoFilename);

  const auto nothing = IndexableHistoryItem::from_history_item(item_with({}), 1);
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());
  EXPECT_FALSE(IndexableHistoryItem::from_history_item_as_doc(item_with({}), 1, "doc", "t")
                   ->has_value());
  EXPECT_EQ(IndexableHistoryItem::from_history_item_as_doc(
                item_with({{ClipPreviewItem::PlainText{lost}}}), 1, "doc", "t")
                .error()
                .kind(),
            Error::Kind::NoData);
}

TEST(IndexableHistoryItem, ADocTakesItsIdAndTrimmedTitleAndTheCurrentClipsText) {
  const auto item = item_with({plain_text("body of the doc")}, 7);
  const struct {
    std::optional<std::string> title;
    std::optional<std::string> expected;
  } cases[] = {
      {"  Notes  ", "Notes"},
      {"   ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto doc =
        built(IndexableHistoryItem::from_history_item_as_doc(item, 9, "doc-uuid", c.title));
    EXPECT_EQ(doc.id, "doc-uuid");
    EXPECT_EQ(doc.kind, "doc");
    EXPECT_EQ(doc.title, c.expected);
    EXPECT_EQ(doc.text, "body of the doc");
    EXPECT_EQ(doc.pinned_at, 7);
    EXPECT_EQ(doc.created_at, 9);
  }
}

TEST(IndexableHistoryItem, ATemplateJoinsItsPartsOnLinesAndIsTitledByItsName) {
  file::template_::Template t;
  t.id = "tpl";
  t.name = "   ";
  t.description = "Hello";
  const auto blank = IndexableHistoryItem::from_template(t, 5);
  EXPECT_EQ(blank.text, "   \nHello");
  EXPECT_EQ(blank.title, std::nullopt);
  EXPECT_EQ(blank.kind, "template");
  EXPECT_EQ(blank.preview_type, "template");
  EXPECT_EQ(blank.id, "tpl");
  EXPECT_EQ(blank.created_at, 5);
  EXPECT_EQ(blank.pinned_at, std::nullopt);

  t.name = " Reply ";
  t.snapshots = {{.id = "s1", .content = "old"}, {.id = "s2", .content = "Dear {name}"}};
  t.current_snapshot_id = "s2";
  t.tags = {"mail", "work"};
  t.category = "letters";
  const auto full = IndexableHistoryItem::from_template(t, 5);
  EXPECT_EQ(full.text, " Reply \nHello\nDear {name}\nmail\nwork\nletters");
  EXPECT_EQ(full.title, "Reply");

  EXPECT_EQ(IndexableHistoryItem::from_template(file::template_::Template{.id = "e"}, 1).text, "");
}

std::vector<std::pair<std::string, sc::extra_writer::ExtraValue>> written_extras(
    const IndexableHistoryItem& item, const std::vector<std::string>& known) {
  std::map<std::string, sc::schema::Field, std::less<>> fields;
  for (std::uint32_t i = 0; i < known.size(); ++i) fields.emplace(known[i], sc::schema::Field{i});
  sc::extra_writer::ExtraWriter writer(fields);
  IndexableRef(item).extras(writer);
  std::vector<std::pair<std::string, sc::extra_writer::ExtraValue>> out;
  for (const auto& [field, value] : writer.pending()) out.emplace_back(known[field.id], value);
  return out;
}

TEST(IndexableHistoryItem, ExtrasAreWrittenInTheirOrderAndUnknownNamesAreSkipped) {
  IndexableHistoryItem item;
  item.kind = "clip";
  item.source_app = "app";
  item.source_site = "site";
  item.source_device = "device";
  item.source_sender = "sender";
  item.preview_type = "url";
  item.folder_id = "Folder-A";
  item.pinned_at = 99;
  const std::vector<std::string> all = {"pinned_at",     "folder_id",    "kind",
                                        "preview_type",  "source_sender", "source_device",
                                        "source_site",   "source_app"};
  using V = sc::extra_writer::ExtraValue;
  const std::vector<std::pair<std::string, V>> expected = {
      {"source_app", V("app")},       {"source_site", V("site")},
      {"source_device", V("device")}, {"source_sender", V("sender")},
      {"preview_type", V("url")},     {"kind", V("clip")},
      {"folder_id", V("Folder-A")},   {"pinned_at", V(std::int64_t{99})},
  };
  EXPECT_EQ(written_extras(item, all), expected);
  EXPECT_TRUE(IndexableRef(item).is_favorite());

  // An index without the extras gets none; an unpinned item outside a folder writes its kind.
  EXPECT_TRUE(written_extras(item, {}).empty());
  IndexableHistoryItem bare;
  bare.kind = "doc";
  EXPECT_EQ(written_extras(bare, all), (std::vector<std::pair<std::string, V>>{{"kind", V("doc")}}));
  EXPECT_FALSE(IndexableRef(bare).is_favorite());
}

}  // namespace
}  // namespace vantorel::kit::query
