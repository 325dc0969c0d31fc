#pragma once

// The cut of a query typed in Latin letters into syllables, shared by the pinyin and romaji
// transliterations so that each cuts its queries the way it cuts its index text.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::text::search_core {

// `text` lower-cased and cut greedily, at each point taking the longest syllable of at most
// `longest` letters for which `is_syllable` holds, without backtracking. nullopt for an empty
// text, a text with anything but ASCII letters, or one that does not cut.
template <typename IsSyllable>
std::optional<std::vector<std::string>> cut_syllables(std::string_view text, std::size_t longest,
                                                      IsSyllable&& is_syllable) {
  if (text.empty()) return std::nullopt;
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c < 'a' || c > 'z') {
      return std::nullopt;
    }
  }
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < lowered.size()) {
    std::size_t length = std::min(longest, lowered.size() - p);
    const std::string_view rest = std::string_view(lowered).substr(p);
    while (length > 0 && !is_syllable(rest.substr(0, length))) --length;
    if (length == 0) return std::nullopt;
    out.emplace_back(rest.substr(0, length));
    p += length;
  }
  return out;
}

}  // namespace vantorel::text::search_core
