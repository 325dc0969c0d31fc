#pragma once

// Highlights of search hits as character ranges. The engine and the transliterations speak in
// byte offsets into UTF-8 text; the user interface places highlights by character, so every range
// that leaves this module is a pair of character indexes (Unicode scalar values, an ill-formed
// byte counting as one), start inclusive, end exclusive, sorted by start and never overlapping.
// Nothing here fails: whatever cannot be highlighted gives no range. Thread-safe (pure).

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::text::search_core::snippet {

// A range as (start, end), start inclusive, end exclusive.
using Range = std::pair<std::size_t, std::size_t>;

// The snippet the full-text engine makes for a hit: a piece of the stored text and the byte
// ranges of the matched terms in it, in any order, possibly overlapping.
struct Snippet {
  std::string fragment;
  std::vector<Range> highlighted;
};

// A snippet as the rest of the system shows it.
struct SearchSnippet {
  std::string fragment;
  // Character ranges in `fragment`, sorted by start; no two overlap (touching ones stay apart).
  std::vector<Range> highlighted;

  // The engine's snippet with its byte ranges merged where they overlap and turned into character
  // indexes of the fragment. A range end inside a character counts that character as covered; an
  // end past the fragment becomes its character count.
  static SearchSnippet from(Snippet snippet);

  friend bool operator==(const SearchSnippet&, const SearchSnippet&) = default;
};

// The characters of `text` behind every occurrence of `query` in the pinyin of `text`, compared
// in full Unicode lower case, so "nihao" marks 你好 and "ao" marks 好 whole. Characters without a
// reading stand for themselves. Empty for an empty query, for a text without Chinese characters
// (one scan of a pure-ASCII text) and when nothing matches.
std::vector<Range> highlight_pinyin_ranges(std::string_view text, std::string_view query);

// As highlight_pinyin_ranges over the romaji of `text`: "sakura" marks さくら. A hit inside a run
// of Japanese characters marks the whole run.
std::vector<Range> highlight_romaji_ranges(std::string_view text, std::string_view query);

}  // namespace vantorel::text::search_core::snippet
