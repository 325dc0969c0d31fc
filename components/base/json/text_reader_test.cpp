#include "components/base/json/text_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "components/base/json/deserialize.h"

namespace vantorel::base::json {
namespace {

struct SyntaxCase {
  std::string text;
  std::string error;
};

std::string first_error(std::string_view text) {
  auto v = from_text(text, [](TextReader& r) { return r.read_buffered(); });
  return v ? std::string("ok") : v.error().to_string();
}

std::string skip_error(std::string_view text) {
  auto v = from_text(text, [](TextReader& r) -> Result<int> {
    if (auto s = r.skip(); !s) return std::unexpected(s.error());
    return 0;
  });
  return v ? std::string("ok") : v.error().to_string();
}

TEST(TextReader, SyntaxErrorsCarryTheirPosition) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e999", "number out of range at line 1 column 5"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
       "column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_error(c.text), c.error) << c.text;
}

TEST(TextReader, SkippingChecksSyntaxWithItsOwnMessages) {
  const SyntaxCase cases[] = {
      {"[1,2,{\"a\":[true,null]}]", "ok"},
      {"[1,]", "expected value at line 1 column 4"},
      {"{\"a\":1,}", "key must be a string at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"-", "invalid number at line 1 column 1"},
      {"1e999", "ok"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 2"},
      {"\"\\udc00\"", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(skip_error(c.text), c.error) << c.text;
}

TEST(TextReader, RejectsNestingDeeperThan127) {
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_EQ(first_error(ok), "ok");
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(first_error(deep), "recursion limit exceeded at line 1 column 128");
  const std::string objects = [] {
    std::string s;
    for (int i = 0; i < 128; ++i) s += "{\"a\":";
    s += "1";
    for (int i = 0; i < 128; ++i) s += "}";
    return s;
  }();
  EXPECT_EQ(first_error(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(TextReader, SkipsDeepValuesWithoutRecursion) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(skip_error(deep), "ok");
}

TEST(TextReader, BuffersValuesInInputOrderWithRepeats) {
  auto v = from_text(R"({"b":1,"a":[-2,1.5,"x\u00e9",null,true],"b":false})",
                     [](TextReader& r) { return r.read_buffered(); });
  ASSERT_TRUE(v) << v.error().to_string();
  const auto& members = v->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[2].key, "b");
  const auto& items = members[1].value.as_array();
  EXPECT_EQ(items[0].as_signed(), -2);
  EXPECT_EQ(items[1].as_float(), 1.5);
  EXPECT_EQ(items[2].as_string(), "x\xc3\xa9");
  EXPECT_TRUE(items[3].is_null());
  EXPECT_TRUE(items[4].as_bool());
}

TEST(TextReader, DecodesEscapes) {
  auto v = from_text(R"("\"\\\/\b\f\n\r\t\u0041\ud83d\ude00")",
                     [](TextReader& r) { return r.read_string(); });
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, "\"\\/\b\f\n\r\tA\xF0\x9F\x98\x80");
}

struct NumberCase {
  std::string text;
  std::string result;
};

TEST(TextReader, ReadsUnsignedIntegersOfEachWidth) {
  auto u64 = [](std::string_view t) {
    auto v = from_text(t, read_u64);
    return v ? std::to_string(*v) : v.error().to_string();
  };
  const NumberCase cases[] = {
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-1", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
      {"-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2"},
      {"1.5", "invalid type: floating point `1.5`, expected u64 at line 1 column 3"},
      {"1e3", "invalid type: floating point `1000.0`, expected u64 at line 1 column 3"},
      {"18446744073709551616",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20"},
      {"\"5\"", "invalid type: string \"5\", expected u64 at line 1 column 3"},
      {"null", "invalid type: null, expected u64 at line 1 column 4"},
      {"true", "invalid type: boolean `true`, expected u64 at line 1 column 4"},
      {"[]", "invalid type: sequence, expected u64 at line 1 column 0"},
      {" {}", "invalid type: map, expected u64 at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(u64(c.text), c.result) << c.text;

  auto u32 = from_text("4294967296", read_u32);
  ASSERT_FALSE(u32);
  EXPECT_EQ(u32.error().to_string(),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  auto u8 = from_text("256", read_u8);
  ASSERT_FALSE(u8);
  EXPECT_EQ(u8.error().to_string(), "invalid value: integer `256`, expected u8 at line 1 column 3");
}

TEST(FormatFloat, LaysOutShortestDigits) {
  const std::pair<double, std::string> cases[] = {
      {1.5, "1.5"},         {1.0, "1.0"},
      {-0.0, "-0.0"},       {1e20, "1e20"},
      {1e16, "1e16"},       {1e15, "1000000000000000.0"},
      {0.0001, "0.0001"},   {1e-7, "1e-7"},
      {123.456, "123.456"}, {1.2345678901234568e20, "1.2345678901234568e20"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(format_float(v), text);
}

}  // namespace
}  // namespace vantorel::base::json
