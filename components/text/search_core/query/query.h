#pragma once

// A query over the clip index, as the query builders make it and the searcher runs it: term,
// phrase and fuzzy clauses on one field each, boosts, and "should" combinations in which a
// document matches when at least one clause matches and the scores of the matching clauses add
// up. The tree is engine-neutral so a query can be built without an open index and inspected;
// the searcher lowers it to Xapian, expanding fuzzy clauses over the field's term list then.
// A plain value; copies are deep.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "components/text/search_core/query/fuzzy_match.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::text::search_core::query {

class Query;

struct TermClause {
  schema::Field field;
  std::string text;
  // Whether the clause reads term frequencies (scores by them) or counts a match once.
  bool frequencies = true;
  friend bool operator==(const TermClause&, const TermClause&) = default;
};

// The terms at consecutive positions, in order (slop 0).
struct PhraseClause {
  schema::Field field;
  std::vector<std::string> terms;
  friend bool operator==(const PhraseClause&, const PhraseClause&) = default;
};

struct FuzzyClause {
  schema::Field field;
  std::string text;
  FuzzyOptions options;
  friend bool operator==(const FuzzyClause&, const FuzzyClause&) = default;
};

struct BoostClause {
  std::shared_ptr<const Query> inner;
  float boost = 1.0F;
  friend bool operator==(const BoostClause& a, const BoostClause& b);
};

// Matches when at least one clause matches; with no clause it matches nothing.
struct BooleanClause {
  std::vector<Query> should;
  friend bool operator==(const BooleanClause&, const BooleanClause&) = default;
};

// Every document.
struct MatchAllClause {
  friend bool operator==(const MatchAllClause&, const MatchAllClause&) = default;
};

// The documents whose fast 64-bit integer value of `field` lies in [lower, upper], both ends
// included; a document without the value never matches, nor does any when lower > upper.
struct RangeClause {
  schema::Field field;
  std::int64_t lower = 0;
  std::int64_t upper = 0;
  friend bool operator==(const RangeClause&, const RangeClause&) = default;
};

enum class Occur : std::uint8_t { Should, Must, MustNot };

struct OccurClause;

// A document matches when it matches every Must clause and no MustNot clause; when there is no
// Must clause it must also match at least one Should clause (so a query of MustNot clauses
// alone matches nothing). Should clauses beside Must clauses only add to the score.
struct BoolClause {
  std::vector<OccurClause> clauses;
  friend bool operator==(const BoolClause&, const BoolClause&) = default;
};

class Query {
 public:
  using Node = std::variant<TermClause, PhraseClause, FuzzyClause, BoostClause, BooleanClause,
                            MatchAllClause, RangeClause, BoolClause>;

  Query() : node_(BooleanClause{}) {}
  template <class Clause>
  requires std::is_constructible_v<Node, Clause> Query(Clause clause)
      : node_(std::move(clause)) {}  // NOLINT: clauses are queries

  static Query boost(Query inner, float by) {
    return Query(BoostClause{std::make_shared<const Query>(std::move(inner)), by});
  }

  const Node& node() const { return node_; }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&node_);
  }

  friend bool operator==(const Query&, const Query&) = default;

 private:
  Node node_;
};

struct OccurClause {
  Occur occur = Occur::Should;
  Query query;
  friend bool operator==(const OccurClause&, const OccurClause&) = default;
};

inline bool operator==(const BoostClause& a, const BoostClause& b) {
  return a.boost == b.boost && (a.inner == b.inner || (a.inner && b.inner && *a.inner == *b.inner));
}

}  // namespace vantorel::text::search_core::query
