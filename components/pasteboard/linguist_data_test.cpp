#include "components/pasteboard/linguist_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace vantorel::pasteboard::linguist_data {
namespace {

std::vector<std::string> texts(std::span<const std::string_view> list) {
  return {list.begin(), list.end()};
}

TEST(LinguistDataTest, TellingRows) {
  const LanguageRecord* haxe = LANGUAGES.find("Haxe");
  ASSERT_NE(haxe, nullptr);
  EXPECT_EQ(haxe->color, "#df7900");
  EXPECT_EQ(texts(haxe->extensions), (std::vector<std::string>{".hx", ".hxsl"}));
  EXPECT_EQ(haxe->language_id, 158u);
  EXPECT_EQ(haxe->type, LanguageType::kProgramming);

  const LanguageRecord* lock = LANGUAGES.find("Gemfile.lock");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(lock->type, LanguageType::kData);
  EXPECT_FALSE(lock->searchable);

  const LanguageRecord* markdown = LANGUAGES.find("Markdown");
  ASSERT_NE(markdown, nullptr);
  EXPECT_EQ(language_type_name(markdown->type), "prose");
  EXPECT_TRUE(markdown->wrap);
  EXPECT_TRUE(markdown->searchable);
}

TEST(LinguistDataTest, AliasIndexNamesCanonicalLanguages) {
  const std::pair<const char*, const char*> cases[] = {
      {"povray", "POV-Ray SDL"}, {"objectivec", "Objective-C"},
      {"vim", "Vim Script"},     {"c++", "C++"},
      {"python", "Python"},      {"cpp", "C++"}};
  for (const auto& [key, name] : cases) {
    const std::string_view* canonical = ALIAS_INDEX.find(key);
    ASSERT_NE(canonical, nullptr) << key;
    EXPECT_EQ(*canonical, name);
  }
}

TEST(LinguistDataTest, FindByNameAliasOrEditorLanguage) {
  EXPECT_EQ(find("Python")->name, "Python");
  EXPECT_EQ(find("PYTHON")->name, "Python");
  EXPECT_EQ(find("Typescript")->name, "TypeScript");
  EXPECT_EQ(find("POV-Ray SDL"), find("povray"));
  EXPECT_EQ(find("ObjectiveC")->name, "Objective-C");
  EXPECT_EQ(find("Javascriptreact"), nullptr);
  EXPECT_EQ(find(""), nullptr);
}

TEST(LinguistDataTest, NormalizeCollapsesSeparatorsAndLowersFully) {
  const std::pair<const char*, const char*> cases[] = {
      {"TL-Verilog", "tl verilog"},
      {"Vim Script", "vim script"},
      {"  Objective_C \t", "objective c"},
      {"C#", "c#"},
      {"a   b\xE3\x80\x80"
       "c",
       "a b c"},  // ideographic space
      {"\xC3\x84RGER", "\xC3\xA4rger"},
      {"\xC4\xB0", "i\xCC\x87"},  // capital I with dot above lowers to two characters
      {"A.B+", "a.b+"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize(input), expected) << input;
}

// Reads the data set the table was generated from with an independent JSON reader and checks
// every row and every alias key.
TEST(LinguistDataTest, TableHoldsEveryLanguageOfTheDataSet) {
  std::ifstream in(VANTOREL_LINGUIST_LANGUAGES);
  ASSERT_TRUE(in.good());
  const auto data = nlohmann::json::parse(in);
  EXPECT_EQ(LANGUAGES.size(), data.size());
  std::set<std::string> keys;
  for (const auto& [name, record] : data.items()) {
    const LanguageRecord* row = LANGUAGES.find(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->name, name);
    EXPECT_EQ(language_type_name(row->type), record.at("type").get<std::string>());
    EXPECT_EQ(row->language_id, record.at("language_id").get<std::uint32_t>());
    EXPECT_EQ(row->color.has_value(), record.contains("color")) << name;
    EXPECT_EQ(row->group.has_value(), record.contains("group")) << name;
    EXPECT_EQ(row->tm_scope, record.at("tm_scope").get<std::string>());
    EXPECT_EQ(row->ace_mode, record.at("ace_mode").get<std::string>());
    EXPECT_EQ(row->wrap, record.value("wrap", false));
    EXPECT_EQ(row->searchable, record.value("searchable", true));
    EXPECT_EQ(texts(row->extensions), record.value("extensions", std::vector<std::string>{}));
    EXPECT_EQ(texts(row->aliases), record.value("aliases", std::vector<std::string>{}));
    keys.insert(normalize(name));
    for (const auto& alias : record.value("aliases", std::vector<std::string>{})) {
      keys.insert(normalize(alias));
      const std::string_view* canonical = ALIAS_INDEX.find(normalize(alias));
      ASSERT_NE(canonical, nullptr) << alias;
      EXPECT_EQ(*canonical, name);
    }
  }
  EXPECT_EQ(ALIAS_INDEX.size(), keys.size());
}

}  // namespace
}  // namespace vantorel::pasteboard::linguist_data
