#include "components/text/effective_tokenizer/ngram.h"

#include <gtest/gtest.h>

#include "components/base/text/utf8.h"
#include "components/text/effective_tokenizer/test_support.h"

namespace vantorel::text::effective_tokenizer::ngram {
namespace {

struct NgramCase {
  std::string name;
  CharNgramSettings settings;
  std::string text;
  std::vector<Token> tokens;
};

class CharNgramTokenizerCuts : public testing::TestWithParam<NgramCase> {};

TEST_P(CharNgramTokenizerCuts, GramsByLengthThenLeftToRight) {
  const auto& c = GetParam();
  auto stream = CharNgramTokenizer(c.settings).stream(c.text);
  EXPECT_EQ(drain(stream), c.tokens);
}

constexpr CharNgramSettings kBigrams{2, 2, 2000, 5000};

INSTANTIATE_TEST_SUITE_P(
    Texts, CharNgramTokenizerCuts,
    testing::Values(
        NgramCase{"SpacesCount",
                  kBigrams,
                  "ab c",
                  {token("ab", 0, 2, 0), token("b ", 1, 3, 1), token(" c", 2, 4, 2)}},
        NgramCase{"ShorterThanMinGram", kBigrams, "A", {}},
        NgramCase{"Empty", kBigrams, "", {}},
        NgramCase{"CaseKept", kBigrams, "\u00c4B", {token("\u00c4B", 0, 3, 0)}},
        NgramCase{"MultiByteCharacters",
                  kBigrams,
                  "\u4e2d\u6587a",
                  {token("\u4e2d\u6587", 0, 6, 0), token("\u6587a", 3, 7, 1)}},
        NgramCase{"SeveralLengths",
                  {1, 3, 2000, 5000},
                  "abcd",
                  {token("a", 0, 1, 0), token("b", 1, 2, 1), token("c", 2, 3, 2),
                   token("d", 3, 4, 3), token("ab", 0, 2, 4), token("bc", 1, 3, 5),
                   token("cd", 2, 4, 6), token("abc", 0, 3, 7), token("bcd", 1, 4, 8)}},
        NgramCase{"MaxGramLongerThanText",
                  {2, 10, 2000, 5000},
                  "abc",
                  {token("ab", 0, 2, 0), token("bc", 1, 3, 1), token("abc", 0, 3, 2)}},
        NgramCase{"MaxTokens",
                  {2, 2, 2000, 2},
                  "abcd",
                  {token("ab", 0, 2, 0), token("bc", 1, 3, 1)}},
        NgramCase{"MaxCharsAscii", {2, 2, 3, 5000}, "abcdef",
                  {token("ab", 0, 2, 0), token("bc", 1, 3, 1)}},
        NgramCase{"MaxCharsMultiByte",
                  {1, 1, 2, 5000},
                  "\u00e9\u4e2da",
                  {token("\u00e9", 0, 2, 0), token("\u4e2d", 2, 5, 1)}}),
    [](const auto& info) { return info.param.name; });

TEST(CharNgramTokenizerTest, CutsOnlyTheLeadingCharactersOfALongText) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += (i % 2 == 0) ? "\u00e9" : "x";
  auto stream = CharNgramTokenizer(kBigrams).stream(text);
  const auto grams = drain(stream);
  ASSERT_EQ(grams.size(), 1999u);
  EXPECT_EQ(grams.back().offset_to, base::text::byte_length_of_chars(text, 2000));
  EXPECT_EQ(grams.back().position, 1998u);
}

TEST(CharNgramTokenizerTest, RefusesSettingsNoAnalyzerCanUse) {
  EXPECT_EQ(settings_error({0, 2, 10, 10}), "min_gram must be >= 1");
  EXPECT_EQ(settings_error({3, 2, 10, 10}), "max_gram must be >= min_gram");
  EXPECT_EQ(settings_error({2, 2, 10, 10}), std::nullopt);
}

TEST(CharNgramTokenizerTest, ClonesKeepTheirSettings) {
  const auto clone = CharNgramTokenizer({1, 1, 2000, 5000}).clone();
  auto stream = clone->token_stream("xy");
  EXPECT_EQ(drain(*stream), (std::vector{token("x", 0, 1, 0), token("y", 1, 2, 1)}));
}

}  // namespace
}  // namespace vantorel::text::effective_tokenizer::ngram
