#pragma once

// Romaji transliteration, so that Japanese text can be found by its romaji typed in Latin
// letters. Kana become Hepburn romaji with long vowels written out; kanji are read through a
// reading dictionary built into the executable. Romaji is cut into syllables by one function on
// both sides of the index, so a query's syllables line up with the stored ones. Every operation
// answers nullopt for a text it does not apply to; none fails. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "components/text/search_core/pinyin/pinyin.h"

namespace vantorel::text::search_core::romaji {

// Which entries a dictionary lookup reads: the word on its own, directly after a numeral, or
// directly after another dictionary word.
enum class LookupContext { Plain, AfterNumeral, AfterWord };

// The reading dictionary: written forms (with an optional context byte) to katakana readings.
class Readings {
 public:
  Readings(std::vector<std::uint8_t> map, std::vector<std::uint8_t> store);

  // The longest written form that is a prefix of `text` and ends on a character boundary, as
  // (its length in bytes, its reading in katakana); nullopt when none is.
  std::optional<std::pair<std::size_t, std::string>> longest(std::string_view text,
                                                            LookupContext context) const;

 private:
  std::vector<std::uint8_t> map_;
  std::vector<std::uint8_t> store_;
};

// The process-wide dictionary, decompressed on the first call.
const Readings& readings();

// One run of Japanese characters: the romaji of its pieces and its byte range in the text.
struct JapaneseRun {
  std::vector<std::string> segments;
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const JapaneseRun&, const JapaneseRun&) = default;
};

// The runs of Japanese characters in `text`, in text order.
std::vector<JapaneseRun> japanese_runs(std::string_view text);

// Kana as Hepburn romaji ("きょうと" gives "kyouto"); other characters are copied.
std::string kana_to_romaji(std::string_view text);

// The syllable spellings segment_romaji accepts.
const std::unordered_set<std::string>& mora_set();

// The syllables of a query typed as romaji ("Kyouto" gives "kyo", "u", "to"), cut greedily by the
// longest syllable of at most five letters. nullopt for an empty text, anything but ASCII
// letters, or a text that does not cut into syllables.
std::optional<std::vector<std::string>> segment_romaji(std::string_view text);

// Appends `piece` to `out`, with one space between them unless either side is white space.
void push_separated(std::string& out, std::string_view piece);

// Copies the characters of `source` from byte `from` to byte `to` to `out`, one span each.
void push_verbatim(std::string_view source, std::size_t from, std::size_t to, std::string& out,
                   std::vector<TranslitSpan>& spans);

// The text with every Japanese run replaced by its romaji, after NFKC normalisation. nullopt
// for an empty text and when the result equals the text.
std::optional<std::string> to_romaji_text(std::string_view text);

// The romaji of `text` for the index: its words cut into syllables where they cut, joined by
// single spaces ("がっこう" gives "ga kko u").
std::optional<std::string> to_romaji_syllables(std::string_view text);

// The romaji of `text` with a map back into it: one span per character copied unchanged and one
// per whole run. No normalisation, so the spans refer to `text` itself. nullopt without a run.
std::optional<std::pair<std::string, std::vector<TranslitSpan>>> to_romaji_text_with_offsets(
    std::string_view text);

}  // namespace vantorel::text::search_core::romaji
