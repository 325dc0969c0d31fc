#pragma once

// Token filters of the index's analyzers, each a tokenizer that wraps another one:
// NonAsciiFilterWrapper drops every token whose text is pure ASCII (so the unigram fields hold
// only characters that Latin-letter terms do not already cover); LowerCaseFilterWrapper
// lower-cases each token's text with full Unicode lower-casing. Both leave offsets and
// positions as the inner stream gave them, so dropped tokens leave gaps in the positions.
// The wrappers are immutable values (thread-safe); a stream is for one thread at a time.

#include <memory>
#include <string_view>

#include "components/text/effective_tokenizer/token.h"

namespace vantorel::text::search_core::schema {

using effective_tokenizer::Token;
using effective_tokenizer::Tokenizer;
using effective_tokenizer::TokenStream;

// A stream that passes on the token of the stream it wraps, after its own advance has looked
// at it.
class FilterStream : public TokenStream {
 public:
  explicit FilterStream(std::unique_ptr<TokenStream> inner) : inner_(std::move(inner)) {}

  const Token& token() const final { return inner_->token(); }
  Token& token_mut() final { return inner_->token_mut(); }

 protected:
  std::unique_ptr<TokenStream> inner_;
};

// A tokenizer whose streams are those of the tokenizer it wraps inside a `Stream`.
template <typename Stream>
class FilterWrapper final : public Tokenizer {
 public:
  explicit FilterWrapper(std::unique_ptr<Tokenizer> inner) : inner_(std::move(inner)) {}

  std::unique_ptr<TokenStream> token_stream(std::string_view text) const override {
    return std::make_unique<Stream>(inner_->token_stream(text));
  }
  std::unique_ptr<Tokenizer> clone() const override {
    return std::make_unique<FilterWrapper>(inner_->clone());
  }

 private:
  std::unique_ptr<Tokenizer> inner_;
};

class NonAsciiFilterStream final : public FilterStream {
 public:
  using FilterStream::FilterStream;

  // Advances the inner stream until it yields a token that is not pure ASCII; false when the
  // inner stream ends.
  bool advance() override;
};

class LowerCaseFilterStream final : public FilterStream {
 public:
  using FilterStream::FilterStream;

  bool advance() override;
};

using NonAsciiFilterWrapper = FilterWrapper<NonAsciiFilterStream>;
using LowerCaseFilterWrapper = FilterWrapper<LowerCaseFilterStream>;

}  // namespace vantorel::text::search_core::schema
