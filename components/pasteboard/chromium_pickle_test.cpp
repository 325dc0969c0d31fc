#include "components/pasteboard/chromium_pickle.h"

#include <gtest/gtest.h>

#include "components/pasteboard/pickle_builder.h"

namespace vantorel::pasteboard::chromium_pickle {
namespace {

using testing::PickleBuilder;
using testing::u16;

base::Bytes raw(std::vector<std::uint8_t> bytes) { return bytes; }

TEST(ChromiumPickleTest, ReadsOnePairWithPaddedKeyAndEmptyValue) {
  // P = 16, N = 1, key "a" (one unit and two bytes of padding), empty value.
  const auto blob = raw({16, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(blob.size(), 20u);
  auto data = parse_web_custom_data(blob);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, (WebCustomData{{"a", ""}}));

  auto two = blob;
  two[4] = 2;  // N = 2: the second key runs past the end
  EXPECT_EQ(parse_web_custom_data(two).error(), PickleError::kOutOfBounds);
}

TEST(ChromiumPickleTest, RefusesDamagedHeaders) {
  struct Case {
    base::Bytes blob;
    PickleError error;
  };
  const Case cases[] = {
      {raw({0, 0, 0}), PickleError::kTooShort},
      {raw({0, 0, 0, 0}), PickleError::kNoPairCount},
      {raw({2, 0, 0, 0}), PickleError::kBadHeader},
      {raw({9, 0, 0, 0, 0, 0, 0, 0}), PickleError::kBadHeader},        // P larger than the blob
      {raw({4, 0, 0, 0, 0, 0, 0, 0, 0, 0}), PickleError::kBadHeader},  // H = 6
  };
  for (const auto& c : cases) {
    auto result = parse_web_custom_data(c.blob);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error) << pickle_error_name(c.error);
  }
}

TEST(ChromiumPickleTest, ReadsPayloadAfterALongerHeader) {
  const auto blob = PickleBuilder(8).pairs({{u16("text/plain"), u16("hello")}}).build();
  auto data = parse_web_custom_data(blob);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->at("text/plain"), "hello");
}

TEST(ChromiumPickleTest, RepeatedKeyKeepsTheLastValueAndTrailingBytesAreIgnored) {
  auto blob = PickleBuilder().pairs({{u16("k"), u16("first")}, {u16("k"), u16("second")}}).build();
  blob[0] += 4;  // four more payload bytes after the last pair
  blob.insert(blob.end(), {1, 2, 3, 4});
  auto data = parse_web_custom_data(blob);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, (WebCustomData{{"k", "second"}}));
}

TEST(ChromiumPickleTest, DecodesSurrogatePairsAndRefusesLoneSurrogates) {
  const std::u16string emoji = u"\xD83D\xDE00";  // U+1F600
  auto data = parse_web_custom_data(PickleBuilder().pairs({{u"k\u00e9", emoji}}).build());
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->at("k\xC3\xA9"), "\xF0\x9F\x98\x80");

  const std::u16string lone_high = u"\xD83D";
  EXPECT_EQ(parse_web_custom_data(PickleBuilder().pairs({{lone_high, u16("v")}}).build()).error(),
            PickleError::kInvalidUtf16);
  const std::u16string lone_low = u"a\xDE00";
  EXPECT_EQ(parse_web_custom_data(PickleBuilder().pairs({{u16("k"), lone_low}}).build()).error(),
            PickleError::kInvalidUtf16);
}

TEST(ChromiumPickleTest, ZeroPairsGiveAnEmptyMap) {
  auto data = parse_web_custom_data(PickleBuilder().u32(0).build());
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(data->empty());
}

TEST(ChromiumPickleTest, StringReaderAdvancesPastPadding) {
  const auto blob = PickleBuilder().units(u16("abc")).units(u16("de")).build();
  const base::ByteView payload = base::ByteView(blob).subspan(4);
  std::size_t cursor = 0;
  EXPECT_EQ(read_utf16_string(payload, cursor).value(), "abc");
  EXPECT_EQ(cursor, 12u);
  EXPECT_EQ(read_utf16_string(payload, cursor).value(), "de");
  EXPECT_EQ(cursor, payload.size());
  EXPECT_EQ(read_utf16_string(payload, cursor).error(), PickleError::kOutOfBounds);
}

TEST(ChromiumPickleTest, HugeLengthIsOutOfBounds) {
  const auto blob = PickleBuilder().u32(1).u32(0xFFFFFFFF).build();
  EXPECT_EQ(parse_web_custom_data(blob).error(), PickleError::kOutOfBounds);
}

}  // namespace
}  // namespace vantorel::pasteboard::chromium_pickle
