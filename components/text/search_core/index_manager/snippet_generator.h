#pragma once

// Makes the snippet of a hit: the piece of a field's stored text, at most a given number of
// bytes long, in which the query's terms weigh most, with the byte ranges of the terms found in
// it. The stored text is cut again with the field's own analyzer, so a highlight covers exactly
// the text of a token that matched. A term weighs the more the fewer documents hold it.
// Made once per query and field; each snippet call is independent. One thread at a time.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "components/text/effective_tokenizer/token.h"
#include "components/text/search_core/error/search_error.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/index_manager/reader.h"
#include "components/text/search_core/query/query.h"
#include "components/text/search_core/snippet/snippet.h"

namespace vantorel::text::search_core::index_manager {

class SnippetGenerator {
 public:
  static constexpr std::size_t kDefaultMaxChars = 150;

  // The terms `query` looks for in `field` (fuzzy words expanded over the searcher's terms),
  // weighted by how rare they are in the searcher's snapshot.
  static std::expected<SnippetGenerator, SearchError> create(reader::Searcher& searcher,
                                                             const Index& index,
                                                             const query::Query& query,
                                                             schema::Field field);

  void set_max_num_chars(std::size_t max) { max_bytes_ = max; }
  snippet::Snippet snippet(std::string_view text) const;

 private:
  SnippetGenerator(std::unique_ptr<effective_tokenizer::Tokenizer> analyzer,
                   std::unordered_map<std::string, double> terms)
      : analyzer_(std::move(analyzer)), terms_(std::move(terms)) {}

  std::unique_ptr<effective_tokenizer::Tokenizer> analyzer_;
  std::unordered_map<std::string, double> terms_;
  std::size_t max_bytes_ = kDefaultMaxChars;
};

}  // namespace vantorel::text::search_core::index_manager
