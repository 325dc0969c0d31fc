#pragma once

// The query language of typed search expressions. A query is a list of clauses; a document
// matches when it matches at least one plain clause, every clause marked "+" (or joined by AND)
// and no clause marked "-" (or preceded by NOT). A clause is a word, a "quoted phrase", a
// parenthesised query, "*" (every document) or any of these after a field name and ":" (for
// example filename_raw:report). A word or phrase without a field name is looked for in each of
// the default fields. Words are cut with the analyzer of the field they are looked for in: one
// token gives a term, several give a phrase, none gives no clause. OR between clauses is the
// default and may be written out. Pure; thread-safe.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "components/text/search_core/query/query.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::query {

// Parentheses nested deeper than this are refused.
inline constexpr std::size_t kMaxQueryDepth = 32;

struct ParseError {
  std::string message;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// Errors: an unbalanced parenthesis or quote, an unknown field name, a field that is not
// indexed, a number expected for an integer field, "+", "-", NOT, AND, OR or "field:" with
// nothing to apply to, "()", nesting deeper than kMaxQueryDepth, an analyzer that is not
// registered.
std::expected<Query, ParseError> parse_query(std::string_view text,
                                             const schema::EngineSchema& schema,
                                             const schema::AnalyzerRegistry& analyzers,
                                             const std::vector<schema::Field>& default_fields);

}  // namespace vantorel::text::search_core::query
