#pragma once

// Pinyin transliteration, so that Chinese text can be found by its pinyin typed in Latin letters
// without tones. A character contributes its default reading in plain form: lower-case letters
// without tone marks, except that "ü" stays (绿 reads "lü"). Every operation answers nullopt for
// a text it does not apply to; none fails. Thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantorel::text::search_core {

// One piece of a transliteration and the source character it stands for, as byte ranges.
struct TranslitSpan {
  std::size_t translit_start = 0;
  std::size_t translit_end = 0;
  std::size_t source_start = 0;
  std::size_t source_end = 0;

  friend bool operator==(const TranslitSpan&, const TranslitSpan&) = default;
};

namespace pinyin {

// The default plain reading of `c`, or nullopt when it has none.
std::optional<std::string_view> reading_of(char32_t c);

// The distinct plain readings of the characters from U+3400 to U+9FFF: the syllables a pinyin
// query is cut into. Built on the first call (once, whichever thread comes first), then shared
// read-only for the life of the process.
const std::unordered_set<std::string_view>& syllable_set();

// The syllables of a query typed as pinyin ("NiHao" gives "ni", "hao"), cut greedily by the
// longest syllable at each point without backtracking. nullopt for an empty text, a text with
// anything but ASCII letters, or one that does not cut into syllables ("hello").
std::optional<std::vector<std::string>> segment_pinyin(std::string_view text);

// The pinyin of `text` for the index: every character with a reading becomes a word of its own,
// and each run of other characters one word as it is; words are joined by single spaces
// ("你好world" gives "ni hao world"). nullopt for pure ASCII text and for text in which no
// character has a reading.
std::optional<std::string> to_pinyin_syllables(std::string_view text);

// The pinyin of `text` written without separators ("你好" gives "nihao"), with one span per
// source character in text order mapping its piece of the output back to it; a character
// without a reading stands for itself. nullopt as for to_pinyin_syllables.
std::optional<std::pair<std::string, std::vector<TranslitSpan>>> to_pinyin_text_with_offsets(
    std::string_view text);

}  // namespace pinyin
}  // namespace vantorel::text::search_core
