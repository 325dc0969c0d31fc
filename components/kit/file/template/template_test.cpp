#include "components/kit/file/template/template.h"

#include <gtest/gtest.h>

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
