#include "components/base/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "components/base/bytes.h"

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

TEST(Utf8, EncodesEachLengthAndDecodesItBack) {
  const char32_t scalars[] = {0,      U'A',    0x7F,          0x80,    U'\u00e9',
                              0x7FF,  0x800,   U'\u20ac',     0xD7FF,  0xE000,
                              0xFFFF, 0x10000, U'\U0001F600', 0x10FFFF};
  for (const char32_t c : scalars) {
    std::string text;
    append_utf8(text, c);
    const auto step = decode_utf8(text, 0);
    EXPECT_TRUE(step.valid) << std::hex << +c;
    EXPECT_EQ(step.scalar, c) << std::hex << +c;
    EXPECT_EQ(step.length, text.size()) << std::hex << +c;
  }
  std::string euro;
  append_utf8(euro, U'\u20ac');
  EXPECT_EQ(euro, "\xE2\x82\xAC");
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

struct ValidityCase {
  std::string hex;
  std::optional<std::size_t> valid_up_to;  // nullopt: valid
  std::optional<std::size_t> error_len;
};

TEST(Utf8Validation, ValidatesLikeAStrictDecoder) {
  const ValidityCase cases[] = {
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

TEST(Utf8Validation, DescribesTheFirstInvalidSequence) {
  EXPECT_EQ(validate_utf8(*from_hex("6162ff"))->to_string(),
            "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(validate_utf8(*from_hex("61e282"))->to_string(),
            "incomplete utf-8 byte sequence from index 1");
}

TEST(Utf8Validation, ReplacesEachMaximalIllFormedSubpartWithOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"", ""},
      {"plain \xC3\xA4 \xF0\x9F\x92\xA9", "plain \xC3\xA4 \xF0\x9F\x92\xA9"},
      {"\xFF", r},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},                  // overlong lead bytes are never valid
      {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
      {"\xF5\x80", r + r},                  // a lead byte no sequence has
      {"\xE2\x82", r},                      // truncated at the end
      {"\xE2\x82x", r + "x"},
      {"\xF0\x9F\x92x", r + "x"},
      {"\xF0\x9F\x92\xF0\x9F\x92\xA9", r + "\xF0\x9F\x92\xA9"},
      {"\x80\x80", r + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.input), c.output) << to_hex(as_bytes(c.input));
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.output) << to_hex(as_bytes(c.input));
  }
}

TEST(Utf8Validation, TrimsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_white_space("  abc \n"), "abc");
  EXPECT_EQ(trim_white_space("\t\r\n\v\f"), "");
  EXPECT_EQ(trim_white_space(""), "");
  EXPECT_EQ(trim_white_space("a b"), "a b");
  // EM SPACE before, a tab and a line feed after.
  EXPECT_EQ(trim_white_space("\u2003 x y\t\n"), "x y");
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
