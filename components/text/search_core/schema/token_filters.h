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

class NonAsciiFilterStream final : public TokenStream {
 public:
  explicit NonAsciiFilterStream(std::unique_ptr<TokenStream> inner) : inner_(std::move(inner)) {}

  // Advances the inner stream until it yields a token that is not pure ASCII; false when the
  // inner stream ends.
  bool advance() override;
  const Token& token() const override { return inner_->token(); }
  Token& token_mut() override { return inner_->token_mut(); }

 private:
  std::unique_ptr<TokenStream> inner_;
};

class NonAsciiFilterWrapper final : public Tokenizer {
 public:
  explicit NonAsciiFilterWrapper(std::unique_ptr<Tokenizer> inner) : inner_(std::move(inner)) {}

  std::unique_ptr<TokenStream> token_stream(std::string_view text) const override;
  std::unique_ptr<Tokenizer> clone() const override;

 private:
  std::unique_ptr<Tokenizer> inner_;
};

class LowerCaseFilterStream final : public TokenStream {
 public:
  explicit LowerCaseFilterStream(std::unique_ptr<TokenStream> inner)
      : inner_(std::move(inner)) {}

  bool advance() override;
  const Token& token() const override { return inner_->token(); }
  Token& token_mut() override { return inner_->token_mut(); }

 private:
  std::unique_ptr<TokenStream> inner_;
};

class LowerCaseFilterWrapper final : public Tokenizer {
 public:
  explicit LowerCaseFilterWrapper(std::unique_ptr<Tokenizer> inner) : inner_(std::move(inner)) {}

  std::unique_ptr<TokenStream> token_stream(std::string_view text) const override;
  std::unique_ptr<Tokenizer> clone() const override;

 private:
  std::unique_ptr<Tokenizer> inner_;
};

}  // namespace vantorel::text::search_core::schema
