#include "components/text/effective_tokenizer/simple.h"

#include <unicode/uchar.h>

#include "components/base/text/utf8.h"

namespace vantorel::text::effective_tokenizer::simple {

namespace {

// Room for the usual word, so that refilling the token rarely allocates.
constexpr std::size_t kTokenReserve = 64;

}  // namespace

bool is_token_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(code);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

SimpleTokenStream::SimpleTokenStream(std::string_view text) : text_(text) {
  token_.text.reserve(kTokenReserve);
}

bool SimpleTokenStream::advance() {
  // Skip to the first token character; the character that ended the previous token is skipped
  // here too, being no token character itself.
  std::size_t start = cursor_;
  while (start < text_.size()) {
    const auto step = base::text::decode_utf8(text_, start);
    if (step.valid && is_token_char(step.scalar)) break;
    start += step.length;
  }
  if (start >= text_.size()) {
    cursor_ = text_.size();
    return false;
  }
  std::size_t end = start;
  while (end < text_.size()) {
    const auto step = base::text::decode_utf8(text_, end);
    if (!step.valid || !is_token_char(step.scalar)) break;
    end += step.length;
  }
  cursor_ = end;
  token_.text.assign(text_.substr(start, end - start));
  token_.offset_from = start;
  token_.offset_to = end;
  token_.position = next_position_++;
  token_.position_length = 1;
  return true;
}

std::unique_ptr<TokenStream> SimpleTokenizer::token_stream(std::string_view text) const {
  return std::make_unique<SimpleTokenStream>(text);
}

std::unique_ptr<Tokenizer> SimpleTokenizer::clone() const {
  return std::make_unique<SimpleTokenizer>(*this);
}

}  // namespace vantorel::text::effective_tokenizer::simple
