#include "components/text/search_core/query/build.h"

#include <algorithm>
#include <cmath>

#include "components/base/text/case.h"
#include "components/base/text/utf8.h"
#include "components/text/effective_tokenizer/simple.h"
#include "components/text/search_core/pinyin/pinyin.h"
#include "components/text/search_core/romaji/romaji.h"

namespace vantorel::text::search_core::query {
namespace {

using schema::ClipboardFields;
using schema::Field;

// Weights closer to 1 than this leave a clause unwrapped.
constexpr float kUnitTolerance = 1.0F / (1 << 23);

Query with_weight(Query clause, float weight) {
  if (std::fabs(weight - 1.0F) < kUnitTolerance) return clause;
  return Query::boost(std::move(clause), weight);
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string> lowered(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  out.reserve(words.size());
  for (const auto& word : words) out.push_back(base::text::to_lower_full(word));
  return out;
}

// The pinyin or romaji syllables of the query on the text field and the title field.
void add_syllable_clauses(std::vector<Query>& clauses,
                          const std::optional<std::vector<std::string>>& syllables,
                          Field text_field, float text_weight, Field title_field,
                          float title_weight) {
  if (!syllables || syllables->empty()) return;
  const auto add = [&](Field field, float weight) {
    if (!(weight > 0)) return;
    Query clause = syllables->size() == 1 ? Query(TermClause{field, syllables->front()})
                                          : Query(PhraseClause{field, *syllables});
    clauses.push_back(with_weight(std::move(clause), weight));
  };
  add(text_field, text_weight);
  add(title_field, title_weight);
}

}  // namespace

QueryWeights QueryWeights::of(QueryClass query_class) {
  switch (query_class) {
    case QueryClass::Single:
      return {.raw = 1.0F,
              .unigrams = 1.0F,
              .alias_raw = 2.0F,
              .filename_raw = 1.0F,
              .title_raw = 1.0F,
              .title_unigrams = 1.0F};
    case QueryClass::Short:
      return {.raw = 5.0F,
              .ngrams = 1.0F,
              .pinyin = 1.0F,
              .romaji = 1.0F,
              .alias_raw = 8.0F,
              .alias_ngrams = 2.0F,
              .filename_raw = 3.0F,
              .filename_ngrams = 1.0F,
              .title_raw = 3.0F,
              .title_ngrams = 1.0F,
              .title_pinyin = 1.0F,
              .title_romaji = 1.0F};
    case QueryClass::Long:
      return {.raw = 2.0F,
              .ngrams = 0.8F,
              .pinyin = 0.5F,
              .romaji = 0.5F,
              .alias_raw = 8.0F,
              .alias_ngrams = 2.0F,
              .filename_raw = 3.0F,
              .filename_ngrams = 1.0F,
              .title_raw = 3.0F,
              .title_ngrams = 1.0F,
              .title_pinyin = 0.5F,
              .title_romaji = 0.5F};
    case QueryClass::Numeric:
      return {.raw = 3.0F,
              .ngrams = 0.8F,
              .content_keyword = 5.0F,
              .alias_raw = 5.0F,
              .alias_ngrams = 2.0F,
              .filename_raw = 3.0F,
              .filename_ngrams = 1.0F,
              .title_raw = 3.0F,
              .title_ngrams = 1.0F};
    case QueryClass::AsciiWord:
      return {.raw = 2.0F,
              .ngrams = 0.8F,
              .pinyin = 5.0F,
              .romaji = 5.0F,
              .alias_raw = 8.0F,
              .alias_ngrams = 2.0F,
              .filename_raw = 3.0F,
              .filename_ngrams = 1.0F,
              .title_raw = 3.0F,
              .title_ngrams = 1.0F,
              .title_pinyin = 5.0F,
              .title_romaji = 5.0F};
  }
  return {};
}

std::uint8_t classify_query(std::string_view text) {
  const std::string_view trimmed = base::text::trim_white_space(text);
  if (trimmed.empty()) return static_cast<std::uint8_t>(QueryClass::Single);
  const std::string_view looked =
      trimmed.size() > 1 && trimmed.front() == 'v' ? trimmed.substr(1) : trimmed;
  if (std::all_of(looked.begin(), looked.end(),
                  [](char c) { return is_ascii_digit(c) || c == '.'; })) {
    return static_cast<std::uint8_t>(QueryClass::Numeric);
  }
  const std::size_t chars = base::text::count_chars(trimmed);
  if (chars == 1) return static_cast<std::uint8_t>(QueryClass::Single);
  if (chars <= 3) return static_cast<std::uint8_t>(QueryClass::Short);
  return static_cast<std::uint8_t>(std::all_of(trimmed.begin(), trimmed.end(), is_ascii_letter)
                                       ? QueryClass::AsciiWord
                                       : QueryClass::Long);
}

std::vector<std::string> tokenize_simple(std::string_view text) {
  std::vector<std::string> words;
  auto stream = effective_tokenizer::simple::SimpleTokenStream(text);
  while (stream.advance()) words.push_back(stream.token().text);
  return words;
}

std::vector<std::string> query_bigrams_ordered(std::string_view text) {
  const std::string lower = base::text::to_lower_full(text);
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < lower.size(); i += base::text::decode_utf8(lower, i).length) {
    starts.push_back(i);
  }
  starts.push_back(lower.size());
  std::vector<std::string> bigrams;
  for (std::size_t i = 0; i + 2 < starts.size(); ++i) {
    bigrams.emplace_back(lower.substr(starts[i], starts[i + 2] - starts[i]));
  }
  return bigrams;
}

void add_term_query(std::vector<Query>& clauses, Field field, std::string text, float weight) {
  clauses.push_back(with_weight(TermClause{field, std::move(text)}, weight));
}

void add_ngram_phrase_query(std::vector<Query>& clauses, Field field,
                            const std::vector<std::string>& bigrams, float weight) {
  if (bigrams.empty() || weight == 0) return;
  Query clause = bigrams.size() == 1 ? Query(TermClause{field, bigrams.front()})
                                     : Query(PhraseClause{field, bigrams});
  clauses.push_back(with_weight(std::move(clause), weight));
}

Query build_single_query(std::string_view text, const ClipboardFields& f, const QueryWeights& w) {
  std::vector<Query> clauses;
  for (const auto& word : tokenize_simple(text)) {
    add_term_query(clauses, f.raw, word, w.raw);
    add_term_query(clauses, f.alias_raw, base::text::to_lower_full(word), w.alias_raw);
    add_term_query(clauses, f.filename_raw, word, w.filename_raw);
    add_term_query(clauses, f.title_raw, word, w.title_raw);
  }
  // The unigram fields hold only non-ASCII characters: one such character also matches there,
  // once per document.
  if ((w.unigrams > 0 || w.title_unigrams > 0) && !text.empty() &&
      base::text::decode_utf8(text, 0).length == text.size() &&
      static_cast<unsigned char>(text.front()) >= 0x80) {
    const std::string lower = base::text::to_lower_full(text);
    if (w.unigrams > 0) {
      clauses.push_back(with_weight(TermClause{f.unigrams, lower, false}, w.unigrams));
    }
    if (w.title_unigrams > 0) {
      clauses.push_back(with_weight(TermClause{f.title_unigrams, lower, false}, w.title_unigrams));
    }
  }
  return Query(BooleanClause{std::move(clauses)});
}

Query build_numeric_query(std::string_view text, const ClipboardFields& f, const QueryWeights& w) {
  std::vector<Query> clauses;
  const auto words = tokenize_simple(text);
  for (const auto& word : words) add_term_query(clauses, f.raw, word, w.raw);
  // Matches clips whose whole text is the query, as typed; always boosted.
  clauses.push_back(
      Query::boost(TermClause{f.content_keyword, std::string(text)}, w.content_keyword));
  for (const auto& word : lowered(words)) add_term_query(clauses, f.alias_raw, word, w.alias_raw);
  for (const auto& word : words) add_term_query(clauses, f.filename_raw, word, w.filename_raw);
  for (const auto& word : words) add_term_query(clauses, f.title_raw, word, w.title_raw);
  const auto bigrams = query_bigrams_ordered(text);
  if (std::any_of(text.begin(), text.end(), is_ascii_digit) && bigrams.size() >= 2) {
    add_ngram_phrase_query(clauses, f.ngrams, bigrams, w.ngrams);
    add_ngram_phrase_query(clauses, f.alias_ngrams, bigrams, w.alias_ngrams);
    add_ngram_phrase_query(clauses, f.filename_ngrams, bigrams, w.filename_ngrams);
    add_ngram_phrase_query(clauses, f.title_ngrams, bigrams, w.title_ngrams);
  }
  return Query(BooleanClause{std::move(clauses)});
}

Query build_combined_query(std::string_view text, const ClipboardFields& f, const QueryWeights& w) {
  std::vector<Query> clauses;
  for (const auto& word : tokenize_simple(text)) {
    add_term_query(clauses, f.raw, word, w.raw);
    add_term_query(clauses, f.alias_raw, base::text::to_lower_full(word), w.alias_raw);
    add_term_query(clauses, f.filename_raw, word, w.filename_raw);
    add_term_query(clauses, f.title_raw, word, w.title_raw);
  }
  const auto bigrams = query_bigrams_ordered(text);
  add_ngram_phrase_query(clauses, f.ngrams, bigrams, w.ngrams);
  add_ngram_phrase_query(clauses, f.alias_ngrams, bigrams, w.alias_ngrams);
  add_ngram_phrase_query(clauses, f.filename_ngrams, bigrams, w.filename_ngrams);
  add_ngram_phrase_query(clauses, f.title_ngrams, bigrams, w.title_ngrams);
  add_syllable_clauses(clauses, pinyin::segment_pinyin(text), f.pinyin, w.pinyin, f.title_pinyin,
                       w.title_pinyin);
  add_syllable_clauses(clauses, romaji::segment_romaji(text), f.romaji, w.romaji, f.title_romaji,
                       w.title_romaji);
  return Query(BooleanClause{std::move(clauses)});
}

Query build_query(std::string_view text, const ClipboardFields& fields) {
  const std::string_view trimmed = base::text::trim_white_space(text);
  const auto query_class = static_cast<QueryClass>(classify_query(trimmed));
  const QueryWeights weights = QueryWeights::of(query_class);
  switch (query_class) {
    case QueryClass::Single:
      return build_single_query(trimmed, fields, weights);
    case QueryClass::Numeric:
      return build_numeric_query(trimmed, fields, weights);
    default:
      return build_combined_query(trimmed, fields, weights);
  }
}

Query build_fuzzy_query(std::string_view text, const ClipboardFields& f,
                        const FuzzyOptions& options) {
  std::vector<Query> clauses;
  for (const auto& word : tokenize_simple(text)) {
    clauses.push_back(FuzzyClause{f.raw, word, options});
    clauses.push_back(
        Query::boost(FuzzyClause{f.alias_raw, base::text::to_lower_full(word), options}, 2.0F));
    clauses.push_back(FuzzyClause{f.filename_raw, word, options});
  }
  return Query(BooleanClause{std::move(clauses)});
}

Query build_query_with_fuzzy(std::string_view text, const ClipboardFields& fields,
                             const FuzzyOptions& options) {
  std::vector<Query> clauses;
  clauses.push_back(Query::boost(build_query(text, fields), 2.0F));
  clauses.push_back(Query::boost(build_fuzzy_query(text, fields, options), 0.5F));
  return Query(BooleanClause{std::move(clauses)});
}

}  // namespace vantorel::text::search_core::query
