#pragma once

// SimpleTokenizer cuts a text into words: maximal runs of letters, digits and underscores in any
// script (a run of Chinese ideographs, kana or hangul is one word). Case is left as it is.
// Tokens are slices of the text with their byte offsets, at positions 0, 1, 2, ... without gaps.
// The tokenizer is an immutable value (thread-safe); a stream is for one thread at a time.

#include <cstddef>
#include <memory>
#include <string_view>

#include "components/text/effective_tokenizer/token.h"

namespace vantorel::text::effective_tokenizer::simple {

// Whether `c` belongs inside a word: an ASCII letter or digit, "_", or a character that Unicode
// classes as alphabetic or numeric (general categories Nd, Nl, No).
bool is_token_char(char32_t c);

class SimpleTokenStream final : public TokenStream {
 public:
  explicit SimpleTokenStream(std::string_view text);

  bool advance() override;
  const Token& token() const override { return token_; }
  Token& token_mut() override { return token_; }

 private:
  std::string_view text_;
  std::size_t cursor_ = 0;  // byte offset of the next character not yet looked at
  std::size_t next_position_ = 0;
  Token token_;
};

class SimpleTokenizer final : public Tokenizer {
 public:
  SimpleTokenStream stream(std::string_view text) const { return SimpleTokenStream(text); }

  std::unique_ptr<TokenStream> token_stream(std::string_view text) const override;
  std::unique_ptr<Tokenizer> clone() const override;
};

}  // namespace vantorel::text::effective_tokenizer::simple
