#include "components/text/search_core/query/fuzzy_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "components/base/text/utf8.h"

namespace vantorel::text::search_core::query {
namespace {

struct MatchCase {
  std::string name;
  std::string query;
  FuzzyOptions options;
  std::string term;
  bool matches;
};

constexpr FuzzyOptions kWhole(std::uint8_t distance) { return {false, false, distance}; }
constexpr FuzzyOptions kSwapOne(std::uint8_t distance) { return {true, false, distance}; }
constexpr FuzzyOptions kPrefix(std::uint8_t distance) { return {false, true, distance}; }
constexpr FuzzyOptions kPrefixSwapOne(std::uint8_t distance) { return {true, true, distance}; }

class FuzzyMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(FuzzyMatch, CountsEditsInCharacters) {
  const auto& param = GetParam();
  FuzzyMatcher matcher(param.query, param.options);
  EXPECT_EQ(matcher.matches(param.term), param.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzyMatch,
    testing::Values(MatchCase{"Identical", "hello", kWhole(0), "hello", true},
                    MatchCase{"DeletionWithinOne", "hello", kWhole(1), "helo", true},
                    MatchCase{"DeletionBeyondZero", "hello", kWhole(0), "helo", false},
                    MatchCase{"InsertionWithinOne", "hello", kWhole(1), "helllo", true},
                    MatchCase{"SubstitutionWithinOne", "hello", kWhole(1), "hallo", true},
                    MatchCase{"TwoSubstitutionsBeyondOne", "hello", kWhole(1), "hxllx", false},
                    MatchCase{"TwoSubstitutionsWithinTwo", "hello", kWhole(2), "hxllx", true},
                    MatchCase{"KittenSittingIsThree", "kitten", kWhole(2), "sitting", false},
                    MatchCase{"KittenSittingWithinThree", "kitten", kWhole(3), "sitting", true},
                    MatchCase{"FlawLawnIsTwo", "flaw", kWhole(2), "lawn", true},
                    MatchCase{"TooLongByLength", "hello", kWhole(1), "hellooo", false},
                    MatchCase{"TooShortByLength", "hello", kWhole(1), "hel", false},
                    MatchCase{"SwapIsOneWithTransposition", "hello", kSwapOne(1), "hlelo", true},
                    MatchCase{"SwapIsTwoWithoutTransposition", "hello", kWhole(1), "hlelo", false},
                    MatchCase{"SwapWithinTwoWithoutTransposition", "hello", kWhole(2), "hlelo",
                              true},
                    MatchCase{"SwapAtStart", "ab", kSwapOne(1), "ba", true},
                    MatchCase{"TwoSwaps", "abcd", kSwapOne(2), "badc", true},
                    MatchCase{"TwoSwapsBeyondOne", "abcd", kSwapOne(1), "badc", false},
                    MatchCase{"SwappedPairNotEditedAgain", "ca", kSwapOne(2), "abc", false},
                    MatchCase{"PrefixExact", "hel", kPrefix(0), "hello", true},
                    MatchCase{"PrefixWithSubstitution", "hal", kPrefix(1), "hello", true},
                    MatchCase{"PrefixWithInsertion", "hll", kPrefix(1), "hello", true},
                    MatchCase{"PrefixTooFar", "hxx", kPrefix(1), "hello", false},
                    MatchCase{"PrefixTermShorterThanQuery", "hello", kPrefix(1), "hel", false},
                    MatchCase{"PrefixTermShorterWithinTwo", "hello", kPrefix(2), "hel", true},
                    MatchCase{"PrefixLongTerm", "inter", kPrefix(0), "internationalization", true},
                    MatchCase{"PrefixWithSwap", "abc", kPrefixSwapOne(1), "bacd", true},
                    MatchCase{"PrefixSwapWithoutTransposition", "abc", kPrefix(1), "bacd", false},
                    MatchCase{"PrefixIsNotWhole", "hel", kWhole(1), "hello", false},
                    MatchCase{"AccentIsOneCharacter", "café", kWhole(1), "cafe", true},
                    MatchCase{"AccentBeyondZero", "café", kWhole(0), "cafe", false},
                    MatchCase{"CjkDeletion", "日本語", kWhole(1), "日本", true},
                    MatchCase{"CjkSwap", "日本語", kSwapOne(1), "本日語", true},
                    MatchCase{"ThreeAccentsAreThreeEdits", "äöü", kWhole(2), "aou", false},
                    MatchCase{"ThreeAccentsWithinThree", "äöü", kWhole(3), "aou", true},
                    MatchCase{"LengthInCharactersNotBytes", "日本語x", kWhole(1), "日本語", true},
                    MatchCase{"ShortInCharactersLongInBytes", "abcd", kWhole(2), "日本", false},
                    MatchCase{"PrefixOfNonAsciiTerm", "日本", kPrefix(0), "日本語です", true},
                    MatchCase{"EmptyBoth", "", kWhole(0), "", true},
                    MatchCase{"EmptyQueryNonEmptyTerm", "", kWhole(0), "a", false},
                    MatchCase{"EmptyQueryWithinOne", "", kWhole(1), "a", true},
                    MatchCase{"EmptyQueryPrefixMatchesAll", "", kPrefix(0), "anything", true},
                    MatchCase{"EmptyTerm", "abc", kWhole(2), "", false},
                    MatchCase{"EmptyTermWithinThree", "abc", kWhole(3), "", true},
                    MatchCase{"PrefixEmptyTermWithinTwo", "ab", kPrefix(2), "", true},
                    MatchCase{"PrefixEmptyTermBeyondOne", "ab", kPrefix(1), "", false},
                    MatchCase{"IllFormedBytesEqualThemselves", "a\xff", kWhole(0), "a\xff", true},
                    MatchCase{"IllFormedBytesDiffer", "a\xff", kWhole(0), "a\xfe", false},
                    MatchCase{"IllFormedByteIsNotReplacementCharacter", "\xff", kWhole(0),
                              "\xef\xbf\xbd", false}),
    [](const auto& info) { return info.param.name; });

// The whole edit table, without bands or early exits.
std::size_t reference_distance(const std::u32string& a, const std::u32string& b, bool transpose) {
  std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) t[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) t[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      t[i][j] = std::min(
          {t[i - 1][j] + 1, t[i][j - 1] + 1, t[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (transpose && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        t[i][j] = std::min(t[i][j], t[i - 2][j - 2] + 1);
      }
    }
  }
  return t[a.size()][b.size()];
}

bool reference_matches(const std::u32string& query, const std::u32string& term,
                       FuzzyOptions options) {
  if (!options.prefix) {
    return reference_distance(query, term, options.transposition_cost_one) <= options.distance;
  }
  for (std::size_t n = 0; n <= term.size(); ++n) {
    if (reference_distance(query, term.substr(0, n), options.transposition_cost_one) <=
        options.distance) {
      return true;
    }
  }
  return false;
}

TEST(FuzzyMatcherTest, OneMatcherAgreesWithTheWholeTableOnEveryTerm) {
  // A small alphabet with multi-byte characters makes near misses, swaps and length differences
  // in bytes and in characters common.
  const std::u32string alphabet = U"abcé日";
  std::mt19937 random(20261218);
  const auto word = [&](std::size_t max_length) {
    std::u32string w(std::uniform_int_distribution<std::size_t>(0, max_length)(random), U'a');
    for (auto& c : w) c = alphabet[random() % alphabet.size()];
    return w;
  };
  const auto utf8 = [](const std::u32string& w) {
    std::string out;
    for (const char32_t c : w) base::text::append_utf8(out, c);
    return out;
  };
  std::size_t matched = 0;
  std::size_t checked = 0;
  for (int round = 0; round < 60; ++round) {
    const auto query = word(7);
    for (const bool transpose : {false, true}) {
      for (const bool prefix : {false, true}) {
        for (const std::uint8_t distance : {0, 1, 2, 3}) {
          const FuzzyOptions options{transpose, prefix, distance};
          FuzzyMatcher matcher(utf8(query), options);
          for (int k = 0; k < 40; ++k) {
            const auto term = word(9);
            const bool expected = reference_matches(query, term, options);
            ASSERT_EQ(matcher.matches(utf8(term)), expected)
                << "query " << utf8(query) << " term " << utf8(term) << " transpose " << transpose
                << " prefix " << prefix << " distance " << int{distance};
            matched += expected;
            ++checked;
          }
        }
      }
    }
  }
  // Both answers must be well represented for the comparison to mean anything.
  EXPECT_GT(matched, checked / 20);
  EXPECT_LT(matched, checked - checked / 20);
}

}  // namespace
}  // namespace vantorel::text::search_core::query
