#pragma once

// Highlights of search hits: which part of an item a highlight belongs to, a highlighted snippet,
// and the plain substring highlighter that searches fall back to when the engine marks nothing.
// Ranges are (start, end) character positions (Unicode scalar values from 0), end exclusive,
// ascending and never overlapping. Pure; thread-safe.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::kit::query::highlight {

using CharRange = std::pair<std::size_t, std::size_t>;

enum class ClipSearchField : std::uint8_t { Body = 0, Filename = 1, Title = 2, Tags = 3, Alias = 4 };

// "Body", "Filename", "Title", "Tags", "Alias".
std::string_view debug_name(ClipSearchField field);

struct ClipSearchSnippet {
  std::string text;
  std::vector<CharRange> ranges;
  ClipSearchField field = ClipSearchField::Body;
  friend bool operator==(const ClipSearchSnippet&, const ClipSearchSnippet&) = default;
};

// Every place of `text` where `query`, trimmed of white space, occurs, comparing A to Z
// case-insensitively and every other character exactly; after a match the scan goes on at its
// end, so matches never overlap. Empty for a blank query. An ill-formed byte counts as one
// character.
std::vector<CharRange> highlight_substring_ranges(std::string_view text, std::string_view query);

}  // namespace vantorel::kit::query::highlight

namespace vantorel::kit::query {
using highlight::highlight_substring_ranges;
}  // namespace vantorel::kit::query
