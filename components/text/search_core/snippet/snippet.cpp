#include "components/text/search_core/snippet/snippet.h"

#include <algorithm>
#include <optional>

#include "components/base/text/ascii.h"
#include "components/base/text/case.h"
#include "components/base/text/utf8.h"
#include "components/text/effective_tokenizer/token.h"
#include "components/text/search_core/pinyin/pinyin.h"
#include "components/text/search_core/romaji/romaji.h"

namespace vantorel::text::search_core::snippet {

namespace {

using Transliteration = std::optional<std::pair<std::string, std::vector<TranslitSpan>>>;

// Sorts `ranges`, drops duplicates and merges the ones that overlap. Ranges that only touch stay
// apart, so two neighbouring hits remain two highlights.
void collapse(std::vector<Range>& ranges) {
  std::sort(ranges.begin(), ranges.end());
  ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
  std::size_t kept = 0;
  for (const auto& range : ranges) {
    if (kept > 0 && range.first < ranges[kept - 1].second) {
      ranges[kept - 1].second = std::max(ranges[kept - 1].second, range.second);
    } else {
      ranges[kept++] = range;
    }
  }
  ranges.resize(kept);
}

std::size_t char_length_at(std::string_view text, std::size_t offset) {
  return static_cast<unsigned char>(text[offset]) < 0x80
             ? 1
             : base::text::decode_utf8(text, offset).length;
}

// Replaces both ends of every range, byte offsets into `text`, by character indexes: the number
// of characters that start before the offset. An offset inside a character thus counts that
// character as passed, and one at or past the end gives the character count.
void to_char_indexes(std::string_view text, std::vector<Range>& ranges) {
  if (ranges.empty()) return;
  std::vector<std::size_t> starts;
  for (std::size_t offset = 0; offset < text.size(); offset += char_length_at(text, offset)) {
    starts.push_back(offset);
  }
  const auto index = [&starts](std::size_t offset) {
    return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin());
  };
  for (auto& range : ranges) range = {index(range.first), index(range.second)};
}

// The transliteration in lower case, with the spans' transliteration offsets moved onto the
// lowered text. Lower-casing can change a character's length in bytes (the Kelvin sign becomes
// one byte, "İ" three), so offsets into the original would name the wrong pieces of the lowered
// text. The spans tile the transliteration, so lowering it piece by piece gives every piece's new
// place. Lowering the whole text differs from that only by context (a final sigma, of the same
// length as any sigma) or by ill-formed bytes it joins into one replacement character: when the
// lengths agree the pieces line up with it and the whole text, context included, is matched.
std::string lower_with_spans(std::string_view translit, std::vector<TranslitSpan>& spans) {
  std::string whole = base::text::to_lower_full(translit);
  // The usual case: nothing changed, so every offset still holds.
  if (whole == translit) return whole;
  std::string pieces;
  pieces.reserve(translit.size());
  for (auto& span : spans) {
    const auto piece =
        translit.substr(span.translit_start, span.translit_end - span.translit_start);
    span.translit_start = pieces.size();
    if (effective_tokenizer::is_pure_ascii(piece)) {
      for (const char c : piece) pieces += base::text::ascii_lower(c);
    } else {
      pieces += base::text::to_lower_full(piece);
    }
    span.translit_end = pieces.size();
  }
  return whole.size() == pieces.size() ? whole : pieces;
}

// The source byte range behind the transliteration bytes [hit_start, hit_end): from the first to
// the last source character whose piece overlaps the hit (touching is not overlapping).
std::optional<Range> source_of_hit(const std::vector<TranslitSpan>& spans, std::size_t hit_start,
                                   std::size_t hit_end) {
  auto span = std::partition_point(spans.begin(), spans.end(), [hit_start](const TranslitSpan& s) {
    return s.translit_end <= hit_start;
  });
  std::optional<Range> source;
  for (; span != spans.end() && span->translit_start < hit_end; ++span) {
    if (!source) {
      source = Range{span->source_start, span->source_end};
    } else {
      source->first = std::min(source->first, span->source_start);
      source->second = std::max(source->second, span->source_end);
    }
  }
  return source;
}

std::vector<Range> highlight_in_transliteration(
    std::string_view text, std::string_view query,
    Transliteration (*transliterate)(std::string_view)) {
  if (query.empty()) return {};
  // Transliterating first keeps a pure-ASCII text to one scan, before any case mapping.
  auto transliteration = transliterate(text);
  if (!transliteration) return {};
  auto& [translit, spans] = *transliteration;
  const std::string needle = base::text::to_lower_full(query);
  const std::string haystack = lower_with_spans(translit, spans);
  if (needle.empty() || haystack.size() < needle.size()) return {};

  std::vector<Range> ranges;
  // Overlapping hits count too: each search resumes one character after the last hit's start.
  // Both sides are well-formed UTF-8 after case mapping, so hits start on character boundaries.
  for (std::size_t from = 0; from < haystack.size();) {
    const std::size_t hit = haystack.find(needle, from);
    if (hit == std::string::npos) break;
    if (const auto source = source_of_hit(spans, hit, hit + needle.size())) {
      ranges.push_back(*source);
    }
    from = hit + char_length_at(haystack, hit);
  }
  collapse(ranges);
  to_char_indexes(text, ranges);
  return ranges;
}

}  // namespace

SearchSnippet SearchSnippet::from(Snippet snippet) {
  SearchSnippet result{std::move(snippet.fragment), std::move(snippet.highlighted)};
  collapse(result.highlighted);
  to_char_indexes(result.fragment, result.highlighted);
  return result;
}

std::vector<Range> highlight_pinyin_ranges(std::string_view text, std::string_view query) {
  return highlight_in_transliteration(text, query, &pinyin::to_pinyin_text_with_offsets);
}

std::vector<Range> highlight_romaji_ranges(std::string_view text, std::string_view query) {
  return highlight_in_transliteration(text, query, &romaji::to_romaji_text_with_offsets);
}

}  // namespace vantorel::text::search_core::snippet
