#pragma once

// CharNgramTokenizer cuts a text into overlapping character n-grams: every gram of `min_gram`
// characters from left to right, then every gram one character longer, up to `max_gram`. Only
// the first `max_chars` characters are cut and a stream emits at most `max_tokens` grams. Every
// character counts (spaces, punctuation and line breaks too) and case is left as it is; grams
// carry byte offsets into the text and positions 0, 1, 2, ... in the order they are emitted.
// The tokenizer is an immutable value (thread-safe); a stream is for one thread at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "components/text/effective_tokenizer/token.h"

namespace vantorel::text::effective_tokenizer::ngram {

struct CharNgramSettings {
  std::size_t min_gram = 2;  // shortest gram, in characters; at least 1
  std::size_t max_gram = 2;  // longest gram, in characters; at least min_gram
  std::size_t max_chars = 2000;
  std::size_t max_tokens = 5000;
};

// The message that refuses settings no analyzer can be built from ("min_gram must be >= 1",
// "max_gram must be >= min_gram"), or nullopt when they are sound.
std::optional<std::string_view> settings_error(const CharNgramSettings& settings);

class CharNgramTokenStream final : public TokenStream {
 public:
  CharNgramTokenStream(std::string_view text, const CharNgramSettings& settings);

  bool advance() override;
  const Token& token() const override { return token_; }
  Token& token_mut() override { return token_; }

 private:
  // Byte offset where character `index` of the kept text starts (`char_count_` gives its end).
  std::size_t char_start(std::size_t index) const {
    return ascii_ ? index : boundaries_[index];
  }

  std::string_view text_;  // the kept text: at most max_chars characters
  bool ascii_ = true;
  std::vector<std::size_t> boundaries_;  // start of every kept character, then the kept length
  std::size_t char_count_ = 0;
  CharNgramSettings settings_;
  std::size_t gram_start_ = 0;
  std::size_t gram_length_ = 0;
  std::size_t emitted_ = 0;
  bool finished_ = false;
  Token token_;
};

class CharNgramTokenizer final : public Tokenizer {
 public:
  // `settings` should pass settings_error; the analyzers check them before they are built.
  explicit CharNgramTokenizer(const CharNgramSettings& settings) : settings_(settings) {}

  const CharNgramSettings& settings() const { return settings_; }
  CharNgramTokenStream stream(std::string_view text) const {
    return CharNgramTokenStream(text, settings_);
  }

  std::unique_ptr<TokenStream> token_stream(std::string_view text) const override;
  std::unique_ptr<Tokenizer> clone() const override;

 private:
  CharNgramSettings settings_;
};

}  // namespace vantorel::text::effective_tokenizer::ngram
