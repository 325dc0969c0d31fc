#pragma once

// The token-stream interface that the index's analyzers are built from: a tokenizer makes one
// stream per text; the caller advances it and reads the one token it refills each time, until
// advance returns false. Tokenizers are immutable values, safe to share between threads; a
// stream is used by one thread at a time.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace vantorel::text::effective_tokenizer {

// Whether every byte of `text` is below 0x80 (an empty text is pure ASCII).
inline bool is_pure_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The position of a token before the first advance.
inline constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();

struct Token {
  std::string text;              // the term
  std::size_t offset_from = 0;   // byte offset of its first byte in the tokenized text
  std::size_t offset_to = 0;     // byte offset just past it
  std::size_t position = kNoPosition;
  std::size_t position_length = 1;

  friend bool operator==(const Token&, const Token&) = default;
};

// One pass over one text. The text handed to the tokenizer must outlive the stream.
class TokenStream {
 public:
  virtual ~TokenStream() = default;

  // True when a new token is ready in token(); false at the end and on every later call.
  virtual bool advance() = 0;
  virtual const Token& token() const = 0;
  virtual Token& token_mut() = 0;
};

// What the analyzers hold: something that cuts a text into a token stream, and can be copied
// for each user.
class Tokenizer {
 public:
  virtual ~Tokenizer() = default;

  // A new stream over `text`, which must outlive it.
  virtual std::unique_ptr<TokenStream> token_stream(std::string_view text) const = 0;
  virtual std::unique_ptr<Tokenizer> clone() const = 0;
};

}  // namespace vantorel::text::effective_tokenizer
