#include "components/base/url/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::base {
namespace {

// Every printable ASCII character, so each set's table below is checked in full.
std::string escaped_printables(EncodeSet set) {
  std::string out;
  for (int c = 0x20; c <= 0x7E; ++c) {
    if (in_encode_set(static_cast<unsigned char>(c), set)) out.push_back(static_cast<char>(c));
  }
  return out;
}

TEST(PercentEncoding, EachSetEscapesExactlyTheseCharacters) {
  EXPECT_EQ(escaped_printables(EncodeSet::C0Control), "");
  EXPECT_EQ(escaped_printables(EncodeSet::Fragment), " \"<>`");
  EXPECT_EQ(escaped_printables(EncodeSet::Query), " \"#<>");
  EXPECT_EQ(escaped_printables(EncodeSet::SpecialQuery), " \"#'<>");
  EXPECT_EQ(escaped_printables(EncodeSet::Path), " \"#<>?^`{}");
  EXPECT_EQ(escaped_printables(EncodeSet::Userinfo), " \"#/:;<=>?@[\\]^`{|}");
  EXPECT_EQ(escaped_printables(EncodeSet::Component), " \"#$%&+,/:;<=>?@[\\]^`{|}");
  EXPECT_EQ(escaped_printables(EncodeSet::FormUrlencoded), " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~");
}

TEST(PercentEncoding, EscapesControlsAndNonAsciiInEverySet) {
  for (auto set :
       {EncodeSet::C0Control, EncodeSet::Fragment, EncodeSet::Query, EncodeSet::SpecialQuery,
        EncodeSet::Path, EncodeSet::Userinfo, EncodeSet::Component, EncodeSet::FormUrlencoded}) {
    EXPECT_EQ(percent_encode(std::string("\x00\x1F\x7F\xC3\xA4", 5), set), "%00%1F%7F%C3%A4");
  }
  EXPECT_EQ(percent_encode("a b+c", EncodeSet::FormUrlencoded, true), "a+b%2Bc");
  EXPECT_EQ(percent_encode("a b", EncodeSet::Path), "a%20b");
}

TEST(PercentDecoding, DecodesOnlyCompleteEscapes) {
  struct Case {
    const char* input;
    std::string decoded;
  };
  const Case cases[] = {
      {"%41%62c", "Abc"}, {"%zz", "%zz"},  {"%4", "%4"},           {"%", "%"},
      {"100%", "100%"},   {"%%41", "%A"},  {"%c3%A4", "\xC3\xA4"}, {"%00", std::string(1, '\0')},
      {"a+b", "a+b"},     {"%FF", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.input), c.decoded) << c.input;
}

}  // namespace
}  // namespace vantorel::base
