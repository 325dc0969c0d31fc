#pragma once

// Benchmark-only: generated clip texts standing in for a long history. A mix of English-like
// prose (40 %), Chinese (20 %), Japanese (20 %) and source code (20 %), 40 to 300 characters
// each, with words drawn by Zipf's law. Used by the index and history benchmarks.

#include <cstddef>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/text/utf8.h"

namespace vantorel::text::search_core::testing {

// Latin words are made of syllables (consonant, vowel, sometimes a final consonant), which
// also makes pinyin and romaji spellings likely among them.
inline std::string latin_word(std::mt19937& random) {
  static constexpr std::string_view kOnsets[] = {"", "b", "ch", "d", "f", "g", "h", "j", "k",
                                                 "l", "m", "n", "p", "r", "s", "sh", "t", "w",
                                                 "x", "y", "z", "zh"};
  static constexpr std::string_view kVowels[] = {"a", "e", "i", "o", "u", "ai", "ao", "ia"};
  static constexpr std::string_view kCodas[] = {"", "", "", "n", "ng", "r", "s", "t"};
  std::string word;
  const int syllables = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < syllables; ++i) {
    word += kOnsets[random() % std::size(kOnsets)];
    word += kVowels[random() % std::size(kVowels)];
    word += kCodas[random() % std::size(kCodas)];
  }
  return word;
}

// Natural text repeats itself: a few words make up most of it (Zipf's law). Drawing CJK text
// character by character instead would make nearly every bigram unique, which no real history
// looks like, so Chinese and Japanese clips are drawn from vocabularies of words ranked by a
// Zipf distribution.
class Vocabulary {
 public:
  Vocabulary(std::size_t words, const std::function<std::string()>& make) : words_(words) {
    std::vector<double> weights(words);
    for (std::size_t rank = 0; rank < words; ++rank) {
      words_[rank] = make();
      weights[rank] = 1.0 / static_cast<double>(rank + 1);
    }
    pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  const std::string& draw(std::mt19937& random) { return words_[pick_(random)]; }

 private:
  std::vector<std::string> words_;
  std::discrete_distribution<std::size_t> pick_;
};

// Appends one code point drawn from the `count` code points starting at `from`.
inline void append_range(std::string& out, std::mt19937& random, char32_t from, char32_t count) {
  base::text::append_utf8(out, from + static_cast<char32_t>(random() % count));
}

inline std::string chinese_word(std::mt19937& random) {
  std::string word;
  const int chars = 1 + static_cast<int>(random() % 3);
  // The 3,000 most common ideographs sit mostly low in the block.
  for (int i = 0; i < chars; ++i) append_range(word, random, 0x4E00, 3000);
  return word;
}

inline std::string japanese_word(std::mt19937& random) {
  std::string word;
  if (random() % 3 == 0) append_range(word, random, 0x4E00, 2000);  // a kanji stem
  const int kana = 1 + static_cast<int>(random() % 3);
  const bool katakana = random() % 4 == 0;
  for (int i = 0; i < kana; ++i) {
    if (katakana) {
      append_range(word, random, 0x30A1, 86);
    } else {
      append_range(word, random, 0x3041, 83);
    }
  }
  return word;
}

// The text of the `k`-th clip; `k` picks its kind. The vocabularies are drawn once per process
// from the first `random` given.
inline std::string clip_text(std::mt19937& random, std::size_t k) {
  static Vocabulary chinese(20'000, [&] { return chinese_word(random); });
  static Vocabulary japanese(20'000, [&] { return japanese_word(random); });
  static Vocabulary latin(30'000, [&] { return latin_word(random); });
  const std::size_t target = 40 + random() % 260;
  std::string text;
  switch (k % 5) {
    case 0:
    case 1:  // prose
      while (base::text::count_chars(text) < target) {
        text += latin.draw(random);
        text += random() % 9 == 0 ? ". " : " ";
        if (random() % 23 == 0) text += std::to_string(random() % 10'000) + " ";
      }
      break;
    case 2:  // Chinese
      while (base::text::count_chars(text) < target) {
        text += chinese.draw(random);
        if (random() % 12 == 0) text += "，";
      }
      break;
    case 3:  // Japanese
      while (base::text::count_chars(text) < target) {
        text += japanese.draw(random);
        if (random() % 12 == 0) text += "、";
      }
      break;
    default:  // code
      while (base::text::count_chars(text) < target) {
        text += "fn " + latin.draw(random) + "_" + latin.draw(random) +
                "(x: i64) -> i64 { return x * " + std::to_string(random() % 100) + "; }\n";
      }
  }
  return text;
}

}  // namespace vantorel::text::search_core::testing
