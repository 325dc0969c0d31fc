#include "components/text/search_core/snippet/snippet.h"

#include <gtest/gtest.h>

namespace vantorel::text::search_core::snippet {
namespace {

using Ranges = std::vector<Range>;

struct SnippetCase {
  std::string name;
  std::string fragment;
  Ranges bytes;
  Ranges chars;
};

class SnippetFrom : public testing::TestWithParam<SnippetCase> {};

TEST_P(SnippetFrom, MergesByteRangesIntoCharacterRanges) {
  const auto& param = GetParam();
  const auto snippet = SearchSnippet::from(Snippet{param.fragment, param.bytes});
  EXPECT_EQ(snippet.fragment, param.fragment);
  EXPECT_EQ(snippet.highlighted, param.chars);
}

// "a好b": 'a' is byte 0, 好 bytes 1 to 4, 'b' byte 4.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SnippetFrom,
    testing::Values(
        SnippetCase{"WideCharacterIsOneIndex", "a好b", {{1, 4}}, {{1, 2}}},
        SnippetCase{"OverlappingMerge", "a好b", {{0, 4}, {1, 5}}, {{0, 3}}},
        SnippetCase{"NoRanges", "a好b", {}, {}},
        SnippetCase{"SortedAndDeduplicated", "a好b", {{4, 5}, {0, 1}, {4, 5}}, {{0, 1}, {2, 3}}},
        SnippetCase{"TouchingStayApart", "a好b", {{0, 1}, {1, 4}}, {{0, 1}, {1, 2}}},
        SnippetCase{"ContainedRangeAbsorbed", "a好b", {{0, 5}, {1, 4}}, {{0, 3}}},
        SnippetCase{"EndInsideCharacterRoundsUp", "a好b", {{0, 2}}, {{0, 2}}},
        SnippetCase{"StartInsideCharacterRoundsUp", "a好b", {{2, 5}}, {{2, 3}}},
        SnippetCase{"EndPastFragmentIsCharacterCount", "a好b", {{4, 9}}, {{2, 3}}},
        SnippetCase{"EmptyFragment", "", {{0, 3}, {5, 7}}, {{0, 0}, {0, 0}}},
        SnippetCase{"IllFormedByteIsOneCharacter",
                    "\xff"
                    "ab",
                    {{1, 3}},
                    {{1, 3}}}),
    [](const auto& info) { return info.param.name; });

struct HighlightCase {
  std::string name;
  std::string text;
  std::string query;
  Ranges ranges;
};

class PinyinHighlight : public testing::TestWithParam<HighlightCase> {};

TEST_P(PinyinHighlight, MarksTheCharactersBehindEachHit) {
  EXPECT_EQ(highlight_pinyin_ranges(GetParam().text, GetParam().query), GetParam().ranges);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, PinyinHighlight,
    testing::Values(
        HighlightCase{"OneReading", "你好世界", "hao", {{1, 2}}},
        HighlightCase{"TwoReadings", "你好世界", "nihao", {{0, 2}}},
        HighlightCase{"PartOfAReadingMarksTheCharacter", "你好世界", "ao", {{1, 2}}},
        HighlightCase{"QueryLowered", "你好世界", "NIHAO", {{0, 2}}},
        HighlightCase{"AcrossReadingsInTheMiddle", "你好世界", "haoshi", {{1, 3}}},
        HighlightCase{"NoMatch", "你好世界", "shijiex", {}},
        HighlightCase{"EveryHit", "你好你好", "hao", {{1, 2}, {3, 4}}},
        HighlightCase{"TouchingHitsStayApart", "你好好", "hao", {{1, 2}, {2, 3}}},
        HighlightCase{"OverlappingHitsMerge", "哈哈哈", "haha", {{0, 3}}},
        HighlightCase{"UnchangedCharactersMatchToo", "ni你好", "ni", {{0, 2}, {2, 3}}},
        HighlightCase{"NoChineseCharacter", "hello", "hello", {}},
        HighlightCase{"EmptyQuery", "你好", "", {}},
        HighlightCase{"QueryLongerThanTransliteration", "你", "nihaoma", {}},
        HighlightCase{"NonAsciiQuery", "中ää", "ä", {{1, 2}, {2, 3}}},
        HighlightCase{"TextLowered", "中Ää", "ä", {{1, 2}, {2, 3}}},
        // Lower-casing shrinks the Kelvin sign from three bytes to one and grows "İ" from two
        // to three; the hit must still land on the character it matched.
        HighlightCase{"CharacterShrinksWhenLowered", "中\u212a好", "hao", {{2, 3}}},
        HighlightCase{"CharacterGrowsWhenLowered", "中\u0130好", "\u0130", {{1, 2}}},
        // A word-final capital sigma lowers to "ς" in context.
        HighlightCase{"FinalSigmaInContext", "中ΑΣ", "ας", {{1, 3}}},
        // Two ill-formed bytes become one replacement character when the whole text is lowered.
        HighlightCase{"IllFormedBytesKeepTheirPlace",
                      "中\xe4\xb8"
                      "a",
                      "a",
                      {{3, 4}}}),
    [](const auto& info) { return info.param.name; });

class RomajiHighlight : public testing::TestWithParam<HighlightCase> {};

TEST_P(RomajiHighlight, MarksTheRunBehindEachHit) {
  EXPECT_EQ(highlight_romaji_ranges(GetParam().text, GetParam().query), GetParam().ranges);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, RomajiHighlight,
    testing::Values(HighlightCase{"WholeRun", "さくら", "sakura", {{0, 3}}},
                    HighlightCase{"QueryLowered", "さくら", "SAKURA", {{0, 3}}},
                    HighlightCase{"PartOfARunMarksTheRun", "さくら", "kura", {{0, 3}}},
                    HighlightCase{"CharactersAroundARun", "é東京へgo", "go", {{4, 6}}},
                    HighlightCase{"RunBetweenCopiedCharacters", "é東京へgo", "toukyou", {{1, 4}}},
                    HighlightCase{"HitAcrossRunAndCopiedCharacter", "é東京へgo", "heg", {{1, 5}}},
                    HighlightCase{"NoJapanese", "plain text", "plain", {}},
                    HighlightCase{"EmptyQuery", "さくら", "", {}},
                    HighlightCase{"NoMatch", "さくら", "sakure", {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vantorel::text::search_core::snippet
