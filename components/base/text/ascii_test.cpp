#include "components/base/text/ascii.h"

#include <gtest/gtest.h>

namespace vantorel::base::text {
namespace {

TEST(Ascii, LowersOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower('A'), 'a');
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('a'), 'a');
  EXPECT_EQ(ascii_lower('@'), '@');  // just before 'A'
  EXPECT_EQ(ascii_lower('['), '[');  // just after 'Z'
  EXPECT_EQ(ascii_lowercase("FiLe:///Ä.TXT"), "file:///Ä.txt");
  EXPECT_EQ(ascii_lowercase(""), "");
}

TEST(Ascii, ComparesIgnoringAsciiCase) {
  EXPECT_TRUE(equals_ignoring_ascii_case("WAL", "wal"));
  EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equals_ignoring_ascii_case("wal", "wa"));
  EXPECT_FALSE(equals_ignoring_ascii_case("Ä", "ä"));
  EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));  // 0x5B and 0x7B differ by the case bit
  EXPECT_TRUE(starts_with_ignoring_ascii_case("FILE:///x", "file:"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("fil", "file:"));
  EXPECT_FALSE(starts_with_ignoring_ascii_case("files:", "file:"));
}

}  // namespace
}  // namespace vantorel::base::text
