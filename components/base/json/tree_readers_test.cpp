#include "components/base/json/tree_readers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "components/base/json/deserialize.h"

namespace vantorel::base::json {
namespace {

struct Point {
  std::uint64_t x = 0;
  std::optional<std::string> label;
};

const auto& point_visitor() {
  static const auto visitor =
      record<Point>("Point", field("x", &Point::x, read_u64),
                    field("label", &Point::label, optional(read_string), Presence::kOptional));
  return visitor;
}

constexpr auto read_point = [](auto& d) { return d.read_struct(point_visitor()); };

std::string describe(const Result<Point>& p) {
  if (!p) return p.error().to_string();
  return std::to_string(p->x) + "/" + p->label.value_or("-");
}

std::string text(std::string_view t) { return describe(from_text(t, read_point)); }
std::string document(std::string_view t) {
  return describe(from_document(nlohmann::json::parse(t), read_point));
}
std::string buffered(std::string_view t) {
  auto v = from_text(t, [](TextReader& r) { return r.read_buffered(); });
  if (!v) return v.error().to_string();
  return describe(from_buffered(*v, read_point));
}

struct RecordCase {
  std::string input;
  std::string text;
  std::string document;
  std::string buffered;
};

TEST(RecordReaders, AgreeExceptWhereTheirInputsDiffer) {
  const RecordCase cases[] = {
      {R"({"x":1,"label":"a"})", "1/a", "1/a", "1/a"},
      {R"({"label":null,"x":2,"other":[1,{"z":null}]})", "2/-", "2/-", "2/-"},
      {R"([3,"b"])", "3/b", "3/b", "3/b"},
      {R"([3,null])", "3/-", "3/-", "3/-"},
      {"{}", "missing field `x` at line 1 column 2", "missing field `x`", "missing field `x`"},
      {R"({"label":"a"})", "missing field `x` at line 1 column 13", "missing field `x`",
       "missing field `x`"},
      {R"({"x":1,"x":2})", "duplicate field `x` at line 1 column 10", "2/-", "duplicate field `x`"},
      {"[]", "invalid length 0, expected struct Point with 2 elements at line 1 column 2",
       "invalid length 0, expected struct Point with 2 elements",
       "invalid length 0, expected struct Point with 2 elements"},
      {"[1]", "invalid length 1, expected struct Point with 2 elements at line 1 column 3",
       "invalid length 1, expected struct Point with 2 elements",
       "invalid length 1, expected struct Point with 2 elements"},
      {R"([1,null,3])", "trailing characters at line 1 column 9",
       "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence"},
      {R"([1,null,])", "trailing comma at line 1 column 9", "", ""},
      {"5", "invalid type: integer `5`, expected struct Point at line 1 column 1",
       "invalid type: integer `5`, expected struct Point",
       "invalid type: integer `5`, expected struct Point"},
      {"null", "invalid type: null, expected struct Point at line 1 column 4",
       "invalid type: null, expected struct Point", "invalid type: null, expected struct Point"},
      {R"({"x":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 7",
       "invalid value: integer `-1`, expected u64", "invalid value: integer `-1`, expected u64"},
      {R"({"x":1,"label":7})", "invalid type: integer `7`, expected a string at line 1 column 16",
       "invalid type: integer `7`, expected a string",
       "invalid type: integer `7`, expected a string"},
      {"{\"x\":1,\"label\":\"a\" \"b\"}", "expected `,` or `}` at line 1 column 20", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.input), c.text) << c.input;
    if (!c.document.empty()) {
      EXPECT_EQ(document(c.input), c.document) << c.input;
      EXPECT_EQ(buffered(c.input), c.buffered) << c.input;
    }
  }
}

enum class Shape { kDot, kLine };

constexpr std::string_view kShapeTags[] = {"dot", "Dot", "line"};

constexpr auto read_shape = [](auto& d) {
  return d.read_enum([](auto& access) -> Result<std::pair<Shape, std::uint64_t>> {
    auto tag = access.variant(kShapeTags);
    if (!tag) return std::unexpected(std::move(tag.error()));
    if (*tag < 2) {
      if (auto u = access.unit(); !u) return std::unexpected(std::move(u.error()));
      return std::pair{Shape::kDot, std::uint64_t{0}};
    }
    auto len = access.newtype(read_u64);
    if (!len) return std::unexpected(std::move(len.error()));
    return std::pair{Shape::kLine, *len};
  });
};

std::string shape_text(std::string_view t) {
  auto v = from_text(t, read_shape);
  return v ? std::to_string(static_cast<int>(v->first)) + ":" + std::to_string(v->second)
           : v.error().to_string();
}

std::string shape_document(std::string_view t) {
  auto v = from_document(nlohmann::json::parse(t), read_shape);
  return v ? std::to_string(static_cast<int>(v->first)) + ":" + std::to_string(v->second)
           : v.error().to_string();
}

TEST(EnumReaders, ReadTagsAndBodies) {
  EXPECT_EQ(shape_text(R"("dot")"), "0:0");
  EXPECT_EQ(shape_text(R"({"Dot":null})"), "0:0");
  EXPECT_EQ(shape_text(R"({"line":5})"), "1:5");
  EXPECT_EQ(shape_text(R"("line")"), "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(shape_text(R"({"circle":1})"),
            "unknown variant `circle`, expected one of `dot`, `Dot`, `line` at line 1 column 9");
  EXPECT_EQ(shape_text(R"({"line":5,"dot":null})"), "expected value at line 1 column 9");
  EXPECT_EQ(shape_text("{}"), "expected value at line 1 column 2");
  EXPECT_EQ(shape_text("5"), "expected value at line 1 column 1");
  EXPECT_EQ(shape_text(R"({"dot":1})"),
            "invalid type: integer `1`, expected unit at line 1 column 8");

  EXPECT_EQ(shape_document(R"({"line":5})"), "1:5");
  EXPECT_EQ(shape_document(R"({"line":5,"dot":null})"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(shape_document("{}"), "invalid value: map, expected map with a single key");
  EXPECT_EQ(shape_document("5"), "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(shape_document(R"("circle")"),
            "unknown variant `circle`, expected one of `dot`, `Dot`, `line`");
}

TEST(UntaggedReaders, ReportOnlyTheUnionNameWhenNoFormMatches) {
  auto as_number = [](auto& d) -> Result<std::string> {
    auto v = d.read_unsigned(100, "u8");
    if (!v) return std::unexpected(std::move(v.error()));
    return std::to_string(*v);
  };
  auto as_text = [](auto& d) { return d.read_string("a string"); };
  auto read = [&](auto& d) { return read_untagged(d, "NumberOrText", as_number, as_text); };
  EXPECT_EQ(*from_text("7", read), "7");
  EXPECT_EQ(*from_text("\"x\"", read), "x");
  auto bad = from_text("[1]", read);
  ASSERT_FALSE(bad);
  // The union's error surfaces outside every positioned read of the top-level value.
  EXPECT_EQ(bad.error().to_string(),
            "data did not match any variant of untagged enum NumberOrText");
  auto in_list = from_text("[1,\n[2]]", vec(read));
  ASSERT_FALSE(in_list);
  EXPECT_EQ(in_list.error().to_string(),
            "data did not match any variant of untagged enum NumberOrText at line 2 column 4");
  auto syntax = from_text("[1,[2}]", vec(read));
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error().to_string(), "expected `,` or `]` at line 1 column 6");
}

TEST(DocumentValue, ConvertsWithSortedMembersAndRefusesDeepNesting) {
  auto v = Value::from_document(nlohmann::json::parse(R"({"b":[1,-1,2.5],"a":"x"})"));
  ASSERT_TRUE(v);
  ASSERT_EQ(v->as_object().size(), 2u);
  EXPECT_EQ(v->as_object()[0].key, "a");
  EXPECT_EQ(v->as_object()[1].value.as_array()[1].as_signed(), -1);
  nlohmann::json deep = nlohmann::json::array();
  for (int i = 0; i < 200; ++i) deep = nlohmann::json::array({deep});
  EXPECT_FALSE(Value::from_document(deep));
}

}  // namespace
}  // namespace vantorel::base::json
