#include "components/text/search_core/schema/token_filters.h"

#include <algorithm>

#include "components/base/text/case.h"

namespace vantorel::text::search_core::schema {

namespace {

// Text that is already lower-case ASCII (most terms) is left alone without a round trip
// through UTF-16.
bool needs_lowering(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z');
  });
}

}  // namespace

bool NonAsciiFilterStream::advance() {
  while (inner_->advance()) {
    if (!effective_tokenizer::is_pure_ascii(inner_->token().text)) return true;
  }
  return false;
}

std::unique_ptr<TokenStream> NonAsciiFilterWrapper::token_stream(std::string_view text) const {
  return std::make_unique<NonAsciiFilterStream>(inner_->token_stream(text));
}

std::unique_ptr<Tokenizer> NonAsciiFilterWrapper::clone() const {
  return std::make_unique<NonAsciiFilterWrapper>(inner_->clone());
}

bool LowerCaseFilterStream::advance() {
  if (!inner_->advance()) return false;
  auto& text = inner_->token_mut().text;
  if (needs_lowering(text)) text = base::text::to_lower_full(text);
  return true;
}

std::unique_ptr<TokenStream> LowerCaseFilterWrapper::token_stream(std::string_view text) const {
  return std::make_unique<LowerCaseFilterStream>(inner_->token_stream(text));
}

std::unique_ptr<Tokenizer> LowerCaseFilterWrapper::clone() const {
  return std::make_unique<LowerCaseFilterWrapper>(inner_->clone());
}

}  // namespace vantorel::text::search_core::schema
