#include "components/text/effective_tokenizer/simple.h"

#include <gtest/gtest.h>

#include "components/text/effective_tokenizer/test_support.h"

namespace vantorel::text::effective_tokenizer::simple {
namespace {

struct SimpleCase {
  std::string name;
  std::string text;
  std::vector<Token> tokens;
};

class SimpleTokenizerCuts : public testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleTokenizerCuts, WordsWithByteOffsetsAndGaplessPositions) {
  const auto& c = GetParam();
  auto stream = SimpleTokenizer{}.stream(c.text);
  EXPECT_EQ(stream.token().position, kNoPosition);
  EXPECT_EQ(drain(stream), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SimpleTokenizerCuts,
    testing::Values(
        // Ideographs, underscores and digits join a word; superscript two is numeric (No).
        SimpleCase{"MixedScripts",
                   "Hello, \u4e16\u754c_x1 \u00b2",
                   {token("Hello", 0, 5, 0), token("\u4e16\u754c_x1", 7, 16, 1),
                    token("\u00b2", 17, 19, 2)}},
        SimpleCase{"Empty", "", {}},
        SimpleCase{"OnlySeparators", "\u2014, !", {}},
        SimpleCase{"CaseKept", "ABC def", {token("ABC", 0, 3, 0), token("def", 4, 7, 1)}},
        SimpleCase{"KanaHangulAccents",
                   "\u3072\u3089\u304c\u306a-\ud55c\uad6d\uc5b4 caf\u00e9.",
                   {token("\u3072\u3089\u304c\u306a", 0, 12, 0),
                    token("\ud55c\uad6d\uc5b4", 13, 22, 1), token("caf\u00e9", 23, 28, 2)}},
        // Roman numeral twelve is a letter number (Nl); an ill-formed byte separates words.
        SimpleCase{"LetterNumberAndIllFormedByte",
                   "\u216b\xff"
                   "a1\n\tb",
                   {token("\u216b", 0, 3, 0), token("a1", 4, 6, 1), token("b", 8, 9, 2)}}),
    [](const auto& info) { return info.param.name; });

TEST(SimpleTokenizerTest, StreamsFromTheTokenizerInterfaceMatchTheDirectOnes) {
  const std::unique_ptr<Tokenizer> tokenizer = SimpleTokenizer{}.clone();
  auto boxed = tokenizer->token_stream("one two");
  auto direct = SimpleTokenizer{}.stream("one two");
  EXPECT_EQ(drain(*boxed), drain(direct));
}

}  // namespace
}  // namespace vantorel::text::effective_tokenizer::simple
