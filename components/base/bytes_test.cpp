#include "components/base/bytes.h"

#include <gtest/gtest.h>

#include <cctype>

namespace vantorel::base {
namespace {

TEST(Hex, RoundTripsEveryByteValue) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  std::string hex = to_hex(all);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  EXPECT_EQ(from_hex(hex), all);
}

TEST(Hex, DigitValuesOfEitherCase) {
  const std::string_view digits = "0123456789abcdef";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(hex_digit_value(digits[i]), static_cast<int>(i));
    EXPECT_EQ(hex_digit_value(static_cast<char>(std::toupper(digits[i]))), static_cast<int>(i));
  }
  for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC3'}) {
    EXPECT_EQ(hex_digit_value(c), -1) << +c;
  }
}

TEST(Hex, AcceptsUpperCaseAndRejectsMalformed) {
  EXPECT_EQ(from_hex("ABcd"), (Bytes{0xab, 0xcd}));
  EXPECT_EQ(from_hex(""), Bytes{});
  for (const char* bad : {"a", "abc", "zz", "0g", " 00"}) {
    EXPECT_FALSE(from_hex(bad).has_value()) << bad;
  }
}

TEST(Hex, DecodeHexSaysWhyTextIsNotHex) {
  EXPECT_EQ(decode_hex("00fF").value(), (Bytes{0x00, 0xff}));
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "Odd number of digits"},
      {"zzz", "Odd number of digits"},
      {"0g", "Invalid character 'g' at position 1"},
      {" 00 ", "Invalid character ' ' at position 0"},
      {"00\u00e9", "Invalid character '\u00e9' at position 2"},
      {"'0", "Invalid character '\\'' at position 0"},
  };
  for (const auto& [text, reason] : cases) {
    auto bytes = decode_hex(text);
    ASSERT_FALSE(bytes) << text;
    EXPECT_EQ(bytes.error(), reason);
  }
}

TEST(SecureZero, ClearsEveryByte) {
  Bytes key(64, 0xaa);
  secure_zero(key);
  EXPECT_EQ(key, Bytes(64, 0));
}

}  // namespace
}  // namespace vantorel::base
