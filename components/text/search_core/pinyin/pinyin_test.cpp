#include "components/text/search_core/pinyin/pinyin.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantorel::text::search_core::pinyin {
namespace {

using Syllables = std::optional<std::vector<std::string>>;

struct ReadingCase {
  std::string name;
  char32_t c;
  std::optional<std::string_view> reading;
};

class DefaultReadings : public testing::TestWithParam<ReadingCase> {};

TEST_P(DefaultReadings, ArePlainWithUmlautKept) {
  EXPECT_EQ(reading_of(GetParam().c), GetParam().reading);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, DefaultReadings,
    testing::Values(ReadingCase{"Zhong", U'\u4e2d', "zhong"}, ReadingCase{"Guo", U'\u56fd', "guo"},
                    // Characters with several readings give their common one.
                    ReadingCase{"ChangAsZhang", U'\u957f', "zhang"},
                    ReadingCase{"HangAsXing", U'\u884c', "xing"},
                    ReadingCase{"Lv", U'\u7eff', "l\u00fc"}, ReadingCase{"Nv", U'\u5973', "n\u00fc"},
                    ReadingCase{"IdeographicZero", U'\u3007', "ling"},
                    ReadingCase{"ExtensionB", U'\U00020001', "qi"},
                    ReadingCase{"LatinLetter", U'a', std::nullopt},
                    ReadingCase{"Accented", U'\u00e9', std::nullopt},
                    ReadingCase{"Kana", U'\u3042', std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct SegmentCase {
  std::string name;
  std::string query;
  Syllables syllables;
};

class SegmentPinyin : public testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentPinyin, CutsGreedilyByTheLongestSyllable) {
  EXPECT_EQ(segment_pinyin(GetParam().query), GetParam().syllables);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SegmentPinyin,
    testing::Values(
        SegmentCase{"Zhongguo", "zhongguo", Syllables{{"zhong", "guo"}}},
        SegmentCase{"XianIsOneSyllable", "xian", Syllables{{"xian"}}},
        SegmentCase{"NoBacktracking", "fangan", Syllables{{"fang", "an"}}},
        SegmentCase{"Nihao", "nihao", Syllables{{"ni", "hao"}}},
        SegmentCase{"UpperCaseLowered", "NiHao", Syllables{{"ni", "hao"}}},
        SegmentCase{"Beijing", "beijing", Syllables{{"bei", "jing"}}},
        SegmentCase{"SingleLetter", "a", Syllables{{"a"}}},
        SegmentCase{"Lu", "lu", Syllables{{"lu"}}},
        SegmentCase{"NoUmlautSpelling", "lv", std::nullopt},
        SegmentCase{"Space", "ni hao", std::nullopt},
        SegmentCase{"Digit", "ni3hao", std::nullopt},
        SegmentCase{"Apostrophe", "xi'an", std::nullopt},
        SegmentCase{"NonAscii", "n\u00fc", std::nullopt},
        SegmentCase{"NoSyllableLeft", "hello", std::nullopt},
        SegmentCase{"NoSyllableAtAll", "zzz", std::nullopt},
        SegmentCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(SyllableSetTest, HoldsReadingsOfTheMainIdeographBlocksOnly) {
  const auto& set = syllable_set();
  EXPECT_TRUE(set.contains("zhuang"));
  EXPECT_TRUE(set.contains("l\u00fc"));
  EXPECT_FALSE(set.contains("lv"));
  for (const auto syllable : set) EXPECT_LE(syllable.size(), 6u + 1u) << syllable;  // "ü" is 2 bytes
}

TEST(SyllableSetTest, IsBuiltOnceForConcurrentFirstCallers) {
  std::vector<const std::unordered_set<std::string_view>*> seen(4);
  {
    std::vector<std::jthread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &syllable_set(); });
  }
  for (const auto* set : seen) EXPECT_EQ(set, &syllable_set());
}

struct SyllablesCase {
  std::string name;
  std::string text;
  std::optional<std::string> pinyin;
};

class ToPinyinSyllables : public testing::TestWithParam<SyllablesCase> {};

TEST_P(ToPinyinSyllables, GivesEachReadingAsAWordAndKeepsOtherRuns) {
  EXPECT_EQ(to_pinyin_syllables(GetParam().text), GetParam().pinyin);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToPinyinSyllables,
    testing::Values(
        SyllablesCase{"TrailingLatin", "\u4f60\u597dworld", "ni hao world"},
        SyllablesCase{"PunctuationKept",
                      "Hello\uff0c\u4e16\u754c!",
                      "Hello\uff0c shi jie !"},
        SyllablesCase{"Country", "\u4e2d\u56fd", "zhong guo"},
        SyllablesCase{"Polyphones", "\u957f\u884c", "zhang xing"},
        SyllablesCase{"Umlaut", "\u7eff\u5973", "l\u00fc n\u00fc"},
        SyllablesCase{"IdeographicZero", "\u4e8c\u3007\u4e8c", "er ling er"},
        SyllablesCase{"SpacesKeptInsideAPiece", "\u4e2d a b \u6587", "zhong  a b  wen"},
        SyllablesCase{"Ascii", "hello", std::nullopt},
        SyllablesCase{"Empty", "", std::nullopt},
        SyllablesCase{"NoReading", "\u00e9", std::nullopt},
        SyllablesCase{"KanaOnly", "\u3072\u3089\u304c\u306a", std::nullopt}),
    [](const auto& info) { return info.param.name; });

using Spans = std::vector<TranslitSpan>;

struct OffsetsCase {
  std::string name;
  std::string text;
  std::optional<std::pair<std::string, Spans>> result;
};

class ToPinyinTextWithOffsets : public testing::TestWithParam<OffsetsCase> {};

TEST_P(ToPinyinTextWithOffsets, MapsEveryPieceBackToItsCharacter) {
  EXPECT_EQ(to_pinyin_text_with_offsets(GetParam().text), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToPinyinTextWithOffsets,
    testing::Values(
        OffsetsCase{"Nihao", "\u4f60\u597d", std::pair{"nihao", Spans{{0, 2, 0, 3}, {2, 5, 3, 6}}}},
        OffsetsCase{"OtherCharacterStandsForItself",
                    "\u597da",
                    std::pair{"haoa", Spans{{0, 3, 0, 3}, {3, 4, 3, 4}}}},
        OffsetsCase{"MultiByteWithoutReading",
                    "\u00e9\u7eff",
                    std::pair{"\u00e9l\u00fc", Spans{{0, 2, 0, 2}, {2, 5, 2, 5}}}},
        OffsetsCase{"Xian",
                    "\u897f\u5b89",
                    std::pair{"xian", Spans{{0, 2, 0, 3}, {2, 4, 3, 6}}}},
        OffsetsCase{"Ascii", "hao", std::nullopt},
        OffsetsCase{"Empty", "", std::nullopt},
        OffsetsCase{"NoReading", "\u00e9t\u00e9", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(ToPinyinTextWithOffsetsTest, SpansCoverBothSidesInOrderWithoutOverlap) {
  const std::string text = "\u6211\u7231 Vantorel\uff0c\u4ed6\u4e5f\u662f!\xff\u4e2d";
  const auto result = to_pinyin_text_with_offsets(text);
  ASSERT_TRUE(result);
  const auto& [out, spans] = *result;
  ASSERT_FALSE(spans.empty());
  std::size_t translit = 0;
  std::size_t source = 0;
  for (const auto& span : spans) {
    EXPECT_EQ(span.translit_start, translit);
    EXPECT_EQ(span.source_start, source);
    EXPECT_LT(span.translit_start, span.translit_end);
    EXPECT_LT(span.source_start, span.source_end);
    translit = span.translit_end;
    source = span.source_end;
  }
  EXPECT_EQ(translit, out.size());
  EXPECT_EQ(source, text.size());
  EXPECT_EQ(out, "woai Vantorel\uff0ctayeshi!\xffzhong");
}

}  // namespace
}  // namespace vantorel::text::search_core::pinyin
