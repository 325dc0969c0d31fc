#include "components/kit/file/template/template.h"

#include <gtest/gtest.h>

#include "components/kit/file/stored_json.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/file/template/template_json.h"

namespace vantorel::kit::file::template_ {
namespace {

TEST(TemplateRow, TagsAreCompactJsonAndEmptyValuesAreNull) {
  Template t;
  t.id = "t1";
  t.revision = 3;
  EXPECT_EQ(*t.to_db_record(), (db::TemplateRecord{.id = "t1", .revision = 3}));
  t.name = "Greeting";
  t.category = "mail";
  t.tags = {"a", "b"};
  t.local_device_id = "D";
  const auto row = t.to_db_record();
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->tags, R"(["a","b"])");
  EXPECT_EQ(row->tags->size(), 9u);
  EXPECT_EQ(row->name, "Greeting");
  EXPECT_EQ(row->description, std::nullopt);
  EXPECT_EQ(row->device_id, "D");
  t.revision = UINT64_MAX;
  EXPECT_EQ(t.to_db_record()->revision, INT64_MAX);
}

TEST(TemplateError, OtherNamesTheFailingStep) {
  const auto e = TemplateError::other("Failed to serialize JSON: x");
  EXPECT_EQ(e.to_string(), "Template error: Failed to serialize JSON: x");
  EXPECT_EQ(e.debug_string(), "Other(\"Failed to serialize JSON: x\")");
  EXPECT_FALSE(e.has_source());
}

}  // namespace
}  // namespace vantorel::kit::file::template_

namespace vantorel::kit::file::template_ {
namespace {

TemplateSnapshot snapshot(std::string id, std::string content, std::string device = "") {
  return TemplateSnapshot{
      .id = std::move(id), .content = std::move(content), .device_id = std::move(device)};
}

TEST(TemplateContent, TheFirstSnapshotNamedCurrentHoldsTheText) {
  Template t;
  t.snapshots = {snapshot("a", "one"), snapshot("b", "two"), snapshot("b", "three")};
  t.snapshots[1].variables = {TemplateVariable{.name = "x"}, TemplateVariable{.name = "y"}};
  struct Case {
    std::optional<std::string> current;
    std::optional<std::string_view> content;
    std::uint64_t variables;
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt, 0}, Case{"zzz", std::nullopt, 0},
                        Case{"b", "two", 2}, Case{"a", "one", 0}}) {
    t.current_snapshot_id = c.current;
    EXPECT_EQ(t.content(), c.content);
    const auto summary = ClipTemplateSummary::from_template(t);
    EXPECT_EQ(summary.variable_count, c.variables);
    EXPECT_EQ(summary.content_length, c.content ? c.content->size() : 0);
    EXPECT_EQ(summary.snapshot_count, 3u);
  }
  t.snapshots[0].content = "é";
  t.current_snapshot_id = "a";
  EXPECT_EQ(ClipTemplateSummary::from_template(t).content_length, 2u);
}

TEST(TemplateDevice, FillsOnlySnapshotsWithoutADevice) {
  Template t;
  t.snapshots = {snapshot("1", ""), snapshot("2", "", "A"), snapshot("3", "")};
  t.revision = 4;
  t.set_local_device_id("D");
  EXPECT_EQ(t.snapshots[0].device_id, "D");
  EXPECT_EQ(t.snapshots[1].device_id, "A");
  EXPECT_EQ(t.snapshots[2].device_id, "D");
  EXPECT_EQ(t.local_device_id, "D");
  EXPECT_EQ(t.revision, 4u);
}

TEST(TemplateJson, ATemplateReadsBackEqualAfterWriting) {
  Template t;
  t.id = "t";
  t.name = "Greeting";
  t.tags = {"a"};
  t.snapshots = {snapshot("s", "Hello {name}", "D")};
  t.snapshots[0].source = SnapshotSource::Merge;
  t.snapshots[0].parent_id = "p";
  t.snapshots[0].variables = {TemplateVariable{
      .name = "name", .source = VariableSource::Builtin{.function = "user", .args = {"x"}}}};
  t.current_snapshot_id = "s";
  t.version_vector = {{"D", 3}, {"E", 1}};
  t.local_device_id = "D";
  t.revision = 4;
  auto read = template_from_text(stored_json::pretty(to_json_value(t)));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, t);

  const auto summary = ClipTemplateSummary::from_template(t);
  auto summary_read = template_summary_from_text(stored_json::pretty(to_json_value(summary)));
  ASSERT_TRUE(summary_read) << summary_read.error().to_string();
  EXPECT_EQ(*summary_read, summary);
  EXPECT_EQ(stored_json::compact(to_json_value(summary)),
            R"({"id":"t","name":"Greeting","description":null,"category":null,"tags":["a"],)"
            R"("variable_count":1,"content_length":12,"snapshot_count":1,)"
            R"("current_snapshot_id":"s","created_at":0,"updated_at":0,"revision":4})");
}

TEST(TemplateJson, MissingFieldsTakeTheirDefaultsOrFail) {
  struct Case {
    std::string_view text;
    std::string_view error;  // empty: reads
  };
  for (const Case& c : {
           Case{R"({"id":"t","created_at":1,"updated_at":2,"revision":3})", ""},
           Case{R"({"id":"t","created_at":1,"updated_at":2,"revision":3,"snapshots":[)"
                R"({"id":"s","content":"c","created_at":1,"source":"sync"}]})",
                ""},
           Case{R"({"id":"t","created_at":1,"updated_at":2})", "missing field `revision`"},
           Case{R"({"id":"t","created_at":1,"updated_at":2,"revision":3,"tags":null})",
                "invalid type: null, expected a sequence"},
           Case{R"({"id":"t","created_at":1,"updated_at":2,"revision":3,"snapshots":[)"
                R"({"id":"s","content":"c","created_at":1}]})",
                "missing field `source`"},
       }) {
    auto read = template_from_text(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.text << ": " << read.error().to_string();
      EXPECT_TRUE(read->version_vector.empty());
      EXPECT_EQ(read->local_device_id, "");
      EXPECT_TRUE(read->tags.empty());
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().message(), c.error) << c.text;
    }
  }
  EXPECT_EQ(template_summary_from_text(
                R"({"id":"t","variable_count":0,"content_length":0,"snapshot_count":0,)"
                R"("created_at":1,"updated_at":2,"revision":3})")
                .error()
                .message(),
            "missing field `tags`");
}

TEST(TemplateErrorTexts, EveryVariantReadsAsItsSentence) {
  using K = TemplateError::Kind;
  struct Case {
    TemplateError error;
    std::string_view text;
    std::string_view debug;
  };
  for (const Case& c : {
           Case{TemplateError::empty_template(), "Template content cannot be empty",
                "EmptyTemplate"},
           Case{TemplateError::content_too_long(12, 10),
                "Template content too long: 12 chars (max 10)",
                "ContentTooLong { length: 12, max: 10 }"},
           Case{TemplateError::with_text(K::DuplicateVariable, "x"), "Duplicate variable name: x",
                "DuplicateVariable(\"x\")"},
           Case{TemplateError::with_text(K::InvalidVariableName, "x"), "Invalid variable name: x",
                "InvalidVariableName(\"x\")"},
           Case{TemplateError::with_text(K::InvalidVariableSource, "x"),
                "Invalid variable source: x", "InvalidVariableSource(\"x\")"},
           Case{TemplateError::with_text(K::InvalidValidationRule, "x"),
                "Invalid validation rule: x", "InvalidValidationRule(\"x\")"},
           Case{TemplateError::with_text(K::MissingRequiredVariable, "x"),
                "Missing required variable: x", "MissingRequiredVariable(\"x\")"},
           Case{TemplateError::with_failure(K::ValidationFailed, "v", "too short"),
                "Variable v validation failed: too short",
                "ValidationFailed { variable: \"v\", message: \"too short\" }"},
           Case{TemplateError::with_text(K::RenderError, "x"), "Render failed: x",
                "RenderError(\"x\")"},
           Case{TemplateError::with_failure(K::ResolveError, "v", "m"),
                "Failed to resolve variable v: m",
                "ResolveError { variable: \"v\", message: \"m\" }"},
           Case{TemplateError::with_failure(K::BuiltinFunctionError, "f", "m"),
                "Builtin function f failed: m",
                "BuiltinFunctionError { function: \"f\", message: \"m\" }"},
           Case{TemplateError::with_failure(K::PluginError, "p", "m"), "Plugin p failed: m",
                "PluginError { plugin_id: \"p\", message: \"m\" }"},
           Case{TemplateError::with_failure(K::ClipDataExtractError, "f", "m"),
                "Failed to extract clipboard field f: m",
                "ClipDataExtractError { field: \"f\", message: \"m\" }"},
           Case{TemplateError(pack::Error::password_not_available()), "Pack: PasswordNotAvailable",
                "Pack(PasswordNotAvailable)"},
       }) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
    EXPECT_EQ(c.error.has_source(), c.error.kind() == K::Pack);
  }
}

}  // namespace
}  // namespace vantorel::kit::file::template_
