#include "components/text/search_core/schema/token_filters.h"

#include "components/base/text/ascii.h"
#include "components/base/text/case.h"

namespace vantorel::text::search_core::schema {

bool NonAsciiFilterStream::advance() {
  while (inner_->advance()) {
    if (!effective_tokenizer::is_pure_ascii(inner_->token().text)) return true;
  }
  return false;
}

bool LowerCaseFilterStream::advance() {
  if (!inner_->advance()) return false;
  auto& text = inner_->token_mut().text;
  // ASCII text (most terms) lowers the same by the ASCII rule, in place and without a round
  // trip through UTF-16.
  if (effective_tokenizer::is_pure_ascii(text)) {
    for (char& c : text) c = base::text::ascii_lower(c);
  } else {
    text = base::text::to_lower_full(text);
  }
  return true;
}

}  // namespace vantorel::text::search_core::schema
