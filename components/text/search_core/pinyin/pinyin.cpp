#include "components/text/search_core/pinyin/pinyin.h"

#include <algorithm>

#include "components/base/text/utf8.h"
#include "components/text/effective_tokenizer/token.h"
#include "components/text/search_core/pinyin/pinyin_table.h"
#include "components/text/search_core/syllable_cut.h"

namespace vantorel::text::search_core::pinyin {

namespace {

// The block range whose readings make up the syllables of queries.
constexpr char32_t kSyllableFirst = 0x3400;
constexpr char32_t kSyllableLast = 0x9FFF;

// The longest syllable, in letters.
constexpr std::size_t kLongestSyllable = 6;

// Calls `visit(offset, slice, reading)` for every character of `text` in order, where `reading` is
// the character's plain reading or nullopt. An ill-formed byte is a character without one.
template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    const auto step = base::text::decode_utf8(text, offset);
    const auto slice = text.substr(offset, step.length);
    visit(offset, slice, step.valid ? reading_of(step.scalar) : std::nullopt);
    offset += step.length;
  }
}

}  // namespace

std::optional<std::string_view> reading_of(char32_t c) {
  const auto entries = detail::reading_entries();
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), c,
      [](const detail::ReadingEntry& entry, char32_t key) { return entry.code_point < key; });
  if (it == entries.end() || it->code_point != c) return std::nullopt;
  return detail::readings()[it->reading];
}

const std::unordered_set<std::string_view>& syllable_set() {
  static const auto set = [] {
    std::unordered_set<std::string_view> syllables;
    const auto entries = detail::reading_entries();
    for (const auto& entry : entries) {
      if (entry.code_point >= kSyllableFirst && entry.code_point <= kSyllableLast) {
        syllables.insert(detail::readings()[entry.reading]);
      }
    }
    return syllables;
  }();
  return set;
}

std::optional<std::vector<std::string>> segment_pinyin(std::string_view text) {
  const auto& syllables = syllable_set();
  return cut_syllables(text, kLongestSyllable,
                       [&syllables](std::string_view piece) { return syllables.contains(piece); });
}

std::optional<std::string> to_pinyin_syllables(std::string_view text) {
  if (effective_tokenizer::is_pure_ascii(text)) return std::nullopt;
  std::string out;
  std::string pending;
  bool any_reading = false;
  const auto add_word = [&out](std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  for_each_char(text, [&](std::size_t, std::string_view slice,
                          std::optional<std::string_view> reading) {
    if (!reading) {
      pending += slice;
      return;
    }
    any_reading = true;
    if (!pending.empty()) {
      add_word(pending);
      pending.clear();
    }
    add_word(*reading);
  });
  if (!any_reading) return std::nullopt;
  if (!pending.empty()) add_word(pending);
  return out;
}

std::optional<std::pair<std::string, std::vector<TranslitSpan>>> to_pinyin_text_with_offsets(
    std::string_view text) {
  if (effective_tokenizer::is_pure_ascii(text)) return std::nullopt;
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::vector<TranslitSpan> spans;
  bool any_reading = false;
  for_each_char(text, [&](std::size_t offset, std::string_view slice,
                          std::optional<std::string_view> reading) {
    any_reading = any_reading || reading.has_value();
    const std::size_t start = out.size();
    out += reading ? *reading : slice;
    spans.push_back({start, out.size(), offset, offset + slice.size()});
  });
  if (!any_reading) return std::nullopt;
  return std::pair{std::move(out), std::move(spans)};
}

}  // namespace vantorel::text::search_core::pinyin
