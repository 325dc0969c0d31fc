// The search index's analysis of clip text (components/text): the word and n-gram tokenizers
// and the pinyin and romaji transliterations, on arbitrary bytes. Every token must be the slice
// of the text its offsets name, with positions that only grow; the pinyin offset map must cover
// both texts in order, the romaji one its output in order; a segmented query must spell the
// query again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/text/effective_tokenizer/ngram.h"
#include "components/text/effective_tokenizer/simple.h"
#include "components/text/search_core/pinyin/pinyin.h"
#include "components/text/search_core/romaji/romaji.h"
#include "fuzz/fuzz_check.h"

namespace tok = vantorel::text::effective_tokenizer;
namespace pinyin = vantorel::text::search_core::pinyin;
namespace romaji = vantorel::text::search_core::romaji;

namespace {

void check_stream(tok::TokenStream& stream, std::string_view text) {
  std::size_t next_position = 0;
  while (stream.advance()) {
    const auto& token = stream.token();
    FUZZ_CHECK(token.offset_from < token.offset_to && token.offset_to <= text.size(),
               "a token covers a non-empty range inside the text");
    FUZZ_CHECK(token.text == text.substr(token.offset_from, token.offset_to - token.offset_from),
               "a token's text is the slice its offsets name");
    FUZZ_CHECK(token.position == next_position, "positions run 0, 1, 2, ...");
    ++next_position;
  }
  FUZZ_CHECK(!stream.advance(), "a finished stream stays finished");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto words = tok::simple::SimpleTokenizer{}.stream(text);
  check_stream(words, text);
  auto grams = tok::ngram::CharNgramTokenizer({1, 3, 64, 100}).stream(text);
  check_stream(grams, text);

  (void)pinyin::to_pinyin_syllables(text);
  if (const auto result = pinyin::to_pinyin_text_with_offsets(text)) {
    std::size_t translit = 0;
    std::size_t source = 0;
    for (const auto& span : result->second) {
      FUZZ_CHECK(span.translit_start == translit && span.source_start == source,
                 "spans follow one another on both sides");
      FUZZ_CHECK(span.translit_end > span.translit_start && span.source_end > span.source_start,
                 "every span covers something on both sides");
      translit = span.translit_end;
      source = span.source_end;
    }
    FUZZ_CHECK(translit == result->first.size() && source == text.size(),
               "the spans cover both texts");
  }
  std::string lowered(text);
  for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (const auto syllables = pinyin::segment_pinyin(text)) {
    std::string joined;
    for (const auto& syllable : *syllables) joined += syllable;
    FUZZ_CHECK(joined == lowered, "the syllables spell the lower-cased query");
  }

  (void)romaji::to_romaji_syllables(text);
  if (const auto result = romaji::to_romaji_text_with_offsets(text)) {
    // A run that reads as nothing (a lone middle dot) leaves a gap in the source, never in the
    // romaji.
    std::size_t translit = 0;
    std::size_t source = 0;
    for (const auto& span : result->second) {
      FUZZ_CHECK(span.translit_start == translit && span.source_start >= source,
                 "romaji spans tile the output and move forward in the source");
      FUZZ_CHECK(span.translit_end > span.translit_start && span.source_end > span.source_start &&
                     span.source_end <= text.size(),
                 "every romaji span covers something inside both texts");
      translit = span.translit_end;
      source = span.source_end;
    }
    FUZZ_CHECK(translit == result->first.size(), "the romaji spans cover the output");
  }
  if (const auto syllables = romaji::segment_romaji(text)) {
    std::string joined;
    for (const auto& syllable : *syllables) joined += syllable;
    FUZZ_CHECK(joined == lowered, "the romaji syllables spell the lower-cased query");
  }
  return 0;
}
