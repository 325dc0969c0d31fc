#include "components/pasteboard/editor_language.h"

#include <gtest/gtest.h>

#include "components/pasteboard/pickle_builder.h"

namespace vantorel::pasteboard::clipboard_sys {
namespace {

using testing::PickleBuilder;
using testing::u16;

std::optional<std::string> language_of(std::string_view editor_json) {
  const auto blob =
      PickleBuilder()
          .pairs({{u16("text/plain"), u16("x")}, {u16("vscode-editor-data"), u16(editor_json)}})
          .build();
  return parse_vscode_editor_language(blob);
}

TEST(EditorLanguageTest, NormalisesEditorLanguageNames) {
  const std::pair<const char*, const char*> cases[] = {{"typescript", "Typescript"},
                                                       {"objective-c", "ObjectiveC"},
                                                       {"vue-html", "VueHtml"},
                                                       {"HTML", "Html"},
                                                       {"typeScript", "TypeScript"},
                                                       {"aB", "Ab"},
                                                       {"c++", "C"},
                                                       {"-ruby", "Ruby"},
                                                       {"9lang", "9Lang"},
                                                       {"--", ""},
                                                       {"", ""},
                                                       {"shell_script", "ShellScript"},
                                                       {"caf\xC3\xA9", "Caf\xC3\xA9"}};
  for (const auto& [input, expected] : cases) EXPECT_EQ(to_pascal_case(input), expected) << input;
}

TEST(EditorLanguageTest, ReadsTheModeOfTheEditorData) {
  EXPECT_EQ(language_of(R"({"version":1,"mode":"ruby"})"), "Ruby");
  EXPECT_EQ(language_of(R"( { "mode" : "typescriptreact" , "isFromEmptySelection": false } )"),
            "Typescriptreact");
  EXPECT_EQ(language_of(R"(["go"])"), "Go");
  EXPECT_EQ(language_of(R"({"mode":"--"})"), "");
}

TEST(EditorLanguageTest, MalformedEditorDataGivesNoLanguage) {
  for (const char* json :
       {"{", R"({"mode":null})", R"({"version":1})", R"({"mode":"a","mode":"b"})", R"([])",
        R"(["go","rust"])", R"({"mode":"go"} x)", R"({"mode":3})"}) {
    EXPECT_EQ(language_of(json), std::nullopt) << json;
  }
}

TEST(EditorLanguageTest, CustomDataWithoutEditorDataOrUnreadableGivesNone) {
  EXPECT_EQ(
      parse_vscode_editor_language(PickleBuilder().pairs({{u16("text/plain"), u16("x")}}).build()),
      std::nullopt);
  const base::Bytes garbage = {1, 2, 3};
  EXPECT_EQ(parse_vscode_editor_language(garbage), std::nullopt);
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys
