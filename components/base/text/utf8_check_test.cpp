#include "components/base/text/utf8_check.h"

#include <gtest/gtest.h>

namespace vantorel::base::text {
namespace {

struct Case {
  std::string hex;
  std::optional<std::size_t> valid_up_to;  // nullopt: valid
  std::optional<std::size_t> error_len;
};

TEST(Utf8, ValidatesLikeAStrictDecoder) {
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"616263", std::nullopt, std::nullopt},
      {"c3a9", std::nullopt, std::nullopt},      // é
      {"e282ac", std::nullopt, std::nullopt},    // €
      {"f09f9880", std::nullopt, std::nullopt},  // emoji
      {"f48fbfbf", std::nullopt, std::nullopt},  // U+10FFFF
      {"ed9fbf", std::nullopt, std::nullopt},    // U+D7FF
      {"6180", 1, 1},                            // lone continuation byte
      {"c0af", 0, 1},                            // overlong lead
      {"e080af", 0, 1},                          // overlong three-byte form
      {"eda080", 0, 1},                          // surrogate U+D800
      {"f4908080", 0, 1},                        // above U+10FFFF
      {"f5808080", 0, 1},
      {"ff", 0, 1},
      {"61e282", 1, std::nullopt},  // ends inside a sequence
      {"e28261", 0, 2},             // third byte missing
      {"f09f9861", 0, 3},           // fourth byte missing
      {"61c3", 1, std::nullopt},
  };
  for (const auto& c : cases) {
    auto err = validate_utf8(*from_hex(c.hex));
    if (!c.valid_up_to) {
      EXPECT_FALSE(err) << c.hex;
      continue;
    }
    ASSERT_TRUE(err) << c.hex;
    EXPECT_EQ(err->valid_up_to, *c.valid_up_to) << c.hex;
    EXPECT_EQ(err->error_len, c.error_len) << c.hex;
  }
}

TEST(Utf8, DescribesTheFirstInvalidSequence) {
  EXPECT_EQ(validate_utf8(*from_hex("6162ff"))->to_string(),
            "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(validate_utf8(*from_hex("61e282"))->to_string(),
            "incomplete utf-8 byte sequence from index 1");
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space("  abc \n"), "abc");
  EXPECT_EQ(trim_white_space("\t\r\n\v\f"), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("a b"), "a b");
  // NO-BREAK SPACE, IDEOGRAPHIC SPACE, NEXT LINE, LINE SEPARATOR.
  EXPECT_EQ(trim_white_space("\u00a0\u3000ab\u0085\u2028"), "ab");
  // ZERO WIDTH SPACE is not white space; neither is a stray byte.
  EXPECT_EQ(trim_white_space("\u200bab"), "\u200bab");
  EXPECT_EQ(trim_white_space(" \xff"
                             "ab\xa0 "),
            "\xff"
            "ab\xa0");
  EXPECT_EQ(trim_white_space(" \xc3\xa9 "), "\xc3\xa9");
}

}  // namespace
}  // namespace vantorel::base::text
