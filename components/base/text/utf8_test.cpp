#include "components/base/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::base::text {
namespace {

TEST(Utf8, DecodesEachEncodingLength) {
  struct Case {
    std::string text;
    char32_t scalar;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\u00e9", U'\u00e9', 2},
      {"\u20ac", U'\u20ac', 3},
      {"\U0001F600", U'\U0001F600', 4},
  };
  for (const auto& c : cases) {
    const auto step = decode_utf8(c.text, 0);
    EXPECT_TRUE(step.valid) << c.text;
    EXPECT_EQ(step.scalar, c.scalar) << c.text;
    EXPECT_EQ(step.length, c.length) << c.text;
  }
}

TEST(Utf8, IllFormedBytesCountOneEach) {
  const std::string cases[] = {
      "\x80",              // lone continuation byte
      "\xC0\xAF",          // overlong encoding of '/'
      "\xED\xA0\x80",      // surrogate U+D800
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xE2\x82",          // truncated sequence
      "\xFF",
  };
  for (const auto& s : cases) {
    const auto step = decode_utf8(s, 0);
    EXPECT_FALSE(step.valid);
    EXPECT_EQ(step.length, 1u);
    EXPECT_EQ(step.scalar, U'\uFFFD');
  }
  EXPECT_EQ(count_chars("a\xC0\xAFz"), 4u);
}

TEST(Utf8, CountsAndCutsByCharacters) {
  const std::string text = "a\u00e9\u20ac\U0001F600b";
  EXPECT_EQ(count_chars(text), 5u);
  EXPECT_EQ(count_chars(""), 0u);
  EXPECT_EQ(byte_length_of_chars(text, 0), 0u);
  EXPECT_EQ(byte_length_of_chars(text, 3), 1u + 2u + 3u);
  EXPECT_EQ(byte_length_of_chars(text, 4), 10u);
  EXPECT_EQ(byte_length_of_chars(text, 99), text.size());
}

TEST(Utf8, WhiteSpaceIsTheUnicodeProperty) {
  const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,  0x1680,
                             0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const auto c : spaces) EXPECT_TRUE(is_white_space(c)) << std::hex << +c;
  const char32_t others[] = {0x00,   0x08,   0x0E,   0x1F,   'a',    0x84,  0x86,
                             0x180E, 0x200B, 0x2060, 0xFEFF, 0x1FFF, 0x3001};
  for (const auto c : others) EXPECT_FALSE(is_white_space(c)) << std::hex << +c;
}

}  // namespace
}  // namespace vantorel::base::text
