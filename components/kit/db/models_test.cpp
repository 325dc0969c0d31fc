#include "components/kit/db/models.h"

#include <gtest/gtest.h>

#include "components/kit/clip_summary/clip_summary.h"

namespace vantorel::kit::db {
namespace {

using clip_summary::ClipDataSummary;
using clip_summary::ClipEntrySummary;
using clip_summary::ClipFileSummary;
using clip_summary::ClipItemSummary;
using clip_summary::ClipSummary;

ClipEntrySummary data_entry(std::string id) {
  return {ClipEntrySummary::Data{ClipDataSummary{std::move(id), clip::ClipDescriptor("t"), 1}}};
}
ClipEntrySummary file_entry(std::string id) {
  return {ClipEntrySummary::File{
      ClipFileSummary{std::move(id), clip::ClipDescriptor("public.data"), 2, "f.txt"}}};
}

TEST(ClipRecordFromSummary, JoinsEntryIdsPerItemAndSkipsEmptyItems) {
  ClipSummary summary;
  summary.id = "c1";
  summary.content.items = {ClipItemSummary{{data_entry("a"), file_entry("b")}}, ClipItemSummary{{}},
                           ClipItemSummary{{data_entry("c")}}};
  summary.content.change_time = 1'700'000'000'123;
  summary.content.change_count = 42;
  summary.content.source_language = "rust";
  const auto record = ClipRecord::from_summary(summary);
  EXPECT_EQ(record, (ClipRecord{.id = "c1",
                                .change_time = 1'700'000'000'123,
                                .change_count = 42,
                                .item_ids = "a,b;c",
                                .source_language = "rust"}));
  summary.content.items.clear();
  summary.content.change_count = UINT64_MAX;
  EXPECT_EQ(ClipRecord::from_summary(summary).item_ids, "");
  EXPECT_EQ(ClipRecord::from_summary(summary).change_count, INT64_MAX);
}

TEST(ClipAppRecord, EachPlatformGoesToItsColumnAsCompactJson) {
  const auto mac = ClipAppRecord::from_app(
      {clip::ClipMacOSApp::create("Safari", "com.apple.Safari"), std::nullopt});
  EXPECT_EQ(mac.id, clip::ClipMacOSApp::create("Safari", "com.apple.Safari").identifier);
  EXPECT_EQ(mac.macos, R"({"name":"Safari","bundle_id":"com.apple.Safari"})");
  EXPECT_FALSE(mac.windows || mac.linux || mac.android || mac.ios);

  const auto win = ClipAppRecord::from_app(
      {clip::ClipWindowsApp::create("Word", "Microsoft", std::nullopt), std::nullopt});
  EXPECT_EQ(win.windows,
            R"({"product_name":"Word","company_name":"Microsoft","file_description":null})");
  EXPECT_EQ(ClipAppRecord::from_app({clip::ClipLinuxApp::create("Kate", "org.kde.kate"), {}}).linux,
            R"({"name":"Kate","app_id":"org.kde.kate"})");
  EXPECT_EQ(
      ClipAppRecord::from_app({clip::ClipAndroidApp::create("Chrome", "com.android.chrome"), {}})
          .android,
      R"({"name":"Chrome","package_name":"com.android.chrome"})");
  EXPECT_EQ(ClipAppRecord::from_app({clip::ClipIOSApp::create("Notes", "com.apple.notes"), {}}).ios,
            R"({"name":"Notes","bundle_id":"com.apple.notes"})");
}

TEST(ClipAppFromRecord, RebuildsTheApplicationAndItsIdentifier) {
  for (const clip::ClipApp& app : std::vector<clip::ClipApp>{
           {clip::ClipMacOSApp::create("Safari", "com.apple.Safari"), std::nullopt},
           {clip::ClipWindowsApp::create("Word", "Microsoft", "Word \"2021\""), std::nullopt},
           {clip::ClipWindowsApp::create("Word", "Microsoft", std::nullopt), std::nullopt},
           {clip::ClipLinuxApp::create("Kate", "org.kde.kate"), std::nullopt},
           {clip::ClipAndroidApp::create("Chrome", "com.android.chrome"), std::nullopt},
           {clip::ClipIOSApp::create("Notes", "com.apple.notes"), std::nullopt},
       }) {
    auto back = clip_app_from_record(ClipAppRecord::from_app(app));
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, app);
  }
}

TEST(ClipAppFromRecord, TableOfRowsAndOutcomes) {
  struct Case {
    ClipAppRecord record;
    std::string expected;  // the rebuilt app's identifier, or the error text
  };
  const auto mac_id = clip::ClipMacOSApp::create("n", "b").identifier;
  const std::vector<Case> cases = {
      {{.id = "r", .macos = R"({"name":"n","bundle_id":"b"})", .windows = R"({"x":1})"}, mac_id},
      {{.id = "r", .macos = R"({"name":"n","extra":[1,2],"bundle_id":"b"})"}, mac_id},
      {{.id = "r", .macos = R"( [ "n" , "b" ] )"}, mac_id},
      {{.id = "stale-id", .macos = R"({"name":"n","bundle_id":"b"})"}, mac_id},
      {{.id = "row-7"}, "InvalidClipAppRecord: row-7"},
      {{.id = "r", .macos = R"({"name":"n"})"},
       "Json: missing field `bundle_id` at line 1 column 12"},
      {{.id = "r", .macos = R"({"name":"n","name":"m","bundle_id":"b"})"},
       "Json: duplicate field `name` at line 1 column 18"},
      {{.id = "r", .macos = R"(["n"])"},
       "Json: invalid length 1, expected struct ClipMacOSAppRecord with 2 elements at line 1 "
       "column 5"},
      {{.id = "r", .windows = R"(["p","c"])"},
       "Json: invalid length 2, expected struct ClipWindowsAppRecord with 3 elements at line 1 "
       "column 9"},
      {{.id = "r", .ios = "not json"}, "Json: expected ident at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto app = clip_app_from_record(c.record);
    const std::string got = app ? app->identifier() : app.error().to_string();
    EXPECT_EQ(got, c.expected) << c.record.macos.value_or("") << c.record.windows.value_or("");
  }
}

TEST(ClipAppFromRecord, AWindowsObjectWithoutDescriptionDecodesAndWritesNullBack) {
  auto app = clip_app_from_record(
      {.id = "r", .windows = R"({"product_name":"Word","company_name":"Microsoft"})"});
  ASSERT_TRUE(app.has_value());
  const auto& win = std::get<clip::ClipWindowsApp>(app->info);
  EXPECT_EQ(win.file_description, std::nullopt);
  EXPECT_EQ(ClipAppRecord::from_app(*app).windows,
            R"({"product_name":"Word","company_name":"Microsoft","file_description":null})");
}

TEST(ClipSiteRecord, TheIdIsTheBlake3OfTheUrlAsGiven) {
  // BLAKE3 test vector for "abc".
  EXPECT_EQ(site_id("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  const auto lower = ClipSiteRecord::from_site({"https://example.com/a"});
  const auto upper = ClipSiteRecord::from_site({"https://EXAMPLE.com/a"});
  EXPECT_NE(lower.id, upper.id);
  EXPECT_EQ(lower.url, "https://example.com/a");
  EXPECT_EQ(lower.id.size(), 64u);
}

TEST(ClipSenderRecord, SmsAndEmailSendersKeepWhatWasGiven) {
  const auto sms = ClipSenderRecord::from_sender({clip::ClipSmsSender{"  +1 555 ABC "}});
  EXPECT_EQ(sms.id, clip::ClipSender{clip::ClipSmsSender{"+1 555 abc"}}.identifier());
  EXPECT_EQ(sms.type, 1);
  EXPECT_EQ(sms.phone, "  +1 555 ABC ");
  EXPECT_EQ(sms.email, std::nullopt);
  const auto mail = ClipSenderRecord::from_sender({clip::ClipEmailSender{"Ann@Example.com"}});
  EXPECT_EQ(mail.id, clip::ClipSender{clip::ClipEmailSender{"ann@example.com"}}.identifier());
  EXPECT_EQ(mail.type, 2);
  EXPECT_EQ(mail.email, "Ann@Example.com");
  EXPECT_EQ(mail.phone, std::nullopt);
}

TEST(ClipDeviceRecord, CopiesTheFieldsAndDropsTheAddresses) {
  const clip::ClipDevice device{"d1",    "Mac",    "MacBookPro18,1",
                                "macOS", "laptop", std::vector<std::string>{"10.0.0.2"}};
  EXPECT_EQ(ClipDeviceRecord::from_device(device),
            (ClipDeviceRecord{"d1", "Mac", "MacBookPro18,1", "macOS", "laptop"}));
}

TEST(HistoryIndexTypeAndSyncIntent, TextsAndStoredValues) {
  EXPECT_EQ(history_index_type_text(HistoryIndexType::Clip), "clip");
  EXPECT_EQ(history_index_type_text(HistoryIndexType::Doc), "doc");
  EXPECT_EQ(history_index_type_text(HistoryIndexType::Template), "template");
  EXPECT_EQ(history_index_type_from_text("template"), HistoryIndexType::Template);
  EXPECT_EQ(history_index_type_from_text("Clip"), std::nullopt);
  EXPECT_EQ(history_index_type_from_text(""), std::nullopt);
  EXPECT_EQ(sync_intent_from_stored(1), SyncIntent::Managed);
  EXPECT_EQ(sync_intent_from_stored(0), SyncIntent::LocalOnly);
  EXPECT_EQ(sync_intent_from_stored(5), SyncIntent::LocalOnly);
  EXPECT_EQ(sync_intent_stored(SyncIntent::Managed), 1);
}

TEST(NewHistoryIndexRecord, ConstructorsFillTheirKindAndLeaveTheRestEmpty) {
  const auto clip = NewHistoryIndexRecord::clip_full("c", 1, 2, "image", 3, "a", "s", "d", "x", 40,
                                                     SyncIntent::Managed);
  EXPECT_EQ(clip,
            (NewHistoryIndexRecord{"c", "clip", 1, 2, 3, "a", "s", "d", "x", "image", 40, 1}));
  const auto doc =
      NewHistoryIndexRecord::doc_full("d", 1, 2, std::nullopt, "text", 9, SyncIntent::LocalOnly);
  EXPECT_EQ(doc, (NewHistoryIndexRecord{.id = "d",
                                        .type = "doc",
                                        .created_at = 1,
                                        .updated_at = 2,
                                        .preview_type = "text",
                                        .byte_size = 9}));
  const auto tpl =
      NewHistoryIndexRecord::template_with_byte_size("t", 1, 2, 7, SyncIntent::Managed);
  EXPECT_EQ(tpl, (NewHistoryIndexRecord{.id = "t",
                                        .type = "template",
                                        .created_at = 1,
                                        .updated_at = 2,
                                        .byte_size = 7,
                                        .sync_intent = 1}));
}

}  // namespace
}  // namespace vantorel::kit::db
