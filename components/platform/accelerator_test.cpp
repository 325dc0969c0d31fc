#include "components/platform/accelerator.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::platform {
namespace {

using modifier::kAlt;
using modifier::kControl;
using modifier::kShift;
using modifier::kSuper;

struct Accepted {
  std::string text;
  std::uint8_t modifiers;
  std::string key;
};

class AcceptedAccelerator : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedAccelerator, ParsesToModifiersAndKey) {
  const auto& c = GetParam();
  auto hotkey = parse_accelerator(c.text);
  ASSERT_TRUE(hotkey) << c.text << ": " << hotkey.error().to_string();
  EXPECT_EQ(hotkey->modifiers, c.modifiers) << c.text;
  EXPECT_EQ(hotkey->key, c.key) << c.text;
  EXPECT_EQ(*hotkey, Hotkey::make(c.modifiers, c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, AcceptedAccelerator,
    ::testing::Values(
        Accepted{"CmdOrCtrl+Shift+O", kSuper | kShift, "KeyO"},
        Accepted{"CmdOrCtrl+;", kSuper, "Semicolon"}, Accepted{"CmdOrCtrl+'", kSuper, "Quote"},
        Accepted{"CmdOrCtrl+Alt+V", kSuper | kAlt, "KeyV"},
        Accepted{"CmdOrCtrl+Alt+Shift+V", kSuper | kAlt | kShift, "KeyV"},
        Accepted{"cmd+;", kSuper, "Semicolon"}, Accepted{"A", 0, "KeyA"},
        Accepted{"Ctrl + Alt + V", kControl | kAlt, "KeyV"}, Accepted{"Cmd+Space", kSuper, "Space"},
        Accepted{"CapsLock", 0, "CapsLock"},
        Accepted{"shift+control+alt+super+KeyK", kShift | kControl | kAlt | kSuper, "KeyK"},
        Accepted{"Shift+Alt+CommandOrControl+KeyK", kShift | kAlt | kSuper, "KeyK"},
        Accepted{"option+f5", kAlt, "F5"}, Accepted{"Shift+Shift+digit7", kShift, "Digit7"},
        Accepted{"num3", 0, "Numpad3"}, Accepted{"NumPadPlus", 0, "NumpadAdd"},
        Accepted{"MediaTrackPrev", 0, "MediaTrackPrevious"},
        Accepted{"VolumeUp", 0, "AudioVolumeUp"}, Accepted{"Super+\\", kSuper, "Backslash"},
        Accepted{"alt+F24", kAlt, "F24"},
        // Dotless i and long s compare as the ASCII letters they upper-case to.
        Accepted{"\xC4\xB1", 0, "KeyI"}, Accepted{"Ctrl+\xC5\xBF", kControl, "KeyS"}));

struct Refused {
  std::string text;
  std::string error;
};

class RefusedAccelerator : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedAccelerator, NamesTheFault) {
  const auto& c = GetParam();
  auto hotkey = parse_accelerator(c.text);
  ASSERT_FALSE(hotkey) << c.text;
  EXPECT_EQ(hotkey.error().to_string(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, RefusedAccelerator,
    ::testing::Values(Refused{"Foo", "UnsupportedKey(\"Foo\")"},
                      Refused{"Shift+ Foo ", "UnsupportedKey(\"Foo\")"},
                      // Without "+" the key token is taken as it stands, untrimmed.
                      Refused{" A", "UnsupportedKey(\" A\")"}, Refused{"", "UnsupportedKey(\"\")"},
                      Refused{"Shift", "UnsupportedKey(\"Shift\")"},
                      Refused{"A+", "EmptyToken(\"A+\")"},
                      Refused{"Ctrl+ +A", "EmptyToken(\"Ctrl+ +A\")"},
                      Refused{"+", "EmptyToken(\"+\")"}, Refused{"A+B", "InvalidFormat(\"A+B\")"},
                      Refused{"A+Shift", "InvalidFormat(\"A+Shift\")"},
                      Refused{"Shift+Ctrl", "InvalidFormat(\"Shift+Ctrl\")"},
                      Refused{"Ctrl+IntlBackslash", "UnsupportedKey(\"IntlBackslash\")"},
                      Refused{"F25", "UnsupportedKey(\"F25\")"},
                      Refused{"a\"b\\c", "UnsupportedKey(\"a\\\"b\\\\c\")"},
                      Refused{"x\ty\x01", "UnsupportedKey(\"x\\ty\\u{1}\")"}));

TEST(Hotkey, PlainFormListsModifiersInFixedOrder) {
  EXPECT_EQ(Hotkey::make(kSuper | kShift | kAlt | kControl, "KeyK").to_string(),
            "shift+control+alt+super+KeyK");
  EXPECT_EQ(Hotkey::make(0, "KeyA").to_string(), "KeyA");
}

TEST(Hotkey, IdFollowsModifiersAndKey) {
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Shift+O")->id, parse_accelerator("shift+super+o")->id);
  EXPECT_NE(parse_accelerator("CmdOrCtrl+Shift+O")->id, parse_accelerator("CmdOrCtrl+O")->id);
  EXPECT_NE(parse_accelerator("CmdOrCtrl+Shift+O")->id, parse_accelerator("CmdOrCtrl+Shift+P")->id);
}

TEST(Hotkey, TrimsUnicodeWhiteSpaceAroundTokens) {
  // No-break space and ideographic space around the tokens.
  auto hotkey = parse_accelerator("\xC2\xA0Shift\xE3\x80\x80+ V");
  ASSERT_TRUE(hotkey);
  EXPECT_EQ(*hotkey, Hotkey::make(kShift, "KeyV"));
}

}  // namespace
}  // namespace vantorel::platform
