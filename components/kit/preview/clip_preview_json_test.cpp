#include "components/kit/preview/clip_preview_json.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "components/base/json/value.h"

namespace vantorel::kit::preview {
namespace {

namespace bj = base::json;

constexpr std::string_view kData =
    R"({"descriptor":{"type":"public.utf8-plain-text"},"storage":{"in_memory":[104,105]}})";
constexpr std::string_view kFile =
    R"({"descriptor":{"type":"public.data"},"asset":{"reference":{"id":{"query":"q"},"path":{"unix":"/a"},"type":"file","size":1},"file":null}})";
constexpr std::string_view kColor =
    R"({"color":"red","title_hex":"#000000","content_hex":"#FF0000"})";

bj::Result<std::vector<ClipPreviewItem>> from_text(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return json::read_previews(d); });
}

bj::Result<std::vector<ClipPreviewItem>> from_buffered(std::string_view text) {
  auto value = bj::Value::from_document(nlohmann::json::parse(text));
  if (!value) return std::unexpected(std::move(value.error()));
  return bj::from_buffered(*value, [](auto& d) { return json::read_previews(d); });
}

bj::Result<std::vector<ClipPreviewItem>> from_document(std::string_view text) {
  return previews_from_document(nlohmann::json::parse(text));
}

std::string to_json(const std::vector<ClipPreviewItem>& previews) {
  std::string out;
  write_json(out, previews);
  return out;
}

// One preview of every kind, in the exact form the writer produces.
std::vector<std::string> every_kind() {
  return {
      fmt::format(
          R"({{"rich_text":{{"inner":{{"data":{},"value":"hi","bytes_read":2,"bytes_total":2}}}}}})",
          kData),
      fmt::format(
          R"({{"plain_text":{{"inner":{{"data":{},"value":"hi 1234 x.io","segments":[{{"type":"captcha","value":"1234","description":"1234"}},{{"type":"url","value":"https://x.io/","description":"https://x.io/"}}],"bytes_read":12,"bytes_total":300,"lines":4,"graphemes":290}}}}}})",
          kData),
      fmt::format(
          R"({{"plain_text":{{"inner":{{"data":{},"value":"","segments":[],"bytes_read":0,"bytes_total":0,"lines":0,"graphemes":0}}}}}})",
          kData),
      fmt::format(
          R"({{"image":{{"inner":{{"data":{},"bytes_total":18446744073709551615,"width":4294967295,"height":1}}}}}})",
          kData),
      fmt::format(R"({{"video":{{"inner":{}}}}})", kData),
      fmt::format(R"({{"files":{{"inner":[{},{}]}}}})", kFile, kFile),
      R"({"files":{"inner":[]}})",
      fmt::format(R"({{"color":{{"inner":{}}}}})", kColor),
      fmt::format(R"({{"url":{{"inner":{{"data":{},"url":"mailto:a@b.c","is_email":true}}}}}})",
                  kData),
      fmt::format(
          R"({{"code":{{"inner":{{"data":{},"value":"fn main","language":"Rust","language_color":{},"bytes_read":7,"bytes_total":7,"lines":1,"graphemes":7}}}}}})",
          kData, kColor),
      fmt::format(
          R"({{"code":{{"inner":{{"data":{},"value":"x","language":"Text","language_color":null,"bytes_read":1,"bytes_total":1,"lines":1,"graphemes":1}}}}}})",
          kData),
  };
}

TEST(ClipPreviewJson, EveryKindReadsAndIsWrittenBackToTheSameText) {
  for (const std::string& element : every_kind()) {
    SCOPED_TRACE(element);
    const std::string text = "[" + element + "]";
    for (auto read : {from_text, from_buffered, from_document}) {
      auto previews = read(text);
      ASSERT_TRUE(previews) << previews.error().to_string();
      ASSERT_EQ(previews->size(), 1u);
      EXPECT_EQ(to_json(*previews), text);
      // Writing and reading again gives an equal list.
      EXPECT_EQ(from_text(to_json(*previews)).value(), *previews);
    }
  }
}

TEST(ClipPreviewJson, EmptyListIsAnEmptyArray) {
  EXPECT_EQ(to_json({}), "[]");
  EXPECT_EQ(from_text("[]").value(), std::vector<ClipPreviewItem>{});
}

TEST(ClipPreviewJson, ReadsTheValuesItWasGiven) {
  const std::string text = "[" + every_kind()[1] + "," + every_kind()[9] + "]";
  auto previews = from_text(text);
  ASSERT_TRUE(previews) << previews.error().to_string();
  ASSERT_EQ(previews->size(), 2u);
  const auto& plain = std::get<ClipPreviewItem::PlainText>((*previews)[0].value).inner;
  EXPECT_EQ(plain.data.descriptor.type, "public.utf8-plain-text");
  EXPECT_EQ(plain.segments,
            (std::vector<TextSegment>{{TextSegmentType::Captcha, "1234", "1234"},
                                      {TextSegmentType::Url, "https://x.io/", "https://x.io/"}}));
  EXPECT_EQ(plain.bytes_total, 300u);
  EXPECT_EQ(plain.graphemes, 290u);
  const auto& code = std::get<ClipPreviewItem::Code>((*previews)[1].value).inner;
  EXPECT_EQ(code.language, "Rust");
  EXPECT_EQ(code.language_color, (ClipColor{"red", "#000000", "#FF0000"}));
}

// Accepted variations, each with the text the list is written back as.
TEST(ClipPreviewJson, AcceptedFormsAreWrittenInTheOneForm) {
  const std::string rich = every_kind()[0];
  struct Case {
    std::string name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"extra key beside inner", fmt::format(R"([{{"video":{{"x":[1,{{}}],"inner":{}}}}}])", kData),
       fmt::format(R"([{{"video":{{"inner":{}}}}}])", kData)},
      {"unknown key in a record and keys in any order",
       fmt::format(
           R"([{{"rich_text":{{"inner":{{"bytes_total":2,"zzz":null,"bytes_read":2,"value":"hi","data":{}}}}}}}])",
           kData),
       "[" + rich + "]"},
      {"code without language_color",
       fmt::format(
           R"([{{"code":{{"inner":{{"data":{},"value":"x","language":"Text","bytes_read":1,"bytes_total":1,"lines":1,"graphemes":1}}}}}}])",
           kData),
       "[" + every_kind()[10] + "]"},
      {"records as arrays of their values",
       fmt::format(
           R"([{{"plain_text":{{"inner":[{},"v",[["url","u","d"]],1,2,3,4]}}}},{{"code":{{"inner":[{},"v","Go",null,1,2,3,4]}}}},{{"image":{{"inner":[{},1,2,3]}}}}])",
           kData, kData, kData),
       fmt::format(
           R"([{{"plain_text":{{"inner":{{"data":{},"value":"v","segments":[{{"type":"url","value":"u","description":"d"}}],"bytes_read":1,"bytes_total":2,"lines":3,"graphemes":4}}}}}},{{"code":{{"inner":{{"data":{},"value":"v","language":"Go","language_color":null,"bytes_read":1,"bytes_total":2,"lines":3,"graphemes":4}}}}}},{{"image":{{"inner":{{"data":{},"bytes_total":1,"width":2,"height":3}}}}}}])",
           kData, kData, kData)},
      {"segment type as an object with a null value",
       fmt::format(
           R"([{{"plain_text":{{"inner":{{"data":{},"value":"","segments":[{{"type":{{"captcha":null}},"value":"1","description":"1"}}],"bytes_read":0,"bytes_total":0,"lines":0,"graphemes":0}}}}}}])",
           kData),
       fmt::format(
           R"([{{"plain_text":{{"inner":{{"data":{},"value":"","segments":[{{"type":"captcha","value":"1","description":"1"}}],"bytes_read":0,"bytes_total":0,"lines":0,"graphemes":0}}}}}}])",
           kData)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto read : {from_text, from_buffered, from_document}) {
      auto previews = read(c.text);
      ASSERT_TRUE(previews) << previews.error().to_string();
      EXPECT_EQ(to_json(*previews), c.written);
    }
  }
}

TEST(ClipPreviewJson, KindPayloadAsOneElementArrayOnlyFromTextAndBufferedValues) {
  const std::string text = fmt::format(R"([{{"video":[{}]}}])", kData);
  const std::string written = fmt::format(R"([{{"video":{{"inner":{}}}}}])", kData);
  for (auto read : {from_text, from_buffered}) {
    auto previews = read(text);
    ASSERT_TRUE(previews) << previews.error().to_string();
    EXPECT_EQ(to_json(*previews), written);
  }
  auto refused = from_document(text);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().to_string().find("expected struct variant"), std::string::npos)
      << refused.error().to_string();
}

TEST(ClipPreviewJson, RefusedInputsNameTheProblem) {
  const std::string data(kData);
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // a part of the reader's message
    // The inputs that must refuse the text (text, buffered, document; a parsed value keeps one
    // of two repeated keys) and those whose message names `error` (JSON text reports shapes it
    // cannot even start reading as syntax errors at their place).
    std::string inputs = "tbd";
    std::string named_by = "tbd";
  };
  const Case cases[] = {
      {"not an array", R"({"video":{}})", "expected a sequence"},
      {"element neither string nor object", "[1]", "expected string or map", "tbd", "bd"},
      {"element with no key", "[{}]", "expected map with a single key", "tbd", "bd"},
      {"two kinds in one element",
       fmt::format(R"([{{"video":{{"inner":{}}},"color":{{"inner":{}}}}}])", kData, kColor),
       "expected map with a single key", "tbd", "bd"},
      {"only a kind name", R"(["video"])", "expected struct variant"},
      {"unknown kind", R"([{"audio":{"inner":1}}])",
       "unknown variant `audio`, expected one of `rich_text`, `plain_text`, `image`, `video`, "
       "`files`, `color`, `url`, `code`"},
      {"payload of the wrong type", R"([{"color":"red"}])", "expected struct variant"},
      {"inner missing", R"([{"color":{"outer":1}}])", "missing field `inner`"},
      {"inner twice", fmt::format(R"([{{"color":{{"inner":{},"inner":{}}}}}])", kColor, kColor),
       "duplicate field `inner`", "t", "t"},
      {"required field missing",
       fmt::format(R"([{{"image":{{"inner":{{"data":{},"bytes_total":1,"width":2}}}}}}])", kData),
       "missing field `height`"},
      {"segments missing",
       fmt::format(
           R"([{{"plain_text":{{"inner":{{"data":{},"value":"","bytes_read":0,"bytes_total":0,"lines":0,"graphemes":0}}}}}}])",
           kData),
       "missing field `segments`"},
      {"key twice in a record",
       fmt::format(
           R"([{{"image":{{"inner":{{"data":{},"bytes_total":1,"bytes_total":1,"width":2,"height":3}}}}}}])",
           kData),
       "duplicate field `bytes_total`", "t", "t"},
      {"width past 32 bits",
       fmt::format(
           R"([{{"image":{{"inner":{{"data":{},"bytes_total":1,"width":4294967296,"height":3}}}}}}])",
           kData),
       "4294967296"},
      {"negative size",
       fmt::format(
           R"([{{"image":{{"inner":{{"data":{},"bytes_total":-1,"width":1,"height":3}}}}}}])",
           kData),
       "-1"},
      {"fractional size",
       fmt::format(
           R"([{{"image":{{"inner":{{"data":{},"bytes_total":1.5,"width":1,"height":3}}}}}}])",
           kData),
       "1.5"},
      {"null string",
       fmt::format(
           R"([{{"rich_text":{{"inner":{{"data":{},"value":null,"bytes_read":0,"bytes_total":0}}}}}}])",
           kData),
       "expected a string"},
      {"record array too short", fmt::format(R"([{{"image":{{"inner":[{},1,2]}}}}])", kData),
       "invalid length 3, expected struct ClipImagePreviewItem with 4 elements"},
      {"record array too long", fmt::format(R"([{{"image":{{"inner":[{},1,2,3,4]}}}}])", kData),
       "invalid length", "tbd", "bd"},
      {"kind array empty", R"([{"image":[]}])",
       "invalid length 0, expected struct variant ClipPreviewItem::Image with 1 element", "tbd",
       "tb"},
      {"unknown segment type",
       fmt::format(
           R"([{{"plain_text":{{"inner":{{"data":{},"value":"","segments":[{{"type":"email","value":"1","description":"1"}}],"bytes_read":0,"bytes_total":0,"lines":0,"graphemes":0}}}}}}])",
           kData),
       "unknown variant `email`, expected `captcha` or `url`"},
      {"one bad element fails the list",
       fmt::format(R"([{{"video":{{"inner":{}}}}},{{"video":{{}}}}])", kData),
       "missing field `inner`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::pair<char, decltype(&from_text)> readers[] = {
        {'t', from_text}, {'b', from_buffered}, {'d', from_document}};
    for (const auto& [input, read] : readers) {
      if (c.inputs.find(input) == std::string::npos) continue;
      auto previews = read(c.text);
      ASSERT_FALSE(previews) << input << " " << c.text;
      if (c.named_by.find(input) == std::string::npos) continue;
      EXPECT_NE(previews.error().to_string().find(c.error), std::string::npos)
          << input << " " << previews.error().to_string();
    }
  }
}

}  // namespace
}  // namespace vantorel::kit::preview
