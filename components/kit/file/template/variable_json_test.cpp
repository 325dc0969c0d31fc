#include "components/kit/file/template/variable_json.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantorel::kit::file::template_ {
namespace {

namespace bj = base::json;

bj::Result<VariableSource> source(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return json::read_variable_source(d); });
}
bj::Result<ValidationRule> rule(std::string_view text) {
  return bj::from_text(text, [](auto& d) { return json::read_validation_rule(d); });
}
std::string compact(const bj::Value& v) { return stored_json::compact(v); }

TEST(TemplateVariableJson, MissingDefaultedFieldsReadAsTheirDefaultsAndAreWrittenBack) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  for (const Case& c : {
           Case{R"({"type":"user_input"})",
                R"({"type":"user_input","default_value":null,"required":false,"validation":null})"},
           Case{R"({"type":"builtin","function":"now"})",
                R"({"type":"builtin","function":"now","args":[]})"},
           Case{R"({"type":"plugin","plugin_id":"p","method":"m"})",
                R"({"type":"plugin","plugin_id":"p","method":"m","args":[]})"},
           Case{R"({"field":"text","type":"clip_data"})", R"({"type":"clip_data","field":"text"})"},
           Case{R"(["builtin","date",["iso"]])",
                R"({"type":"builtin","function":"date","args":["iso"]})"},
       }) {
    auto read = source(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
    EXPECT_EQ(compact(to_json_value(*read)), c.written) << c.text;
  }
}

TEST(TemplateVariableJson, RulesReadAndWriteEveryField) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  for (const Case& c : {
           Case{R"({"type":"range"})", R"({"type":"range","min":null,"max":null,"message":null})"},
           Case{R"({"type":"range","min":-3,"max":7,"message":"m"})",
                R"({"type":"range","min":-3,"max":7,"message":"m"})"},
           Case{R"({"type":"regex","pattern":"^a"})",
                R"({"type":"regex","pattern":"^a","message":null})"},
           Case{R"({"length":4,"type":"min_length"})",
                R"({"type":"min_length","length":4,"message":null})"},
           Case{R"({"type":"max_length","length":9,"message":"short"})",
                R"({"type":"max_length","length":9,"message":"short"})"},
           Case{R"({"type":"one_of","values":["a","b"]})",
                R"({"type":"one_of","values":["a","b"],"message":null})"},
       }) {
    auto read = rule(c.text);
    ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
    EXPECT_EQ(compact(to_json_value(*read)), c.written) << c.text;
  }
}

TEST(TemplateVariableJson, RefusesWhatTheFormDoesNotAllow) {
  struct Case {
    bool is_rule;
    std::string_view text;
    std::string message;
  };
  constexpr std::string_view kRules =
      "expected one of `regex`, `min_length`, `max_length`, `range`, `one_of`";
  for (const Case& c : {
           Case{false, R"({"type":"user_input","validation":{"length":3}})",
                "missing field `type`"},
           Case{true, R"({"type":"Regex","pattern":"x"})",
                fmt::format("unknown variant `Regex`, {}", kRules)},
           Case{true, R"({"type":"minLength","length":1})",
                fmt::format("unknown variant `minLength`, {}", kRules)},
           Case{true, R"({"type":"min_length","length":-1})",
                "invalid value: integer `-1`, expected u64"},
           Case{true, R"({"type":"range","min":1.5})",
                "invalid type: floating point `1.5`, expected i64"},
           Case{false, R"({"type":"builtin","function":"f","args":null})",
                "invalid type: null, expected a sequence"},
           Case{false, R"({"type":"user_input","required":null})",
                "invalid type: null, expected a boolean"},
           Case{false, R"({"type":"clip_data"})", "missing field `field`"},
           Case{false, R"({"type":"plugin","plugin_id":"p","method":"m","method":"n"})",
                "duplicate field `method`"},
           Case{false, R"({"type":"x"})",
                "unknown variant `x`, expected one of `user_input`, `builtin`, `clip_data`, "
                "`plugin`"},
       }) {
    const bj::Error error = c.is_rule ? rule(c.text).error() : source(c.text).error();
    EXPECT_EQ(error.message(), c.message) << c.text;
  }
}

TEST(TemplateVariableJson, AVariableKeepsItsSourceAndRuleThroughARoundTrip) {
  const TemplateVariable variable{
      .name = "name",
      .description = "who",
      .source = VariableSource::UserInput{
          .default_value = "x",
          .required = true,
          .validation = ValidationRule{ValidationRule::Range{.min = -1, .max = std::nullopt}}}};
  const std::string text = stored_json::pretty(to_json_value(variable));
  auto read = bj::from_text(text, [](auto& d) { return json::read_template_variable(d); });
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, variable);
  EXPECT_EQ(compact(to_json_value(variable)),
            R"({"name":"name","description":"who","source":{"type":"user_input",)"
            R"("default_value":"x","required":true,"validation":{"type":"range","min":-1,)"
            R"("max":null,"message":null}}})");
  EXPECT_EQ(
      bj::from_text(R"({"name":"n"})", [](auto& d) { return json::read_template_variable(d); })
          .error()
          .message(),
      "missing field `source`");
}

}  // namespace
}  // namespace vantorel::kit::file::template_
