#include "components/text/search_core/schema/token_filters.h"

#include <gtest/gtest.h>

#include "components/text/effective_tokenizer/ngram.h"
#include "components/text/effective_tokenizer/simple.h"
#include "components/text/effective_tokenizer/test_support.h"

namespace vantorel::text::search_core::schema {
namespace {

using effective_tokenizer::drain;
using effective_tokenizer::token;
using effective_tokenizer::ngram::CharNgramSettings;
using effective_tokenizer::ngram::CharNgramTokenizer;

// The chains the n-gram and unigram fields are analysed with.
std::unique_ptr<Tokenizer> bigram_chain() {
  return std::make_unique<LowerCaseFilterWrapper>(
      std::make_unique<CharNgramTokenizer>(CharNgramSettings{2, 2, 2000, 5000}));
}
std::unique_ptr<Tokenizer> unigram_chain() {
  return std::make_unique<LowerCaseFilterWrapper>(std::make_unique<NonAsciiFilterWrapper>(
      std::make_unique<CharNgramTokenizer>(CharNgramSettings{1, 1, 2000, 5000})));
}

struct ChainCase {
  std::string name;
  std::unique_ptr<Tokenizer> (*chain)();
  std::string text;
  std::vector<Token> tokens;
};

class FilterChains : public testing::TestWithParam<ChainCase> {};

TEST_P(FilterChains, KeepOffsetsAndPositionsOfTheInnerStream) {
  const auto& c = GetParam();
  auto stream = c.chain()->token_stream(c.text);
  EXPECT_EQ(drain(*stream), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FilterChains,
    testing::Values(
        ChainCase{"BigramsLowerCased", bigram_chain, "\u00c4B", {token("\u00e4b", 0, 3, 0)}},
        ChainCase{"BigramsLowerCasedFully",
                  bigram_chain,
                  "\u0130X",
                  {token("i\u0307x", 0, 3, 0)}},
        ChainCase{"BigramsTooShort", bigram_chain, "A", {}},
        ChainCase{"AsciiBigramsLowerCased",
                  bigram_chain,
                  "Ab_",
                  {token("ab", 0, 2, 0), token("b_", 1, 3, 1)}},
        // The position of a unigram that passes is its character index.
        ChainCase{"UnigramsDropAscii", unigram_chain, "a\u4e2db", {token("\u4e2d", 1, 4, 1)}},
        ChainCase{"UnigramsOfAsciiText", unigram_chain, "hello", {}},
        ChainCase{"UnigramsLowerCased",
                  unigram_chain,
                  "\u00c9t\u00c9",
                  {token("\u00e9", 0, 2, 0), token("\u00e9", 3, 5, 2)}}),
    [](const auto& info) { return info.param.name; });

TEST(TokenFiltersTest, NonAsciiFilterPassesWholeWordsThatHoldAnyNonAsciiByte) {
  const NonAsciiFilterWrapper filter(std::make_unique<effective_tokenizer::simple::SimpleTokenizer>());
  auto stream = filter.clone()->token_stream("plain caf\u00e9 word \u4e2d\u6587");
  EXPECT_EQ(drain(*stream),
            (std::vector{token("caf\u00e9", 6, 11, 1), token("\u4e2d\u6587", 17, 23, 3)}));
}

TEST(TokenFiltersTest, NonAsciiFilterCountsDroppedTokensAgainstTheInnerLimit) {
  const NonAsciiFilterWrapper filter(
      std::make_unique<CharNgramTokenizer>(CharNgramSettings{1, 1, 2000, 2}));
  auto stream = filter.token_stream("ab\u4e2d");
  EXPECT_EQ(drain(*stream), std::vector<Token>{});
}

}  // namespace
}  // namespace vantorel::text::search_core::schema
