#include "components/base/json/writer.h"

#include <gtest/gtest.h>

#include "components/base/json/deserialize.h"

namespace vantorel::base::json {
namespace {

TEST(Writer, EscapesOnlyTheFixedSet) {
  std::string out;
  write_string(out, "a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f\xc3\xa9");
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\"");
  std::string nul;
  write_string(nul, std::string_view("\0", 1));
  EXPECT_EQ(nul, "\"\\u0000\"");
}

TEST(Writer, ReplacesBytesThatAreNotUtf8) {
  std::string out;
  write_string(out,
               "a\xff"
               "b\xc3");
  EXPECT_EQ(out,
            "\"a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\"");
}

TEST(Writer, RoundTripsEveryByteValueOfText) {
  std::string s;
  for (int c = 1; c < 0x80; ++c) s += static_cast<char>(c);
  s += "\xe2\x82\xac\xf0\x9f\x98\x80";
  std::string out;
  write_string(out, s);
  auto back = from_text(out, read_string);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, s);
}

TEST(Writer, WritesIntegersAsPlainDigits) {
  std::string out;
  write_unsigned(out, 0);
  out += ',';
  write_unsigned(out, 18446744073709551615ull);
  out += ',';
  write_signed(out, -42);
  EXPECT_EQ(out, "0,18446744073709551615,-42");
}

}  // namespace
}  // namespace vantorel::base::json
