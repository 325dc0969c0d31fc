#include "components/text/search_core/index_manager/index.h"

#include <gtest/gtest.h>

#include <fstream>

#include "components/text/search_core/index_manager/helpers.h"
#include "components/text/search_core/index_manager/test_index.h"
#include "tests/support/temp_dir.h"

namespace vantorel::text::search_core::index_manager {
namespace {

using testing::service_schema;

void write(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(Index, ReopensWithTheSchemaAndVersionItWasCreatedUnder) {
  vantorel::testing::TempDir dir;
  const auto schema = service_schema();
  auto [engine, fields] = schema.build_schema();
  ASSERT_TRUE(Index::create_in_dir(dir.path() / "index", engine, schema.version()).has_value());
  EXPECT_TRUE(Index::exists(dir.path() / "index"));

  auto opened = Index::open_in_dir(dir.path() / "index");
  ASSERT_TRUE(opened.has_value()) << opened.error().to_string();
  EXPECT_EQ(opened->version(), schema.version());
  EXPECT_EQ(opened->schema().fields(), engine.fields());
  auto resolved = helpers::resolve_fields_from_schema(opened->schema(), schema);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_EQ(resolved->extras, fields.extras);
  EXPECT_EQ(resolved->is_favorite.id, 19u);
}

TEST(Index, RefusesToCreateOverAnExistingIndex) {
  vantorel::testing::TempDir dir;
  const auto schema = service_schema();
  ASSERT_TRUE(Index::create_in_dir(dir.path(), schema.build_schema().first, "v").has_value());
  const auto again = Index::create_in_dir(dir.path(), schema.build_schema().first, "v");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind(), SearchError::Kind::IndexEngine);
}

TEST(Index, OpeningADirectoryWithoutSchemaFileIsAnEngineError) {
  vantorel::testing::TempDir dir;
  const auto opened = Index::open_in_dir(dir.path());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind(), SearchError::Kind::IndexEngine);
  EXPECT_FALSE(Index::exists(dir.path()));
}

TEST(Index, DamagedSchemaFilesAreRefusedWithoutStopping) {
  const std::string good = schema_file_text(service_schema().build_schema().first, "v2-x");
  ASSERT_TRUE(parse_schema_file(good).has_value());
  const std::string field =
      R"({"name":"%s","type":"text","indexed":true,"analyzer":"raw","positions":false,)"
      R"("fieldnorms":true,"stored":true,"fast":false})";
  const auto with_fields = [&](std::string fields) {
    return R"({"format":1,"version":"v","fields":[)" + fields + "]}";
  };
  const auto named = [&](std::string name) {
    std::string f = field;
    f.replace(f.find("%s"), 2, name);
    return f;
  };
  for (const std::string& text : {
           std::string("not json"),
           std::string("[]"),
           std::string(R"({"format":2,"version":"v","fields":[]})"),
           std::string(R"({"format":1,"fields":[]})"),
           with_fields(named("")),
           with_fields(named("-x")),
           with_fields(named("a") + "," + named("a")),
           with_fields(R"({"name":"a","type":"text"})"),
           with_fields(R"({"name":"a","type":"blob","indexed":true,"analyzer":"raw",)"
                       R"("positions":false,"fieldnorms":true,"stored":true,"fast":false})"),
       }) {
    const auto parsed = parse_schema_file(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().kind(), SearchError::Kind::IndexEngine) << text;
  }
}

TEST(Index, OpeningWithADamagedSchemaFileIsAnEngineError) {
  vantorel::testing::TempDir dir;
  ASSERT_TRUE(
      Index::create_in_dir(dir.path(), service_schema().build_schema().first, "v").has_value());
  write(dir.path() / kSchemaFileName, "{\"format\":1");
  const auto opened = Index::open_in_dir(dir.path());
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind(), SearchError::Kind::IndexEngine);
}

TEST(FieldResolution, NamesTheFirstMissingBuiltInField) {
  // An index whose schema lacks title_romaji, and then also pinyin, which comes first.
  const auto full = service_schema().build_schema().first;
  const auto without = [&](std::vector<std::string_view> missing) {
    schema::EngineSchema s;
    for (const auto& entry : full.fields()) {
      if (std::find(missing.begin(), missing.end(), entry.name) == missing.end())
        s.add_field(entry);
    }
    return s;
  };
  const auto one = helpers::resolve_fields_from_schema(without({"title_romaji"}), service_schema());
  ASSERT_FALSE(one.has_value());
  EXPECT_EQ(one.error().to_string(), "required field not found in schema: title_romaji");
  const auto two =
      helpers::resolve_fields_from_schema(without({"title_romaji", "pinyin"}), service_schema());
  ASSERT_FALSE(two.has_value());
  EXPECT_EQ(two.error().to_string(), "required field not found in schema: pinyin");
}

TEST(FieldResolution, LeavesOutExtrasTheIndexLacks) {
  // An index made before "kind" was declared: the rest resolve, kind is simply absent.
  auto defs = testing::service_defs();
  std::erase_if(defs, [](const auto& d) { return d.first == "kind"; });
  const auto older = schema::ClipboardSchema{}.with_typed_defs(defs).build_schema().first;
  const auto resolved = helpers::resolve_fields_from_schema(older, service_schema());
  ASSERT_TRUE(resolved.has_value());
  EXPECT_FALSE(resolved->extras.contains("kind"));
  EXPECT_TRUE(resolved->extras.contains("pinned_at"));
  EXPECT_EQ(resolved->extras.size(), 7u);
}

TEST(SearchErrorText, EveryKindHasItsFixedText) {
  const struct {
    SearchError error;
    std::string_view text;
    std::string_view debug;
  } cases[] = {
      {SearchError::index_engine("DatabaseLockError: locked"),
       "xapian error: DatabaseLockError: locked", "IndexEngine(\"DatabaseLockError: locked\")"},
      {SearchError::io("No such file"), "io error: No such file", "Io(\"No such file\")"},
      {SearchError::field_not_found("raw"), "required field not found in schema: raw",
       "FieldNotFound(\"raw\")"},
      {SearchError::invalid_query("bad"), "invalid query: bad", "InvalidQuery(\"bad\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

}  // namespace
}  // namespace vantorel::text::search_core::index_manager
