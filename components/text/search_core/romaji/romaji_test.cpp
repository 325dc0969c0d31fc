#include "components/text/search_core/romaji/romaji.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantorel::text::search_core::romaji {
namespace {

using Syllables = std::optional<std::vector<std::string>>;

struct KanaCase {
  std::string name;
  std::string kana;
  std::string romaji;
};

class KanaToRomaji : public testing::TestWithParam<KanaCase> {};

TEST_P(KanaToRomaji, FollowsHepburnWithLongVowelsWrittenOut) {
  EXPECT_EQ(kana_to_romaji(GetParam().kana), GetParam().romaji);
}

INSTANTIATE_TEST_SUITE_P(
    Kana, KanaToRomaji,
    testing::Values(KanaCase{"Kyouto", "きょうと", "kyouto"},
                    KanaCase{"DoubledConsonant", "がっこう", "gakkou"},
                    KanaCase{"ProlongedMarkRepeatsVowel", "ラーメン", "raamen"},
                    KanaCase{"ApostropheAfterNBeforeVowel", "しんいち", "shin'ichi"},
                    KanaCase{"NoApostropheBeforeYa", "こんや", "konya"},
                    KanaCase{"SmallTsuBeforeCh", "かっちゃ", "katcha"},
                    KanaCase{"SmallVowelAfterTe", "ティー", "teii"},
                    KanaCase{"DiAndChe", "ディチェ", "diche"},
                    KanaCase{"FaAndVa", "ファヴァ", "fava"},
                    KanaCase{"VaRowKatakana", "ヷヸヹヺ", "vavivevo"},
                    KanaCase{"LoneProlongedMark", "ー", "-"},
                    KanaCase{"SmallTsuAtEnd", "あっ", "atsu"},
                    KanaCase{"SmallTsuBeforeOtherCharacter", "っa", "tsua"},
                    KanaCase{"SmallTsuBeforeM", "っま", "tsuma"},
                    KanaCase{"TwoSmallTsu", "っっか", "tsukka"},
                    KanaCase{"SmallTsuBeforeProlongedMark", "っー", "tsuu"},
                    KanaCase{"HistoricKana", "ゐゑを", "iewo"},
                    KanaCase{"DzuAndDji", "ぢづ", "jizu"},
                    KanaCase{"SmallKaKe", "ゕゖ", "kake"},
                    KanaCase{"SmallKeKatakanaFoldsToKe", "ヶ", "ke"},
                    KanaCase{"OtherCharactersCopied", "東a", "東a"}),
    [](const auto& info) { return info.param.name; });

TEST(MoraSet, HoldsTheSyllableSpellings) {
  const auto& set = mora_set();
  EXPECT_EQ(set.size(), 199u);
  for (const char* member : {"a", "n", "shi", "tsu", "kya", "ja", "kko", "tcha", "ssha", "tsuma",
                             "tsuwo", "tsumya", "ppyu", "zzu", "jji", "ffu"}) {
    EXPECT_TRUE(set.contains(member)) << member;
  }
  for (const char* absent : {"di", "si", "ti", "tsua", "vvu", "nn", "xa"}) {
    EXPECT_FALSE(set.contains(absent)) << absent;
  }
}

struct SegmentCase {
  std::string name;
  std::string text;
  Syllables syllables;
};

class SegmentRomaji : public testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentRomaji, CutsGreedilyIntoMorae) {
  EXPECT_EQ(segment_romaji(GetParam().text), GetParam().syllables);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SegmentRomaji,
    testing::Values(
        SegmentCase{"Kyouto", "Kyouto", Syllables{{"kyo", "u", "to"}}},
        SegmentCase{"SixLetterMemberNeverTaken", "tsumya", Syllables{{"tsu", "mya"}}},
        SegmentCase{"FiveLetterMember", "tsuma", Syllables{{"tsuma"}}},
        SegmentCase{"Gakkou", "gakkou", Syllables{{"ga", "kko", "u"}}},
        SegmentCase{"Raamen", "RAAMEN", Syllables{{"ra", "a", "me", "n"}}},
        SegmentCase{"Space", "kyo to", std::nullopt},
        SegmentCase{"Apostrophe", "shin'ichi", std::nullopt},
        SegmentCase{"Digit", "ka2", std::nullopt},
        SegmentCase{"NonAsciiLetter", "k\u00e4", std::nullopt},
        SegmentCase{"NotRomaji", "xyz", std::nullopt},
        SegmentCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct TextCase {
  std::string name;
  std::string text;
  std::optional<std::string> romaji;
  std::optional<std::string> syllables;
};

class RomajiText : public testing::TestWithParam<TextCase> {};

TEST_P(RomajiText, TransliteratesJapaneseRunsOnly) {
  EXPECT_EQ(to_romaji_text(GetParam().text), GetParam().romaji);
  EXPECT_EQ(to_romaji_syllables(GetParam().text), GetParam().syllables);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RomajiText,
    testing::Values(
        TextCase{"Empty", "", std::nullopt, std::nullopt},
        TextCase{"PlainAscii", "hello world", std::nullopt, std::nullopt},
        TextCase{"Kana", "きょうと", "kyouto", "kyo u to"},
        TextCase{"DoubledConsonant", "がっこう", "gakkou", "ga kko u"},
        TextCase{"KatakanaWithProlongedMark", "ラーメン", "raamen", "ra a me n"},
        TextCase{"MiddleDotBreaksWords", "コーヒー・カップ", "koohii kappu",
                 "ko o hi i ka ppu"},
        TextCase{"ApostropheKeepsWordWhole", "しんいち", "shin'ichi", "shin'ichi"},
        TextCase{"RunsSeparatedFromLatin", "abcのdef", "abc no def", "abc no def"},
        TextCase{"WhiteSpaceNotDoubled", "cafe らて", "cafe rate", "cafe ra te"},
        TextCase{"FullWidthLatinNormalised", "\uff21\uff22\uff23 xyz", "ABC xyz", "ABC xyz"},
        TextCase{"HalfWidthKatakanaNormalised", "\uff7a\uff70\uff8b\uff70", "koohii",
                 "ko o hi i"},
        TextCase{"KanjiFromDictionary", "東京", "toukyou", "to u kyo u"},
        TextCase{"KanjiWordThenKana", "日本語です", "nihongo desu", "ni ho n go de su"},
        // A lone unknown kanji leaves the text unchanged, so there is nothing to store.
        TextCase{"UnknownKanjiAloneIsUnchanged", "\u9fa5", std::nullopt, std::nullopt},
        TextCase{"UnknownKanjiKeptAsIs", "\u9fa5かな", "\u9fa5 kana", "\u9fa5 ka na"}),
    [](const auto& info) { return info.param.name; });

TEST(Readings, LongestMatchEndsOnCharacterBoundary) {
  const auto plain = readings().longest("東京都庁です", LookupContext::Plain);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->first % 3, 0u);
  EXPECT_GE(plain->first, std::string("東京").size());
  EXPECT_EQ(readings().longest("", LookupContext::Plain), std::nullopt);
  EXPECT_EQ(readings().longest("abc", LookupContext::Plain), std::nullopt);
  // A context byte alone is never a key of its own.
  EXPECT_EQ(readings().longest("abc", LookupContext::AfterNumeral), std::nullopt);
}

TEST(Readings, ReadingsAreKatakana) {
  const auto found = readings().longest("漢字", LookupContext::Plain);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (std::pair<std::size_t, std::string>{std::string("漢字").size(), "カンジ"}));
}

TEST(JapaneseRuns, NumeralBeforeRunUsesCounterReading) {
  // 人 on its own reads "hito", as a counter after a numeral "nin".
  EXPECT_EQ(japanese_runs("人"), (std::vector<JapaneseRun>{{{"hito"}, 0, 3}}));
  EXPECT_EQ(japanese_runs("3人"), (std::vector<JapaneseRun>{{{"nin"}, 1, 4}}));
  EXPECT_EQ(to_romaji_text("3人"), "3 nin");
}

TEST(JapaneseRuns, NumeralInsideRunAfterNumeralIsReadAlone) {
  // "二人" alone is the word "futari"; after "三" the numeral 二 is looked up by itself and the
  // 人 after it is read as a counter.
  EXPECT_EQ(japanese_runs("二人"), (std::vector<JapaneseRun>{{{"futari"}, 0, 6}}));
  EXPECT_EQ(japanese_runs("三二人"), (std::vector<JapaneseRun>{{{"san", "ni", "nin"}, 0, 9}}));
}

TEST(JapaneseRuns, WordAfterWordUsesSuffixReading) {
  // 語 on its own reads "katari"; after another dictionary word it is the suffix "go".
  EXPECT_EQ(japanese_runs("語"), (std::vector<JapaneseRun>{{{"katari"}, 0, 3}}));
  EXPECT_EQ(japanese_runs("露語"), (std::vector<JapaneseRun>{{{"ro", "go"}, 0, 6}}));
}

TEST(JapaneseRuns, RunsAreMaximalStretchesWithByteOffsets) {
  const auto runs = japanese_runs("a かな b カナ〆");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (JapaneseRun{{"kana"}, 2, 8}));
  EXPECT_EQ(runs[1], (JapaneseRun{{"kana"}, 11, 17}));
  EXPECT_TRUE(japanese_runs("plain \u3006 \uff76").empty());
}

TEST(JapaneseRuns, HiraganaAndKatakanaFormSeparatePieces) {
  const auto runs = japanese_runs("ひらがなカタカナ");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].segments, (std::vector<std::string>{"hiragana", "katakana"}));
}

TEST(JapaneseRuns, SmallTsuJoinsTheNextPiece) {
  const auto runs = japanese_runs("カッこ");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].segments, (std::vector<std::string>{"kakko"}));
}

TEST(PushSeparated, AddsOneSpaceUnlessWhiteSpaceIsThere) {
  std::string out;
  push_separated(out, "");
  EXPECT_EQ(out, "");
  push_separated(out, "a");
  push_separated(out, "b");
  push_separated(out, " c");
  push_separated(out, "\u3000");
  push_separated(out, "d");
  EXPECT_EQ(out, "a b c\u3000d");
}

// Checks that the romaji ranges tile the output and both ranges increase.
void expect_tiling(const std::string& romaji, const std::vector<TranslitSpan>& spans) {
  std::size_t romaji_at = 0;
  std::size_t source_at = 0;
  for (const auto& span : spans) {
    EXPECT_EQ(span.translit_start, romaji_at);
    EXPECT_LT(span.translit_start, span.translit_end);
    EXPECT_GE(span.source_start, source_at);
    EXPECT_LT(span.source_start, span.source_end);
    romaji_at = span.translit_end;
    source_at = span.source_end;
  }
  EXPECT_EQ(romaji_at, romaji.size());
}

TEST(RomajiOffsets, MapEachCopiedCharacterAndEachRunBack) {
  const std::string text = "é東京へgo";  // the run's nine bytes read "toukyouhe"
  const auto result = to_romaji_text_with_offsets(text);
  ASSERT_TRUE(result.has_value());
  const auto& [romaji, spans] = *result;
  EXPECT_EQ(romaji, "étoukyouhego");
  expect_tiling(romaji, spans);
  EXPECT_EQ(spans, (std::vector<TranslitSpan>{
                       {0, 2, 0, 2},      // é
                       {2, 11, 2, 11},    // the whole run 東京へ
                       {11, 12, 11, 12},  // g
                       {12, 13, 12, 13},  // o
                   }));
}

TEST(RomajiOffsets, LoneMiddleDotAddsNoSpanAndNoText) {
  const auto result = to_romaji_text_with_offsets("a・b");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->first, "ab");
  EXPECT_EQ(result->second,
            (std::vector<TranslitSpan>{{0, 1, 0, 1}, {1, 2, 4, 5}}));
}

TEST(RomajiOffsets, AbsentWithoutJapanese) {
  EXPECT_EQ(to_romaji_text_with_offsets(""), std::nullopt);
  EXPECT_EQ(to_romaji_text_with_offsets("plain text"), std::nullopt);
  // No normalisation here: full-width letters are not a run.
  EXPECT_EQ(to_romaji_text_with_offsets("\uff21\uff22"), std::nullopt);
}

TEST(RomajiOffsets, NoSpaceInsideARun) {
  const auto result = to_romaji_text_with_offsets("コーヒー・カップ");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->first, "koohiikappu");
  expect_tiling(result->first, result->second);
  ASSERT_EQ(result->second.size(), 1u);
}

TEST(Romaji, ConcurrentFirstCallsAgree) {
  std::vector<std::optional<std::string>> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] { results[i] = to_romaji_syllables("東京のがっこう"); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
  EXPECT_EQ(results[0], "to u kyo u no ga kko u");
}

}  // namespace
}  // namespace vantorel::text::search_core::romaji
