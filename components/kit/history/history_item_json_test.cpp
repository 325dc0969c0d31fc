#include "components/kit/history/history_item_json.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "components/base/json/value.h"
#include "components/kit/history/sample_clips.h"

namespace vantorel::kit::history {
namespace {

namespace bj = base::json;

constexpr std::string_view kSummary =
    R"({"id":"c1","source":{"app":null,"site":null,"device":null,"sender":null},"content":{"items":[],"change_time":5,"change_count":1}})";
constexpr std::string_view kDocSummary =
    R"({"id":"d1","title":"T","tags":["a"],"current_snapshot_id":"s1","created_at":1,"updated_at":2,"revision":3,"snapshot_count":1,"latest_snapshot_id":null,"latest_snapshot_created_at":null})";
constexpr std::string_view kPreviews =
    R"([{"color":{"inner":{"color":"red","title_hex":"#000000","content_hex":"#FF0000"}}}])";

bj::Result<ClipHistoryItem> clip_from_buffered(std::string_view text) {
  auto value = bj::Value::from_document(nlohmann::json::parse(text));
  if (!value) return std::unexpected(std::move(value.error()));
  return bj::from_buffered(*value, [](auto& d) { return json::read_clip_item(d); });
}

TEST(HistoryItemJson, ClipAndDocItemsAreWrittenWithFiveKeysInOrder) {
  ClipHistoryItem clip = ClipHistoryItem::from_clip(create_clip_from_text("json"));
  clip.created_at = -1;
  clip.updated_at = 1'700'000'000'000;
  const std::string written = to_json(clip);
  const auto parsed = nlohmann::ordered_json::parse(written);
  std::vector<std::string> keys;
  for (const auto& [key, value] : parsed.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"summary", "previews", "created_at", "updated_at",
                                            "pinned_at"}));
  EXPECT_TRUE(parsed["pinned_at"].is_null());
  EXPECT_EQ(parsed["created_at"], -1);

  auto read = clip_history_item_from_text(written);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, clip);
  clip.pinned_at = 42;
  read = clip_history_item_from_text(to_json(clip));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, clip);

  const std::string doc_text =
      fmt::format(R"({{"summary":{},"previews":{},"created_at":1,"updated_at":2,"pinned_at":3}})",
                  kDocSummary, kPreviews);
  auto doc = doc_history_item_from_text(doc_text);
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(doc->summary.id, "d1");
  EXPECT_EQ(doc->summary.tags, std::vector<std::string>{"a"});
  EXPECT_EQ(doc->previews.size(), 1u);
  EXPECT_EQ(doc->pinned_at, 3);
  EXPECT_EQ(to_json(*doc), doc_text);
}

TEST(HistoryItemJson, ReadersTakeAnyOrderUnknownKeysAndFiveElementArrays) {
  const std::vector<std::string> accepted = {
      fmt::format(R"({{"pinned_at":9,"updated_at":2,"created_at":1,"previews":[],"summary":{}}})",
                  kSummary),
      fmt::format(
          R"({{"extra":{{"deep":[1,2]}},"summary":{},"previews":[],"created_at":1,"updated_at":2,"pinned_at":9}})",
          kSummary),
      fmt::format(R"([{},[],1,2,9])", kSummary),
  };
  for (const std::string& text : accepted) {
    SCOPED_TRACE(text);
    for (auto read : {clip_history_item_from_text, clip_from_buffered}) {
      auto item = read(text);
      ASSERT_TRUE(item) << item.error().to_string();
      EXPECT_EQ(item->summary.id, "c1");
      EXPECT_EQ(item->created_at, 1);
      EXPECT_EQ(item->updated_at, 2);
      EXPECT_EQ(item->pinned_at, 9);
    }
  }
  auto unpinned = clip_history_item_from_text(
      fmt::format(R"({{"summary":{},"previews":[],"created_at":1,"updated_at":2}})", kSummary));
  ASSERT_TRUE(unpinned) << unpinned.error().to_string();
  EXPECT_FALSE(unpinned->pinned_at);
  auto null_pin = clip_history_item_from_text(fmt::format(R"([{},[],1,2,null])", kSummary));
  ASSERT_TRUE(null_pin) << null_pin.error().to_string();
  EXPECT_FALSE(null_pin->pinned_at);
}

TEST(HistoryItemJson, ReadersRefuseMissingRepeatedAndMistypedValues) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {fmt::format(R"({{"summary":{},"created_at":1,"updated_at":2}})", kSummary),
       "missing field `previews`"},
      {R"({"previews":[],"created_at":1,"updated_at":2})", "missing field `summary`"},
      {fmt::format(R"({{"summary":{},"previews":[],"updated_at":2}})", kSummary),
       "missing field `created_at`"},
      {fmt::format(R"({{"summary":{},"previews":[],"created_at":1,"created_at":1,"updated_at":2}})",
                   kSummary),
       "duplicate field `created_at`"},
      {fmt::format(R"([{},[],1,2])", kSummary), "invalid length 4"},
      {fmt::format(R"({{"summary":{},"previews":[],"created_at":"1","updated_at":2}})", kSummary),
       "invalid type"},
      {fmt::format(
           R"({{"summary":{},"previews":[],"created_at":9223372036854775808,"updated_at":2}})",
           kSummary),
       "invalid value"},
      {"[1,2,3,4,5]", "invalid type"},
      {"null", "invalid type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto item = clip_history_item_from_text(c.text);
    ASSERT_FALSE(item);
    EXPECT_NE(item.error().to_string().find(c.error), std::string::npos)
        << item.error().to_string();
  }
  EXPECT_FALSE(clip_history_item_from_text(fmt::format(R"([{},[],1,2,3,4])", kSummary)));
}

}  // namespace
}  // namespace vantorel::kit::history
