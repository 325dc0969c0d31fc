#include "components/foundation/utils/text.h"

#include <gtest/gtest.h>

namespace vantorel::foundation::utils {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space("  a b  "), "a b");
  EXPECT_EQ(trim_white_space("\u2003\t name \u3000\n"), "name");
  EXPECT_EQ(trim_white_space(" \u00a0 "), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("\xff x \xfe"), "\xff x \xfe");  // ill-formed bytes are kept
}

TEST(TruncateText, ShortensByCharactersWithTheMarkerWhereAsked) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  EXPECT_EQ(truncate_text(text, 25, "...", TruncatePosition::Middle), "abcdefghijk...tuvwxyz0123");
  EXPECT_EQ(truncate_text(text, 25, "...", TruncatePosition::End), "abcdefghijklmnopqrstuv...");
  EXPECT_EQ(truncate_text(text, 25, "...", TruncatePosition::Start), "...ijklmnopqrstuvwxyz0123");
  EXPECT_EQ(truncate_text(text.substr(0, 25), 25, "...", TruncatePosition::End),
            text.substr(0, 25));
  EXPECT_EQ(truncate_text(text, 0, "...", TruncatePosition::End), text);
  EXPECT_EQ(truncate_text(text, 2, "...", TruncatePosition::Middle), "..");
  EXPECT_EQ(truncate_text(text, 3, "...", TruncatePosition::Middle), "...");
}

TEST(TruncateText, NeverSplitsACharacter) {
  // Four characters outside the basic multilingual plane (4 bytes each), two CJK (3 bytes).
  const std::string text = "😀😁😂🤣中文";
  EXPECT_EQ(truncate_text(text, 4, "…", TruncatePosition::End), "😀😁😂…");
  EXPECT_EQ(truncate_text(text, 4, "…", TruncatePosition::Start), "…🤣中文");
  EXPECT_EQ(truncate_text(text, 4, "…", TruncatePosition::Middle), "😀…中文");
  EXPECT_EQ(truncate_text(text, 6, "…", TruncatePosition::Middle), text);
  EXPECT_EQ(truncate_text(text, 1, "……", TruncatePosition::End), "…");
}

}  // namespace
}  // namespace vantorel::foundation::utils
