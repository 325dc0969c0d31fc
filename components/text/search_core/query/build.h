#pragma once

// What the user types becomes one query over the clip index. The text is sorted into one of five
// classes, which decides how much each field weighs; words become term clauses, the text's
// character bigrams phrase clauses over the n-gram fields, a Latin spelling of Chinese or
// Japanese phrase clauses over the pinyin and romaji fields, a single non-ASCII character a
// unigram clause, and number-like text an exact clause on the whole content. A second entry
// point adds fuzzy clauses for typing mistakes. Pure functions; thread-safe.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "components/text/search_core/query/query.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::query {

enum class QueryClass : std::uint8_t {
  Single = 0,     // empty, or one character that is not an ASCII digit or "."
  Short = 1,      // two or three characters
  Long = 2,       // four or more, not all ASCII letters
  Numeric = 3,    // ASCII digits and "." only, after an optional leading "v"
  AsciiWord = 4,  // four or more ASCII letters
};

// The weight of each field a query searches; 0 leaves the field out where a builder tests it.
struct QueryWeights {
  float raw = 0, ngrams = 0, unigrams = 0, content_keyword = 0, pinyin = 0, romaji = 0,
        alias_raw = 0, alias_ngrams = 0, filename_raw = 0, filename_ngrams = 0, title_raw = 0,
        title_ngrams = 0, title_unigrams = 0, title_pinyin = 0, title_romaji = 0;

  static QueryWeights of(QueryClass query_class);
};

// The class code (0 to 4) of `text` after trimming white space.
std::uint8_t classify_query(std::string_view text);

Query build_query(std::string_view text, const schema::ClipboardFields& fields);
Query build_query_with_fuzzy(std::string_view text, const schema::ClipboardFields& fields,
                             const FuzzyOptions& options);

// The builders of each class, given the trimmed text.
Query build_single_query(std::string_view text, const schema::ClipboardFields& fields,
                         const QueryWeights& weights);
Query build_combined_query(std::string_view text, const schema::ClipboardFields& fields,
                           const QueryWeights& weights);
Query build_numeric_query(std::string_view text, const schema::ClipboardFields& fields,
                          const QueryWeights& weights);
Query build_fuzzy_query(std::string_view text, const schema::ClipboardFields& fields,
                        const FuzzyOptions& options);

// The words of the simple tokenizer, case unchanged.
std::vector<std::string> tokenize_simple(std::string_view text);
// Every pair of neighbouring characters of the lower-cased text, in order: the terms the n-gram
// analyzer indexes for the same text.
std::vector<std::string> query_bigrams_ordered(std::string_view text);

// A term clause, boosted unless the weight is 1.
void add_term_query(std::vector<Query>& clauses, schema::Field field, std::string text,
                    float weight);
// Nothing for no bigram or weight 0; a term clause for one bigram; else a phrase clause.
void add_ngram_phrase_query(std::vector<Query>& clauses, schema::Field field,
                            const std::vector<std::string>& bigrams, float weight);

}  // namespace vantorel::text::search_core::query
