#include "components/text/content_helpers/extractor/regex_extractor.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::text::content_helpers::extractor {
namespace {

TEST(RegexExtractorTest, NoPatternsFindNothing) {
  auto extractor = RegexExtractor::create({});
  ASSERT_TRUE(extractor.has_value());
  EXPECT_EQ(extractor->extract("anything at all"), std::vector<Range>{});
}

TEST(RegexExtractorTest, ResultsAreGroupedByExpressionNotSorted) {
  auto extractor = RegexExtractor::create({"b+", "a"});
  ASSERT_TRUE(extractor.has_value());
  EXPECT_EQ(*extractor->extract("abba a"), (std::vector<Range>{{1, 3}, {0, 1}, {3, 4}, {5, 6}}));
}

TEST(RegexExtractorTest, EqualRangesDropOnlyWhenAdjacent) {
  auto same = RegexExtractor::create({"ab", "a."});
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(*same->extract("ab"), (std::vector<Range>{{0, 2}}));
  auto apart = RegexExtractor::create({"ab", "x", "ab"});
  ASSERT_TRUE(apart.has_value());
  EXPECT_EQ(*apart->extract("ab x"), (std::vector<Range>{{0, 2}, {3, 4}, {0, 2}}));
}

TEST(RegexExtractorTest, EmptyMatchesAreNotRepeatedAtAMatchEnd) {
  auto extractor = RegexExtractor::create({"a*"});
  ASSERT_TRUE(extractor.has_value());
  EXPECT_EQ(*extractor->extract("baab"), (std::vector<Range>{{0, 0}, {1, 3}, {4, 4}}));
}

TEST(RegexExtractorTest, AnyPatternThatDoesNotCompileFailsConstruction) {
  auto each = RegexExtractor::create({"ok", "(unclosed", "fine"});
  ASSERT_FALSE(each.has_value());
  EXPECT_EQ(each.error().kind, ErrorKind::Regex);
  EXPECT_NE(each.error().message.find("missing closing parenthesis"), std::string::npos)
      << each.error().message;
  auto joined = RegexExtractor::combined({"ok", "(unclosed"});
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error().kind, ErrorKind::Regex);
}

TEST(RegexExtractorTest, CombinedJoinsThePatternsIntoOneAlternation) {
  auto extractor = RegexExtractor::combined({"cat", "dog"});
  ASSERT_TRUE(extractor.has_value());
  EXPECT_EQ(*extractor->extract("dog cat"), (std::vector<Range>{{0, 3}, {4, 7}}));
}

struct CaptchaCase {
  const char* text;
  std::vector<std::string> codes;
};

TEST(RegexExtractorTest, CaptchaPatternNeedsAWordBoundaryOnlyAfterTheDigits) {
  const auto captcha = RegexExtractor::captcha();
  const CaptchaCase cases[] = {
      {"1234567", {"234567"}},   {"123456abc", {}},
      {"abc1234", {"1234"}},     {"123", {}},
      {"1234.56", {"1234"}},     {"１２３４５６", {"１２３４５６"}},
      {"code ٤٥٦٧٨", {"٤٥٦٧٨"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto segments = captcha.extract_segments(c.text);
    ASSERT_TRUE(segments.has_value());
    std::vector<std::string> codes;
    for (const auto& s : *segments) {
      EXPECT_EQ(std::string(c.text).substr(s.start, s.end - s.start), s.text);
      codes.push_back(s.text);
    }
    EXPECT_EQ(codes, c.codes);
  }
}

TEST(RegexExtractorTest, InvalidUtf8NeverMatchesAndNeverFails) {
  const auto captcha = RegexExtractor::captcha();
  auto ranges = captcha.extract(std::string("\xff\xfe 1234 \xc3"));
  ASSERT_TRUE(ranges.has_value());
  EXPECT_EQ(*ranges, (std::vector<Range>{{3, 7}}));
}

TEST(RegexExtractorTest, CatastrophicBacktrackingStopsAtTheMatchLimit) {
  auto extractor = RegexExtractor::create({"(a|a)*b", "x"});
  ASSERT_TRUE(extractor.has_value());
  // The "b" at the end defeats the quick check for a required character.
  std::string text(5000, 'a');
  text += " x b";
  auto ranges = extractor->extract(text);
  ASSERT_TRUE(ranges.has_value());
  // The first expression gives up; the second still runs.
  EXPECT_EQ(*ranges, (std::vector<Range>{{5001, 5002}}));
}

}  // namespace
}  // namespace vantorel::text::content_helpers::extractor
