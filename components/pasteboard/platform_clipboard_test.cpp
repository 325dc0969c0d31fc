#include "components/pasteboard/platform_clipboard.h"

#include <gtest/gtest.h>

#include <map>

#include "components/pasteboard/change_watcher.h"
#include "components/pasteboard/test_support.h"
#include "components/platform/headless/pasteboard.h"

namespace vantorel::pasteboard::clipboard::platform {
namespace {

namespace sys = clipboard_sys;
using testing::bytes_of;
using testing::pasteboard_item;
using testing::ScratchDir;

clip::ClipEntry text_entry(std::string type, std::string_view text) {
  return {clip::ClipData{clip::ClipDescriptor(std::move(type)),
                         clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))}};
}

// Desktop services as a test scripts them.
class FakeApps final : public AppOwnerLookup {
 public:
  std::optional<AppOwner> owner_from_bundle_id(std::string_view bundle_id) override {
    auto it = by_id.find(std::string(bundle_id));
    if (it == by_id.end()) return std::nullopt;
    return it->second;
  }
  std::optional<AppOwner> owner_from_bundle_path(const std::filesystem::path& path) override {
    for (const auto& [id, owner] : by_id) {
      if (owner.bundle_path == path.string()) return owner;
    }
    return std::nullopt;
  }
  std::optional<AppOwner> front_most_owner() override { return front_most; }
  std::optional<base::Bytes> icon_png(std::string_view bundle_path,
                                      std::uint32_t size_px) override {
    icon_sizes.push_back(size_px);
    if (no_icon) return std::nullopt;
    return bytes_of("PNG of " + std::string(bundle_path));
  }

  std::map<std::string, AppOwner> by_id;
  std::optional<AppOwner> front_most;
  bool no_icon = false;
  std::vector<std::uint32_t> icon_sizes;
};

class PlatformClipboardTest : public ::testing::Test {
 protected:
  ::vantorel::platform::headless::Pasteboard pasteboard_;
  sys::Clipboard raw_{pasteboard_};
  base::ManualClock clock_;
  FakeApps apps_;
  Clipboard clipboard_{raw_, clock_, &apps_};
};

TEST_F(PlatformClipboardTest, EmptyPasteboardGivesContentWithoutItems) {
  pasteboard_.set_change_count(41);
  const auto content = clipboard_.get_primary_clip().value();
  EXPECT_TRUE(content.items.empty());
  EXPECT_EQ(content.types, 0u);
  EXPECT_EQ(content.change_count, 41u);
  EXPECT_EQ(content.change_time, clip::EpochMillis::now(clock_));
  EXPECT_EQ(content.source_language, std::nullopt);
}

TEST_F(PlatformClipboardTest, PrivateAndUnwantedTypesAreDropped) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"app.vantorel.content.id", "abc"}, {"dyn.ah62d4rv4gu8y", "x"}}),
       pasteboard_item({{"public.utf8-plain-text", "hello"},
                        {"public.utf16-plain-text", "h\0"},
                        {"public.utf16-external-plain-text", "h"},
                        {"com.apple.icns", "i"},
                        {"org.chromium.web-custom-data", "c"},
                        {"com.apple.is-remote-clipboard", ""},
                        {"org.nspasteboard.ConcealedType", ""},
                        {"abc", "short types stay"}})});
  const auto content = clipboard_.get_primary_clip().value();
  ASSERT_EQ(content.items.size(), 1u);
  std::vector<std::string> types;
  for (const auto& entry : content.items[0].entries) types.push_back(entry.descriptor().type);
  EXPECT_EQ(types, (std::vector<std::string>{"public.utf8-plain-text",
                                             "org.nspasteboard.ConcealedType", "abc"}));
  EXPECT_EQ(content.types, 0x82u);
}

TEST_F(PlatformClipboardTest, ShouldRetainEntryTable) {
  const std::pair<sys::Entry, bool> cases[] = {
      {sys::data_entry("dyn.x", std::string_view("")), false},
      {sys::data_entry("dyn", std::string_view("")), true},
      {sys::data_entry("public.utf8-plain-text", std::string_view("")), true},
      {sys::data_entry("com.apple.ICNS", std::string_view("")), true},
      {sys::data_entry("app.vantorel.content.id", std::string_view("")), false},
      {sys::file_entry("public.file-url", "/tmp/.uuremote_123"), false},
      {sys::file_entry("public.file-url", "/tmp/.uuremote_dir/"), false},
      {sys::file_entry("public.file-url", "/tmp/x.uuremote_"), true},
  };
  for (const auto& [entry, keep] : cases) {
    EXPECT_EQ(macos::should_retain_entry(entry), keep) << entry.to_string();
  }
}

TEST_F(PlatformClipboardTest, ItemOfOnlyObjectReplacementCharactersStaysEmpty) {
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.utf8-plain-text", "\xEF\xBF\xBC"}})});
  const auto content = clipboard_.get_primary_clip().value();
  ASSERT_EQ(content.items.size(), 1u);
  EXPECT_TRUE(content.items[0].entries.empty());
}

TEST_F(PlatformClipboardTest, FileUrlsToRealFilesBecomeClipFiles) {
  ScratchDir dir;
  const auto png = dir.write("picture one.png", "png bytes");
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.file-url", testing::file_url(png)},
                        {"public.utf8-plain-text", "picture one.png"}})});
  const auto content = clipboard_.get_primary_clip().value();
  ASSERT_EQ(content.items.size(), 1u);
  ASSERT_EQ(content.items[0].entries.size(), 2u);
  const clip::ClipFile* file = content.items[0].entries[0].file();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->descriptor.type, "public.png");
  EXPECT_EQ(file->asset.reference.path.text, png.string());
  EXPECT_EQ(file->asset.reference.size, 9u);
}

TEST_F(PlatformClipboardTest, RoundTripKeepsItemsAndCarriesTheContentId) {
  ScratchDir dir;
  const auto file = dir.write("report.pdf", "%PDF");
  clip::ClipContent content;
  content.items.push_back(clip::ClipItem{
      {text_entry("public.utf8-plain-text", "A"), text_entry("public.html", "<b>A</b>")}});
  content.items.push_back(
      clip::ClipItem{{clip::ClipEntry{*clip::ClipFile::from_local_path(file)}}});
  const std::string id = content.content_id();
  ASSERT_EQ(id.size(), 64u);

  const auto count = clipboard_.set_primary_clip_with_ext(content, ClipWriteExt{"com.example.src"});
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, static_cast<std::uint64_t>(pasteboard_.current_change_count()));

  // Items land last first; the content id and the source ride on the first clip item.
  const auto written = pasteboard_.contents();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].types(), std::vector<std::string>{"public.file-url"});
  EXPECT_EQ(written[1].types(),
            (std::vector<std::string>{"public.utf8-plain-text", "public.html",
                                      "app.vantorel.content.id", "org.nspasteboard.source"}));
  EXPECT_EQ(testing::text_of(*written[1].data_for_type("app.vantorel.content.id")), id);

  EXPECT_EQ(clipboard_.get_primary_clip_id(), id);
  const auto read_back = clipboard_.get_primary_clip().value();
  ASSERT_EQ(read_back.items.size(), 2u);
  EXPECT_EQ(read_back.items[0].entries[0].descriptor().type, "com.adobe.pdf");
  EXPECT_EQ(read_back.items[1].entries.size(), 3u);  // text, html, source marker
  EXPECT_EQ(read_back.items[1].entries[0], content.items[0].entries[0]);
  EXPECT_EQ(read_back.items[1].entries[1], content.items[0].entries[1]);
  EXPECT_EQ(raw_.attributes().source, "com.example.src");
}

TEST_F(PlatformClipboardTest, OneTextItemCarriesTheContentIdBesideIt) {
  const auto content = clip::ClipContent::from_plain_text("hello");
  ASSERT_TRUE(clipboard_.set_primary_clip_with_ext(content).has_value());
  const auto written = pasteboard_.contents();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].types(),
            (std::vector<std::string>{"public.utf8-plain-text", "app.vantorel.content.id"}));
  EXPECT_EQ(clipboard_.get_primary_clip_id(), content.content_id());
  // The content id never enters the history.
  EXPECT_EQ(clipboard_.get_primary_clip().value().items[0].entries.size(), 1u);
}

TEST_F(PlatformClipboardTest, AnotherApplicationsCopyHasNoContentId) {
  ASSERT_TRUE(
      clipboard_.set_primary_clip_with_ext(clip::ClipContent::from_plain_text("mine")).has_value());
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.utf8-plain-text", "theirs"}})});
  EXPECT_EQ(clipboard_.get_primary_clip_id(), std::nullopt);
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"app.vantorel.content.id", "\xFF\xFE"}})});
  EXPECT_EQ(clipboard_.get_primary_clip_id(), std::nullopt);
}

TEST_F(PlatformClipboardTest, FirstItemWithNothingLeftStillCarriesTheContentId) {
  ScratchDir dir;
  const auto file = dir.write("gone.txt", "x");
  auto gone = clip::ClipFile::from_local_path(file);
  std::filesystem::remove(file);
  clip::ClipContent content;
  content.items.push_back(clip::ClipItem{{clip::ClipEntry{*gone}}});
  content.items.push_back(clip::ClipItem{{text_entry("public.utf8-plain-text", "")}});
  ASSERT_TRUE(clipboard_.set_primary_clip_with_ext(content).has_value());
  const auto written = pasteboard_.contents();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].types(), std::vector<std::string>{"app.vantorel.content.id"});
}

TEST_F(PlatformClipboardTest, ContentWithoutItemsClearsThePasteboard) {
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.html", "x"}})});
  const auto count = clipboard_.set_primary_clip_with_ext(clip::ClipContent{});
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 2u);
  EXPECT_TRUE(pasteboard_.contents().empty());
}

TEST_F(PlatformClipboardTest, RefusedWriteIsReportedThroughEveryLayer) {
  pasteboard_.refuse_writes(true);
  auto failed = clipboard_.set_primary_clip_with_ext(clip::ClipContent::from_plain_text("x"));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "ClipboardSys: MacOS clipboard: Write failed");
}

TEST_F(PlatformClipboardTest, OwnWriteIsNotReportedByTheWatcher) {
  sys::ClipboardSequence sequence = sys::ClipboardSequence::from_current(pasteboard_);
  auto ticker = std::make_shared<sys::ManualTicker>();
  auto watcher = sys::ClipboardWatcher::new_with_sequence(pasteboard_, sequence, ticker);
  ASSERT_TRUE(ticker->wait_until_sleeping());

  const auto count =
      clipboard_.set_primary_clip_with_ext(clip::ClipContent::from_plain_text("own"));
  sequence.raise_to(*count);
  ASSERT_TRUE(ticker->tick());
  EXPECT_EQ(watcher.poll_next([] {}).state, sys::ClipboardWatcher::Poll::State::kPending);

  pasteboard_.copy_from_other_application({pasteboard_item({{"public.utf8-plain-text", "x"}})});
  ASSERT_TRUE(ticker->tick());
  const auto poll = watcher.poll_next([] {});
  ASSERT_EQ(poll.state, sys::ClipboardWatcher::Poll::State::kReady);
  EXPECT_EQ(poll.event->change_count, *count + 1);
}

// --- source application ------------------------------------------------------------------

TEST_F(PlatformClipboardTest, RemoteContentHasNoSourceApplication) {
  apps_.by_id["com.example.app"] = {"App", "com.example.app", "/Applications/App.app"};
  apps_.front_most = AppOwner{"Front", "com.example.front", "/Applications/Front.app"};
  pasteboard_.copy_from_other_application(
      {pasteboard_item({{"public.utf8-plain-text", "x"},
                        {"org.nspasteboard.source", "com.example.app"},
                        {"com.apple.is-remote-clipboard", ""}})});
  EXPECT_EQ(clipboard_.query_clip_source_app(), std::nullopt);
}

TEST_F(PlatformClipboardTest, NamedSourceWinsAndCarriesItsIcon) {
  apps_.by_id["com.example.app"] = {"App", "com.example.app", "/Applications/App.app"};
  apps_.front_most = AppOwner{"Front", "com.example.front", "/Applications/Front.app"};
  pasteboard_.copy_from_other_application({pasteboard_item(
      {{"public.utf8-plain-text", "x"}, {"org.nspasteboard.source", "com.example.app"}})});
  const auto app = clipboard_.query_clip_source_app();
  ASSERT_TRUE(app.has_value());
  const auto& mac = std::get<clip::ClipMacOSApp>(app->info);
  EXPECT_EQ(mac.name, "App");
  EXPECT_EQ(mac.bundle_id, "com.example.app");
  EXPECT_EQ(app->identifier(), clip::ClipMacOSApp::create("App", "com.example.app").identifier);
  ASSERT_TRUE(app->icon.has_value());
  EXPECT_EQ(app->icon->in_memory()->chars(), "PNG of /Applications/App.app");
  EXPECT_EQ(apps_.icon_sizes, std::vector<std::uint32_t>{64});
}

TEST_F(PlatformClipboardTest, UnknownSourceFallsBackToTheFrontMostWindow) {
  apps_.front_most = AppOwner{"Front", "com.example.front", "/Applications/Front.app"};
  apps_.no_icon = true;
  pasteboard_.copy_from_other_application({pasteboard_item(
      {{"public.utf8-plain-text", "x"}, {"org.nspasteboard.source", "com.example.gone"}})});
  const auto app = clipboard_.query_clip_source_app();
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(std::get<clip::ClipMacOSApp>(app->info).name, "Front");
  EXPECT_FALSE(app->icon.has_value());

  apps_.front_most.reset();
  pasteboard_.copy_from_other_application({pasteboard_item({{"public.utf8-plain-text", "y"}})});
  EXPECT_EQ(clipboard_.query_clip_source_app(), std::nullopt);
}

TEST_F(PlatformClipboardTest, ApplicationRecordFromABundlePath) {
  ScratchDir dir;
  const auto bundle = dir.path() / "Tool.app";
  std::filesystem::create_directories(bundle);
  apps_.by_id["com.example.tool"] = {"Tool", "com.example.tool", bundle.string()};
  const auto app = clip_app_from_path(bundle, apps_);
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(std::get<clip::ClipMacOSApp>(app->info).bundle_id, "com.example.tool");
  EXPECT_EQ(clip_app_from_path(dir.path() / "Missing.app", apps_), std::nullopt);
  EXPECT_EQ(clip_app_from_path(dir.path(), apps_), std::nullopt);  // not a bundle
  const auto bad_name = dir.path() / "\xFF.app";
  std::filesystem::create_directories(bad_name);
  EXPECT_EQ(clip_app_from_path(bad_name, apps_), std::nullopt);
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard::platform
