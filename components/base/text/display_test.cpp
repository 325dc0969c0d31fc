#include "components/base/text/display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vantorel::base::text {
namespace {

struct WithToString {
  std::string to_string() const { return "shown"; }
};

struct WithDebug {
  std::string to_string() const { return "shown"; }
  std::string debug_string() const { return "WithDebug(1)"; }
};

TEST(DisplayText, UsesEachKindOfValuesOwnText) {
  EXPECT_EQ(display_text("lit"), "lit");
  EXPECT_EQ(display_text(std::string("str")), "str");
  EXPECT_EQ(display_text(42), "42");
  EXPECT_EQ(display_text(-1.5), "-1.5");
  EXPECT_EQ(display_text(true), "true");
  EXPECT_EQ(display_text(std::filesystem::path("/tmp/a b")), "/tmp/a b");
  EXPECT_EQ(display_text(std::make_error_code(std::errc::no_such_file_or_directory)),
            "No such file or directory");
  EXPECT_EQ(display_text(std::runtime_error("boom")), "boom");
  EXPECT_EQ(display_text(WithToString{}), "shown");
}

TEST(DebugText, PrefersDebugStringAndQuotesTexts) {
  EXPECT_EQ(debug_text(WithDebug{}), "WithDebug(1)");
  EXPECT_EQ(debug_text(WithToString{}), "shown");
  EXPECT_EQ(debug_text(std::string("a\"b")), "\"a\\\"b\"");
  EXPECT_EQ(debug_text(7), "7");
}

TEST(DebugQuote, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quote(""), "\"\"");
  EXPECT_EQ(debug_quote("plain \u00e9"), "\"plain \u00e9\"");
  EXPECT_EQ(debug_quote("q\"b\\"), "\"q\\\"b\\\\\"");
  EXPECT_EQ(debug_quote("l\nr\rt\t"), "\"l\\nr\\rt\\t\"");
  EXPECT_EQ(debug_quote(std::string("z\0e\x1b\x7f", 5)), "\"z\\0e\\u{1b}\\u{7f}\"");
  EXPECT_EQ(debug_quote("it's"), "\"it's\"");
  // C1 controls (U+0085 NEXT LINE, U+009F) are escaped too; U+00A0 is printable.
  EXPECT_EQ(debug_quote("a\u0085b\u009f\u00a0"), "\"a\\u{85}b\\u{9f}\u00a0\"");
}

TEST(AppendQuoted, KeepsOtherControlsWhenAsked) {
  using namespace std::string_literals;
  std::string out = "k=";
  append_quoted(out, "q\"b\\ l\nr\rt\t\0\x1b\u0085"s, QuotedControls::kAsIs);
  EXPECT_EQ(out, "k=\"q\\\"b\\\\ l\\nr\\rt\\t\0\x1b\u0085\""s);
  out.clear();
  append_quoted(out, "", QuotedControls::kEscaped);
  EXPECT_EQ(out, "\"\"");
}

}  // namespace
}  // namespace vantorel::base::text
