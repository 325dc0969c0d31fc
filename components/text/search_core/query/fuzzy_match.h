#pragma once

// Fuzzy matching of indexed terms against one query word, for query expansion: the matcher is
// built once per query word and then asked about every term of a field's term list.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantorel::text::search_core::query {

struct FuzzyOptions {
  // Swapping two neighbouring characters costs one edit rather than two (a deletion and an
  // insertion). A swapped pair is not edited again (restricted transposition: "ca" is three
  // edits from "abc", not two).
  bool transposition_cost_one = false;
  // The query only has to match the start of a term: the term matches when some prefix of it is
  // within the distance.
  bool prefix = false;
  // The most edits a matching term may be away from the query.
  std::uint8_t distance = 0;

  friend bool operator==(const FuzzyOptions&, const FuzzyOptions&) = default;
};

// Decides whether terms lie within a few edits of one query word. Edits count characters
// (Unicode scalar values; an ill-formed byte is a character of its own that equals only the same
// byte): inserting, deleting or replacing one costs one. Characters are compared as they are, with
// no case folding or normalisation, so query and terms come through the same analyzer first.
// Not thread-safe: matches() works in buffers of the object; use one matcher per thread.
class FuzzyMatcher {
 public:
  FuzzyMatcher(std::string_view query, FuzzyOptions options);

  // Whether `term` (UTF-8) is within the distance of the query, as a whole or, with `prefix`, by
  // one of its prefixes. Allocates nothing; a term too long or too short by its byte length alone
  // is answered before any character is compared.
  bool matches(std::string_view term);

 private:
  std::vector<char32_t> query_;
  FuzzyOptions options_;
  // Three rows of the edit table (two rows back for transpositions), query_.size() + 1 each.
  std::vector<std::uint16_t> rows_;
};

}  // namespace vantorel::text::search_core::query
