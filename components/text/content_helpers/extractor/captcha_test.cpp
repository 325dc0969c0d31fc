#include "components/text/content_helpers/extractor/captcha.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::text::content_helpers::extractor {
namespace {

struct Case {
  const char* text;
  std::vector<std::string> codes;
};

std::vector<std::string> codes_in(const CaptchaExtractor& extractor, std::string_view text) {
  auto segments = extractor.extract_segments(text);
  EXPECT_TRUE(segments.has_value());
  std::vector<std::string> codes;
  if (!segments) return codes;
  for (const auto& s : *segments) {
    EXPECT_EQ(text.substr(s.start, s.end - s.start), s.text);
    codes.push_back(s.text);
  }
  return codes;
}

TEST(CaptchaExtractorTest, FindsCodesOnlyWhereAKeywordIsMentioned) {
  const CaptchaExtractor extractor;
  const Case cases[] = {
      {"Your number is 123456", {}},
      {"your code is 123456", {"123456"}},
      {"验证码：654321，五分钟内有效", {"654321"}},
      {"【某某银行】您的验证码是８８６６２２。", {"８８６６２２"}},
      {"Your PIN: 4821", {"4821"}},
      {"PIN", {}},
      {"otp 12345678", {"345678"}},
      {"encoded data 7788", {"7788"}},
      {"pinned at 2024", {"2024"}},
      {"Verification code 1234.56 expires", {"1234"}},
      {"code 123456abc", {}},
      {"code abc4321", {"4321"}},
      {"code 123456 123456", {"123456"}},
      {"code 123456 654321 123456", {"123456", "654321", "123456"}},
      {"password 123 and 12", {}},
      {"动态码 9527 和 密码 0000", {"9527", "0000"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(codes_in(extractor, c.text), c.codes);
  }
}

TEST(CaptchaExtractorTest, SegmentsCarryOffsetsWithinTheText) {
  const CaptchaExtractor extractor;
  auto segments = extractor.extract_segments("auth: 5566");
  ASSERT_TRUE(segments.has_value());
  EXPECT_EQ(*segments, (std::vector<Segment>{{"5566", 6, 10}}));
  auto ranges = extractor.extract("auth: 5566");
  ASSERT_TRUE(ranges.has_value());
  EXPECT_EQ(*ranges, (std::vector<Range>{{6, 10}}));
}

TEST(CaptchaExtractorTest, SurvivesInvalidUtf8AndLongRuns) {
  const CaptchaExtractor extractor;
  std::string text = "code \xff\xfe 1234 \xe4\xbd";
  text.append(100000, '9');
  text += " 4321";
  EXPECT_EQ(codes_in(extractor, text), (std::vector<std::string>{"1234", "999999", "4321"}));
}

}  // namespace
}  // namespace vantorel::text::content_helpers::extractor
