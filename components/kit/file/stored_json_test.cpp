#include "components/kit/file/stored_json.h"

#include <gtest/gtest.h>

namespace vantorel::kit::file::stored_json {
namespace {

TEST(StoredJsonLayout, PrettyIndentsTwoBlanksPerLevelAndKeepsEmptyContainersOnTheirLine) {
  const bj::Value value = bj::Value::object({
      {"a", bj::Value::unsigned_integer(1)},
      {"empty_list", bj::Value::array({})},
      {"empty_map", bj::Value::object({})},
      {"list", bj::Value::array({bj::Value::string("x"), bj::Value::object({{"n", {}}})})},
      {"neg", bj::Value::signed_integer(-5)},
      {"text", bj::Value::string("é \"q\"\n")},
  });
  EXPECT_EQ(pretty(value),
            "{\n"
            "  \"a\": 1,\n"
            "  \"empty_list\": [],\n"
            "  \"empty_map\": {},\n"
            "  \"list\": [\n"
            "    \"x\",\n"
            "    {\n"
            "      \"n\": null\n"
            "    }\n"
            "  ],\n"
            "  \"neg\": -5,\n"
            "  \"text\": \"é \\\"q\\\"\\n\"\n"
            "}");
  EXPECT_EQ(compact(value),
            R"({"a":1,"empty_list":[],"empty_map":{},"list":["x",{"n":null}],"neg":-5,)"
            R"("text":"é \"q\"\n"})");
  EXPECT_EQ(pretty(bj::Value::object({})), "{}");
}

struct Tagged {
  std::size_t index = 0;
  std::string field;
};

bj::Result<Tagged> read_tagged_text(std::string_view text) {
  static constexpr std::string_view kTags[] = {"first", "second"};
  static const auto visitor =
      bj::struct_variant<Tagged>("T::Variant", bj::field("field", &Tagged::field, bj::read_string));
  return bj::from_text(text, [](auto& d) {
    return read_tagged(d, "T", kTags,
                       [](std::size_t index, bj::BufferedReader& r) -> bj::Result<Tagged> {
                         auto body = r.read_struct(visitor);
                         if (body) body->index = index;
                         return body;
                       });
  });
}

TEST(StoredJsonTaggedUnion, TheTypeMemberMayStandAnywhere) {
  for (std::string_view text :
       {R"({"type":"second","field":"f"})", R"({"field":"f","type":"second","extra":[1]})",
        R"(["second","f"])"}) {
    auto read = read_tagged_text(text);
    ASSERT_TRUE(read) << text << ": " << read.error().to_string();
    EXPECT_EQ(read->index, 1u);
    EXPECT_EQ(read->field, "f");
  }
}

TEST(StoredJsonTaggedUnion, RefusesAMissingRepeatedOrUnknownTag) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  for (const Case& c : {
           Case{R"({"field":"f"})", "missing field `type`"},
           Case{R"({"type":"first","type":"first","field":"f"})", "duplicate field `type`"},
           Case{R"({"type":"First","field":"f"})",
                "unknown variant `First`, expected `first` or `second`"},
           Case{R"({"type":"first"})", "missing field `field`"},
           Case{R"({"type":"first","field":"a","field":"b"})", "duplicate field `field`"},
           Case{R"("first")", "invalid type: string \"first\", expected internally tagged enum T"},
       }) {
    auto read = read_tagged_text(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message(), c.message) << c.text;
  }
}

TEST(StoredJsonReaders, SignedIntegersAndMaps) {
  auto i64 = [](std::string_view text) { return bj::from_text(text, read_i64); };
  EXPECT_EQ(*i64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*i64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(i64("9223372036854775808").error().message(),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(i64("1.5").error().message(), "invalid type: floating point `1.5`, expected i64");

  auto counters = bj::from_text(R"({"b":2,"a":1,"b":3})", map_of(bj::read_u64));
  ASSERT_TRUE(counters);
  EXPECT_EQ(*counters, (std::map<std::string, std::uint64_t>{{"a", 1}, {"b", 3}}));
  EXPECT_EQ(bj::from_text("[]", map_of(bj::read_u64)).error().message(),
            "invalid type: sequence, expected a map");
}

}  // namespace
}  // namespace vantorel::kit::file::stored_json
