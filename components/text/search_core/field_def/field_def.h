#pragma once

// FieldDef: a typed extra field of the clip index as the embedding application declares it.
// Its canonical form is what the index version is computed from, so every member enters it,
// including the few that do not shape the field that is built (`flag_m`, `flag_t`, the
// `lowercase` flag of Text, the gram lengths of the ngram choice, the `stored` flag of Facet).

#include <cstdint>
#include <string>
#include <variant>

namespace vantorel::text::search_core::field_def {

// How a Text field is analysed.
struct SimpleTokenizer {
  friend bool operator==(const SimpleTokenizer&, const SimpleTokenizer&) = default;
};
struct NgramTokenizer {
  std::uint64_t min_gram = 2;
  std::uint64_t max_gram = 2;
  friend bool operator==(const NgramTokenizer&, const NgramTokenizer&) = default;
};
struct RawTokenizer {
  friend bool operator==(const RawTokenizer&, const RawTokenizer&) = default;
};
struct CustomTokenizer {
  std::string analyzer;
  friend bool operator==(const CustomTokenizer&, const CustomTokenizer&) = default;
};
using TextTokenizer = std::variant<SimpleTokenizer, NgramTokenizer, RawTokenizer, CustomTokenizer>;

struct Keyword {
  bool lowercase = false;
  bool flag_m = false;
  bool stored = false;
  bool fast = false;
  bool indexed = false;
  friend bool operator==(const Keyword&, const Keyword&) = default;
};

struct Text {
  TextTokenizer tokenizer;
  bool stored = false;
  bool positions = false;
  bool flag_m = false;
  bool lowercase = false;
  friend bool operator==(const Text&, const Text&) = default;
};

struct Bool {
  bool stored = false;
  bool fast = false;
  bool indexed = false;
  friend bool operator==(const Bool&, const Bool&) = default;
};

struct I64 {
  bool stored = false;
  bool fast = false;
  bool indexed = false;
  bool flag_t = false;
  friend bool operator==(const I64&, const I64&) = default;
};

struct Facet {
  bool stored = false;
  friend bool operator==(const Facet&, const Facet&) = default;
};

using FieldDef = std::variant<Keyword, Text, Bool, I64, Facet>;

// Appends the canonical form of `def` to `hash_input`, the bytes the version hash runs over:
// the kind's tag, then each flag in declaration order as its letter and "|" when set, "_|" when
// clear; e.g. "Keyword|L|_|S|_|I|" or "I64|S|F|I|T|".
void hash_canonical(const FieldDef& def, std::string& hash_input);

}  // namespace vantorel::text::search_core::field_def
