#pragma once

// Drains a token stream for the tests: every token it yields, and that it stays finished.

#include <gtest/gtest.h>

#include <vector>

#include "components/text/effective_tokenizer/token.h"

namespace vantorel::text::effective_tokenizer {

inline std::vector<Token> drain(TokenStream& stream) {
  std::vector<Token> tokens;
  while (stream.advance()) tokens.push_back(stream.token());
  EXPECT_FALSE(stream.advance()) << "a finished stream yielded again";
  EXPECT_FALSE(stream.advance()) << "a finished stream yielded again";
  return tokens;
}

inline Token token(std::string text, std::size_t from, std::size_t to, std::size_t position) {
  return Token{std::move(text), from, to, position, 1};
}

inline void PrintTo(const Token& t, std::ostream* os) {
  *os << '"' << t.text << "\" [" << t.offset_from << ", " << t.offset_to << ") @" << t.position;
}

}  // namespace vantorel::text::effective_tokenizer
