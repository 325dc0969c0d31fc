#include "components/text/search_core/schema/schema.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <regex>

#include "components/text/effective_tokenizer/test_support.h"
#include "components/text/search_core/index_manager/test_index.h"

namespace vantorel::text::search_core::schema {
namespace {

using effective_tokenizer::drain;
using effective_tokenizer::token;
using field_def::I64;
using field_def::Keyword;

using search_core::testing::service_defs;
using search_core::testing::service_schema;

TEST(SchemaVersion, HashesTheTagSettingsAndSortedDefinitions) {
  EXPECT_EQ(service_schema().version_hash_input(),
            "search-core-extras-v2|builtin-v5-2026-10-21|ngram-cfg|2-2-2000-5000|"
            "folder_id|Keyword|L|_|S|_|I|"
            "kind|Keyword|_|_|S|_|I|"
            "pinned_at|I64|S|F|I|T|"
            "preview_type|Keyword|_|_|S|_|I|"
            "source_app|Keyword|_|_|S|_|I|"
            "source_device|Keyword|_|_|S|_|I|"
            "source_sender|Keyword|_|_|S|_|I|"
            "source_site|Keyword|_|_|S|_|I|");
}

TEST(SchemaVersion, StaysTheSameAcrossRunsForTheServiceSchema) {
  // Every existing index was built under this version; a different value here means the key or
  // the hashed bytes changed and every index would be rebuilt.
  EXPECT_EQ(service_schema().version(), "v2-93ac06bd012aaa05");
}

TEST(SchemaVersion, HasTheFormV2AndSixteenLowerHexDigits) {
  const std::regex form("v2-[0-9a-f]{16}");
  for (const auto& schema : {ClipboardSchema{}, service_schema()})
    EXPECT_TRUE(std::regex_match(schema.version(), form)) << schema.version();
}

TEST(SchemaVersion, IgnoresDeclarationOrderButFieldNumbersFollowIt) {
  auto reversed = service_defs();
  std::reverse(reversed.begin(), reversed.end());
  const auto other = ClipboardSchema{}.with_typed_defs(reversed);
  EXPECT_EQ(other.version(), service_schema().version());

  const auto [first, first_fields] = service_schema().build_schema();
  const auto [second, second_fields] = other.build_schema();
  EXPECT_EQ(first_fields.extras.at("source_app"), Field{20});
  EXPECT_EQ(second_fields.extras.at("source_app"), Field{27});
  EXPECT_EQ(second_fields.extras.at("pinned_at"), Field{20});
}

struct VersionChange {
  std::string name;
  void (*change)(ClipboardSchema&);
};

class SchemaVersionChanges : public ::testing::TestWithParam<VersionChange> {};

TEST_P(SchemaVersionChanges, WithWhatShapesTheIndex) {
  auto changed = service_schema();
  GetParam().change(changed);
  EXPECT_NE(changed.version(), service_schema().version());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SchemaVersionChanges,
    ::testing::Values(
        VersionChange{"FolderIdNotLowerCased",
                      [](ClipboardSchema& s) {
                        std::get<Keyword>(s.extra_defs[6].second).lowercase = false;
                      }},
        VersionChange{"MaxChars", [](ClipboardSchema& s) { s.max_chars = 3000; }},
        VersionChange{"MinGram", [](ClipboardSchema& s) { s.min_gram = 1; }},
        VersionChange{"MaxGram", [](ClipboardSchema& s) { s.max_gram = 3; }},
        VersionChange{"MaxTokens", [](ClipboardSchema& s) { s.max_tokens = 5001; }},
        VersionChange{"FlagT",
                      [](ClipboardSchema& s) { std::get<I64>(s.extra_defs[7].second).flag_t = false; }},
        VersionChange{"ExtraStoredField",
                      [](ClipboardSchema& s) { s.extra_stored_fields.push_back("note"); }},
        VersionChange{"DefinitionRenamed",
                      [](ClipboardSchema& s) { s.extra_defs[5].first = "kinds"; }}),
    [](const auto& info) { return info.param.name; });

TEST(SchemaVersion, SortsLegacyFieldsAfterTheDefinitions) {
  ClipboardSchema schema;
  schema.extra_stored_fields = {"zeta", "alpha"};
  auto with_defs = std::move(schema).with_typed_defs({{"kind", Keyword{}}});
  EXPECT_EQ(with_defs.version_hash_input(),
            "search-core-extras-v2|builtin-v5-2026-10-21|ngram-cfg|2-2-2000-5000|"
            "kind|Keyword|_|_|_|_|_|legacy|alphalegacy|zeta");
}

struct BuiltinField {
  std::string name;
  FieldEntry entry;
};

FieldEntry text(std::string name, std::string_view analyzer, IndexRecord record, bool stored,
                bool fast = false) {
  return {std::move(name), FieldType::Text, true, std::string(analyzer), record, true, stored,
          fast};
}

TEST(BuildSchema, AddsTheTwentyBuiltInFieldsFirstWhateverTheExtras) {
  using enum IndexRecord;
  const std::vector<FieldEntry> builtin = {
      text("doc_id", "raw", Basic, true),
      text("raw", "clipboard_simple", Positions, true),
      text("ngrams", "clipboard_ngram", Positions, false),
      text("unigrams", "clipboard_unigram", Basic, false),
      text("content_keyword", "raw", Basic, true),
      text("pinyin", "clipboard_simple", Positions, true),
      text("romaji", "clipboard_simple", Positions, true),
      text("alias_raw", "clipboard_simple_lower", Positions, true),
      text("alias_ngrams", "clipboard_ngram", Positions, false),
      text("content_type", "raw", Basic, true),
      text("collection", "raw", Basic, true, true),
      text("filename_raw", "clipboard_simple", Positions, true),
      text("filename_ngrams", "clipboard_ngram", Positions, false),
      text("title_raw", "clipboard_simple", Positions, true),
      text("title_ngrams", "clipboard_ngram", Positions, false),
      text("title_unigrams", "clipboard_unigram", Basic, false),
      text("title_pinyin", "clipboard_simple", Positions, true),
      text("title_romaji", "clipboard_simple", Positions, true),
      {"created_at", FieldType::I64, true, "", Basic, false, true, true},
      {"is_favorite", FieldType::Bool, true, "", Basic, false, true, true},
  };
  ClipboardSchema legacy;
  legacy.extra_stored_fields = {"note"};
  for (const auto& schema : {ClipboardSchema{}, service_schema(), legacy}) {
    const auto [engine, fields] = schema.build_schema();
    ASSERT_GE(engine.fields().size(), builtin.size());
    for (std::size_t i = 0; i < builtin.size(); ++i) EXPECT_EQ(engine.fields()[i], builtin[i]);
    const std::vector<Field> handles = {
        fields.doc_id,         fields.raw,          fields.ngrams,          fields.unigrams,
        fields.content_keyword, fields.pinyin,      fields.romaji,          fields.alias_raw,
        fields.alias_ngrams,   fields.content_type, fields.collection,      fields.filename_raw,
        fields.filename_ngrams, fields.title_raw,   fields.title_ngrams,    fields.title_unigrams,
        fields.title_pinyin,   fields.title_romaji, fields.created_at,      fields.is_favorite};
    for (std::uint32_t i = 0; i < handles.size(); ++i) EXPECT_EQ(handles[i], Field{i});
  }
}

TEST(BuildSchema, AddsExtraStoredFieldsThenTypedDefinitions) {
  using enum IndexRecord;
  ClipboardSchema schema;
  schema.extra_stored_fields = {"note", "label"};
  schema = std::move(schema).with_typed_defs(service_defs());
  const auto [engine, fields] = schema.build_schema();
  ASSERT_EQ(engine.fields().size(), 30u);
  EXPECT_EQ(engine.fields()[20], text("note", "raw", Basic, true));
  EXPECT_EQ(fields.extras.at("label"), Field{21});
  EXPECT_EQ(engine.fields()[22], text("source_app", "raw", Basic, true));
  EXPECT_EQ(engine.entry(fields.extras.at("folder_id")),
            text("folder_id", "clipboard_raw_lower", Basic, true));
  EXPECT_EQ(engine.entry(fields.extras.at("pinned_at")),
            (FieldEntry{"pinned_at", FieldType::I64, true, "", Basic, false, true, true}));
  EXPECT_EQ(fields.extras.size(), 10u);
  EXPECT_EQ(engine.find("pinned_at"), Field{29});
  EXPECT_EQ(engine.find("missing"), std::nullopt);
}

struct DefinedField {
  std::string name;
  FieldDef def;
  FieldEntry entry;
};

class TypedDefinitions : public ::testing::TestWithParam<DefinedField> {};

TEST_P(TypedDefinitions, BuildTheFieldTheirKindPrescribes) {
  const auto schema = ClipboardSchema{}.with_typed_defs({{"x", GetParam().def}});
  const auto [engine, fields] = schema.build_schema();
  EXPECT_EQ(engine.entry(fields.extras.at("x")), GetParam().entry);
}

using namespace field_def;
INSTANTIATE_TEST_SUITE_P(
    Kinds, TypedDefinitions,
    ::testing::Values(
        DefinedField{"KeywordNotLowerCased", Keyword{.stored = true, .indexed = true},
                     text("x", "raw", IndexRecord::Basic, true)},
        DefinedField{"KeywordFast", Keyword{.lowercase = true, .fast = true, .indexed = true},
                     text("x", "clipboard_raw_lower", IndexRecord::Basic, false, true)},
        // Stored or fast only: nothing to search.
        DefinedField{"KeywordNotIndexed", Keyword{.lowercase = true, .stored = true, .fast = true},
                     {"x", FieldType::Text, false, "", IndexRecord::Basic, false, true, true}},
        DefinedField{"TextSimple", field_def::Text{SimpleTokenizer{}, true, true, false, false},
                     text("x", "clipboard_simple", IndexRecord::Positions, true)},
        DefinedField{"TextNgramSharesTheAnalyzer",
                     field_def::Text{NgramTokenizer{1, 5}, false, false, true, true},
                     text("x", "clipboard_ngram", IndexRecord::Basic, false)},
        DefinedField{"TextRaw", field_def::Text{field_def::RawTokenizer{}, false, true, false, false},
                     text("x", "raw", IndexRecord::Positions, false)},
        DefinedField{"TextCustom",
                     field_def::Text{CustomTokenizer{"mine"}, true, false, false, false},
                     text("x", "mine", IndexRecord::Basic, true)},
        DefinedField{"Bool", Bool{true, false, true},
                     {"x", FieldType::Bool, true, "", IndexRecord::Basic, false, true, false}},
        DefinedField{"I64", I64{false, true, false, true},
                     {"x", FieldType::I64, false, "", IndexRecord::Basic, false, false, true}},
        DefinedField{"FacetNeverStored", Facet{true},
                     {"x", FieldType::Facet, true, "", IndexRecord::Basic, false, false,
                      false}}),
    [](const auto& info) { return info.param.name; });

TEST(WithTypedDefsDeathTest, StopsOnADuplicateName) {
  EXPECT_DEATH(ClipboardSchema{}.with_typed_defs({{"kind", Keyword{}}, {"kind", Keyword{}}}),
               "with_typed_defs: duplicate extra field name 'kind'");
  EXPECT_DEATH(service_schema().with_typed_defs({{"kind", Keyword{}}}),
               "with_typed_defs: duplicate extra field name 'kind'");
}

TEST(WithTypedDefsDeathTest, StopsOnANameAlsoStored) {
  ClipboardSchema schema;
  schema.extra_stored_fields = {"note"};
  EXPECT_DEATH(std::move(schema).with_typed_defs({{"note", Keyword{}}}),
               "with_typed_defs: 'note' already declared via extra_stored_fields; a name cannot "
               "be in both sections");
}

TEST(BuildSchemaDeathTest, StopsOnANameInBothSections) {
  ClipboardSchema schema;
  schema.extra_defs = {{"note", Keyword{}}};
  schema.extra_stored_fields = {"note"};
  EXPECT_DEATH(schema.build_schema(),
               "field 'note' declared in both extra_stored_fields and extra_defs");
}

TEST(BuildSchemaDeathTest, StopsOnAFieldNameTheIndexRefuses) {
  for (const auto* name : {"", "-x", "raw"}) {
    ClipboardSchema schema;
    schema.extra_stored_fields = {name};
    EXPECT_DEATH(schema.build_schema(), "field") << name;
  }
}

struct AnalyzerCase {
  std::string name;
  std::string analyzer;
  std::string text;
  std::vector<effective_tokenizer::Token> tokens;
};

class RegisteredAnalyzers : public ::testing::TestWithParam<AnalyzerCase> {};

TEST_P(RegisteredAnalyzers, CutTextAsTheirChainDoes) {
  AnalyzerRegistry registry;
  service_schema().register_tokenizers(registry);
  const auto analyzer = registry.get(GetParam().analyzer);
  ASSERT_NE(analyzer, nullptr);
  auto stream = analyzer->token_stream(GetParam().text);
  EXPECT_EQ(drain(*stream), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, RegisteredAnalyzers,
    ::testing::Values(
        AnalyzerCase{"Raw", "raw", "Ab c", {token("Ab c", 0, 4, 0)}},
        AnalyzerCase{"RawLower", "clipboard_raw_lower", "Ab C", {token("ab c", 0, 4, 0)}},
        AnalyzerCase{"SimpleKeepsCase",
                     "clipboard_simple",
                     "Hi, You",
                     {token("Hi", 0, 2, 0), token("You", 4, 7, 1)}},
        AnalyzerCase{"SimpleLower",
                     "clipboard_simple_lower",
                     "Hi, You",
                     {token("hi", 0, 2, 0), token("you", 4, 7, 1)}},
        AnalyzerCase{"NgramLower",
                     "clipboard_ngram",
                     "AbC",
                     {token("ab", 0, 2, 0), token("bc", 1, 3, 1)}},
        AnalyzerCase{"UnigramNonAsciiOnly",
                     "clipboard_unigram",
                     "a\u00c9",
                     {token("\u00e9", 1, 3, 1)}}),
    [](const auto& info) { return info.param.name; });

TEST(RegisterTokenizers, UsesTheSchemaNgramSettings) {
  ClipboardSchema schema;
  schema.max_gram = 3;
  schema.max_tokens = 3;
  AnalyzerRegistry registry;
  schema.register_tokenizers(registry);
  auto stream = registry.get("clipboard_ngram")->token_stream("abcd");
  EXPECT_EQ(drain(*stream),
            (std::vector{token("ab", 0, 2, 0), token("bc", 1, 3, 1), token("cd", 2, 4, 2)}));
}

// The registry a dying registration wrote into, and what it held when the process stopped: the
// stop is an abort, so only a signal handler in the dying child can still look. Nothing else
// holds the registry's lock at that moment.
AnalyzerRegistry* dying_registry = nullptr;

extern "C" void report_registered(int) {
  std::string held = "registered:";
  for (const char* name : {"clipboard_simple", "clipboard_simple_lower", "clipboard_ngram",
                           "clipboard_unigram", "clipboard_raw_lower", "raw"})
    if (dying_registry->contains(name)) held = held + " " + name;
  held += ";\n";
  [[maybe_unused]] auto written = ::write(2, held.data(), held.size());
}

void register_until_stopped(const ClipboardSchema& schema) {
  static AnalyzerRegistry registry;
  dying_registry = &registry;
  std::signal(SIGABRT, report_registered);
  schema.register_tokenizers(registry);
}

TEST(RegisterTokenizersDeathTest, StopsOnBadSettingsAfterTheSimpleAnalyzers) {
  for (auto [min_gram, max_gram, message] :
       {std::tuple{0, 2, "min_gram must be >= 1"},
        std::tuple{3, 2, "max_gram must be >= min_gram"}}) {
    ClipboardSchema schema;
    schema.min_gram = min_gram;
    schema.max_gram = max_gram;
    EXPECT_DEATH(register_until_stopped(schema),
                 std::string(message) +
                     "\nregistered: clipboard_simple clipboard_simple_lower raw;");
  }
}

}  // namespace
}  // namespace vantorel::text::search_core::schema
