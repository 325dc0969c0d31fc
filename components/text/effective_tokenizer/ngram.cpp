#include "components/text/effective_tokenizer/ngram.h"

#include <algorithm>

#include "components/base/text/utf8.h"

namespace vantorel::text::effective_tokenizer::ngram {

std::optional<std::string_view> settings_error(const CharNgramSettings& settings) {
  if (settings.min_gram == 0) return "min_gram must be >= 1";
  if (settings.max_gram < settings.min_gram) return "max_gram must be >= min_gram";
  return std::nullopt;
}

CharNgramTokenStream::CharNgramTokenStream(std::string_view text,
                                           const CharNgramSettings& settings)
    : ascii_(is_pure_ascii(text)), settings_(settings), gram_length_(settings.min_gram) {
  if (ascii_) {
    // Bytes and characters coincide, so no boundary table is needed.
    text_ = text.substr(0, std::min(text.size(), settings_.max_chars));
    char_count_ = text_.size();
  } else {
    boundaries_.reserve(std::min(settings_.max_chars, text.size() / 2) + 1);
    std::size_t offset = 0;
    while (offset < text.size() && boundaries_.size() < settings_.max_chars) {
      boundaries_.push_back(offset);
      offset += base::text::decode_utf8(text, offset).length;
    }
    char_count_ = boundaries_.size();
    boundaries_.push_back(offset);
    text_ = text.substr(0, offset);
  }
  token_.text.reserve(4 * settings_.max_gram);
}

bool CharNgramTokenStream::advance() {
  if (finished_ || emitted_ >= settings_.max_tokens) return false;
  while (gram_start_ + gram_length_ > char_count_) {
    // A longer gram cannot fit where this one does not, nor may it pass max_gram.
    if (gram_length_ >= char_count_ || gram_length_ >= settings_.max_gram) {
      finished_ = true;
      return false;
    }
    ++gram_length_;
    gram_start_ = 0;
  }
  const std::size_t from = char_start(gram_start_);
  const std::size_t to = char_start(gram_start_ + gram_length_);
  token_.text.assign(text_.substr(from, to - from));
  token_.offset_from = from;
  token_.offset_to = to;
  token_.position = emitted_;
  token_.position_length = 1;
  ++emitted_;
  ++gram_start_;
  return true;
}

std::unique_ptr<TokenStream> CharNgramTokenizer::token_stream(std::string_view text) const {
  return std::make_unique<CharNgramTokenStream>(text, settings_);
}

std::unique_ptr<Tokenizer> CharNgramTokenizer::clone() const {
  return std::make_unique<CharNgramTokenizer>(*this);
}

}  // namespace vantorel::text::effective_tokenizer::ngram
