#include "components/kit/clip_summary/clip_summary_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "components/base/crypto/hash_blake3.h"
#include "components/kit/clip_summary/summarize.h"

namespace vantorel::kit::clip_summary {
namespace {

constexpr std::string_view kSource = R"({"app":null,"site":null,"device":null,"sender":null})";
constexpr std::string_view kDescriptor = R"({"type":"public.png"})";

std::string summary_text(std::string_view content) {
  return fmt::format(R"({{"id":"abc","source":{},"content":{}}})", kSource, content);
}

TEST(ClipSummaryJson, WritesCompactlyAndReadsBackTheSameRecordAndBytes) {
  const std::string text = summary_text(fmt::format(
      R"({{"items":[{{"entries":[{{"data":{{"inner":{{"id":"d1","descriptor":{},"size":3}}}}}},)"
      R"({{"file":{{"inner":{{"id":"inode-1-2","descriptor":{},"size":9,"name":null}}}}}}]}}],)"
      R"("change_time":17,"change_count":2,"source_language":"rust"}})",
      kDescriptor, kDescriptor));
  auto summary = summary_from_text(text);
  ASSERT_TRUE(summary) << summary.error().to_string();
  ASSERT_EQ(summary->content.items.size(), 1u);
  ASSERT_EQ(summary->content.items[0].entries.size(), 2u);
  EXPECT_EQ(summary->content.source_language, "rust");
  EXPECT_EQ(to_json(*summary), text);
}

TEST(ClipSummaryJson, ReadingRules) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"no source language", summary_text(R"({"items":[],"change_time":1,"change_count":2})"), ""},
      {"null source language",
       summary_text(R"({"items":[],"change_time":1,"change_count":2,"source_language":null})"), ""},
      {"unknown members",
       R"({"x":1,"id":"abc","source":)" + std::string(kSource) +
           R"(,"content":{"y":[1],"items":[],"change_time":1,"change_count":2}})",
       ""},
      {"positional", R"(["abc",)" + std::string(kSource) + R"(,[[],1,2]])", ""},
      {"kinds in capitals",
       summary_text(fmt::format(
           R"({{"items":[{{"entries":[{{"Data":{{"inner":{{"id":"d","descriptor":{},"size":1}}}}}}]}}],"change_time":1,"change_count":2}})",
           kDescriptor)),
       ""},
      {"positional data summary",
       summary_text(fmt::format(
           R"({{"items":[{{"entries":[{{"data":{{"inner":["d",{},1]}}}}]}}],"change_time":1,"change_count":2}})",
           kDescriptor)),
       ""},
      {"id twice", R"({"id":"a","id":"b"})", "duplicate field `id`"},
      {"no change count", summary_text(R"({"items":[],"change_time":1})"),
       "missing field `change_count`"},
      {"negative size",
       summary_text(fmt::format(
           R"({{"items":[{{"entries":[{{"data":{{"inner":{{"id":"d","descriptor":{},"size":-1}}}}}}]}}],"change_time":1,"change_count":2}})",
           kDescriptor)),
       "invalid value: integer `-1`"},
      {"both kinds",
       summary_text(fmt::format(
           R"({{"items":[{{"entries":[{{"data":{{"inner":{{"id":"d","descriptor":{},"size":1}}}},"file":1}}]}}],"change_time":1,"change_count":2}})",
           kDescriptor)),
       "expected"},
      {"bare kind",
       summary_text(R"({"items":[{"entries":["file"]}],"change_time":1,"change_count":2})"),
       "struct variant"},
      {"trailing characters",
       summary_text(R"({"items":[],"change_time":1,"change_count":2})") + "x",
       "trailing characters"},
  };
  for (const Case& c : cases) {
    auto summary = summary_from_text(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(summary) << c.name << ": " << summary.error().to_string();
    } else {
      ASSERT_FALSE(summary) << c.name;
      EXPECT_NE(summary.error().to_string().find(c.error), std::string::npos)
          << c.name << ": " << summary.error().to_string();
    }
  }
}

TEST(ClipSummaryJson, ParsedValuesTakeKindPayloadsOnlyAsObjects) {
  const std::string positional = summary_text(fmt::format(
      R"({{"items":[{{"entries":[{{"data":[{{"id":"d","descriptor":{},"size":1}}]}}]}}],"change_time":1,"change_count":2}})",
      kDescriptor));
  EXPECT_TRUE(summary_from_text(positional));
  const auto document = nlohmann::json::parse(positional);
  EXPECT_FALSE(base::json::from_document(document, [](auto& d) { return json::read_summary(d); }));
}

TEST(Summarize, ItemsKeepEntryOrderAndFilesComeFromTheirReference) {
  clip::ClipItem item;
  item.entries.push_back({clip::ClipData{clip::ClipDescriptor("public.utf8-plain-text"),
                                         clip::ClipDataStorage::from_bytes(clip::ClipBytes())}});
  clip::ClipFileAsset asset;
  asset.reference.id.query = "inode-1-2";
  asset.reference.path = clip::OsPath::unix_path("/");
  asset.reference.size = 42;
  item.entries.push_back({clip::ClipFile{clip::ClipDescriptor("public.folder"), asset}});
  const ClipItemSummary summary = to_summary(item);
  ASSERT_EQ(summary.entries.size(), 2u);
  const auto& data = std::get<ClipEntrySummary::Data>(summary.entries[0].value).inner;
  EXPECT_EQ(data.size, 0u);
  EXPECT_EQ(data.id, base::blake3_hex({}));
  const auto& file = std::get<ClipEntrySummary::File>(summary.entries[1].value).inner;
  EXPECT_EQ(file.id, "inode-1-2");
  EXPECT_EQ(file.size, 42u);
  EXPECT_FALSE(file.name);
  EXPECT_NE(to_json(summary).find(R"("name":null)"), std::string::npos);
}

}  // namespace
}  // namespace vantorel::kit::clip_summary
