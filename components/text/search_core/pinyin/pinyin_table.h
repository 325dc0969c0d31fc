#pragma once

// The default pinyin readings of Chinese characters, generated at build time from the Unihan
// data (tools/generate_pinyin_table.py). Thread-safe (constant data).

#include <cstdint>
#include <span>
#include <string_view>

namespace vantorel::text::search_core::pinyin::detail {

struct ReadingEntry {
  char32_t code_point;
  std::uint16_t reading;  // index into readings()
};

// The distinct plain readings, sorted.
std::span<const std::string_view> readings();

// One entry per character that has a reading, sorted by code point.
std::span<const ReadingEntry> reading_entries();

}  // namespace vantorel::text::search_core::pinyin::detail
