#include "components/text/search_core/query/fuzzy_match.h"

#include <algorithm>

#include "components/base/text/utf8.h"

namespace vantorel::text::search_core::query {

namespace {

// Ill-formed bytes are characters above the Unicode range, one per byte value, so that they equal
// only themselves and never a real character such as U+FFFD.
constexpr char32_t kIllFormedBase = 0x110000;

// The character at `offset`, moving `offset` past it. ASCII takes no decoding.
inline char32_t next_char(std::string_view text, std::size_t& offset) {
  const auto byte = static_cast<unsigned char>(text[offset]);
  if (byte < 0x80) {
    ++offset;
    return byte;
  }
  const auto step = base::text::decode_utf8(text, offset);
  offset += step.length;
  return step.valid ? step.scalar : kIllFormedBase + byte;
}

// Whether `text` has more than `limit` characters, counting the bytes that start one (every byte
// but a UTF-8 continuation byte). That count never exceeds the characters the matcher decodes.
bool has_more_chars_than(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count > limit) return true;
  }
  return false;
}

}  // namespace

FuzzyMatcher::FuzzyMatcher(std::string_view query, FuzzyOptions options) : options_(options) {
  for (std::size_t offset = 0; offset < query.size();) query_.push_back(next_char(query, offset));
  rows_.resize(3 * (query_.size() + 1));
}

// The edit table has a row per term character j and a column per query character i; a cell holds
// the edits between the term's first j and the query's first i characters. Only the band of cells
// with |i - j| <= distance can hold a value within the distance, so only those are computed, and
// every value is capped at distance + 1 ("too far"). A row's smallest value never drops in later
// rows (a transposition from two rows back costs no less than the step through the row between),
// so a row with nothing within the distance ends the walk.
bool FuzzyMatcher::matches(std::string_view term) {
  const std::size_t m = query_.size();
  const std::size_t d = options_.distance;
  const auto too_far = static_cast<std::uint16_t>(d + 1);

  // A term has at most as many characters as bytes.
  if (term.size() + d < m) return false;
  if (!options_.prefix && term.size() > m + d && has_more_chars_than(term, m + d)) return false;
  if (options_.prefix && m <= d) return true;  // the empty prefix already matches

  std::uint16_t* before = rows_.data();  // row j - 2
  std::uint16_t* prev = before + (m + 1);
  std::uint16_t* cur = prev + (m + 1);

  const std::size_t first_hi = std::min(m, d);
  for (std::size_t i = 0; i <= first_hi; ++i) prev[i] = static_cast<std::uint16_t>(i);
  if (first_hi < m) prev[first_hi + 1] = too_far;

  const bool transpose = options_.transposition_cost_one;
  char32_t last = 0;
  std::size_t j = 0;
  for (std::size_t offset = 0; offset < term.size();) {
    const char32_t c = next_char(term, offset);
    ++j;
    const std::size_t lo = j > d ? j - d : 0;
    if (lo > m) return false;  // the term has run more than the distance past the query
    const std::size_t hi = std::min(m, j + d);

    std::uint16_t row_min = too_far;
    if (lo == 0) {
      cur[0] = static_cast<std::uint16_t>(std::min(j, d + 1));
      row_min = cur[0];
    } else {
      cur[lo - 1] = too_far;  // left of the band
    }
    for (std::size_t i = std::max<std::size_t>(lo, 1); i <= hi; ++i) {
      unsigned value = prev[i - 1] + (c != query_[i - 1] ? 1u : 0u);
      value = std::min(value, prev[i] + 1u);
      value = std::min(value, cur[i - 1] + 1u);
      if (transpose && i >= 2 && j >= 2 && c == query_[i - 2] && last == query_[i - 1]) {
        value = std::min(value, before[i - 2] + 1u);
      }
      cur[i] = static_cast<std::uint16_t>(std::min<unsigned>(value, too_far));
      row_min = std::min(row_min, cur[i]);
    }
    if (hi < m) cur[hi + 1] = too_far;  // right of the band, read by the next row

    if (row_min > d) return false;
    if (options_.prefix && hi == m && cur[m] <= d) return true;
    std::swap(before, prev);
    std::swap(prev, cur);
    last = c;
  }
  if (options_.prefix) return false;
  // `prev` is the row of the whole term; the query's column must lie in its band.
  const std::size_t lo = j > d ? j - d : 0;
  return m >= lo && m <= j + d && prev[m] <= d;
}

}  // namespace vantorel::text::search_core::query
