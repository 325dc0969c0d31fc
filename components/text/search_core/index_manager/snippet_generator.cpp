#include "components/text/search_core/index_manager/snippet_generator.h"

#include <fmt/format.h>

#include <vector>

#include "components/text/search_core/index_manager/terms.h"

namespace vantorel::text::search_core::index_manager {
namespace {

// The tokens `query` looks for in `field`, fuzzy clauses included.
std::expected<void, SearchError> collect_terms(reader::Searcher& searcher, const query::Query& q,
                                               schema::Field field, std::vector<std::string>& out) {
  if (const auto* term = q.as<query::TermClause>()) {
    if (term->field == field) out.push_back(term->text);
  } else if (const auto* phrase = q.as<query::PhraseClause>()) {
    if (phrase->field == field) out.insert(out.end(), phrase->terms.begin(), phrase->terms.end());
  } else if (const auto* fuzzy = q.as<query::FuzzyClause>()) {
    if (fuzzy->field != field) return {};
    auto expanded = searcher.fuzzy_terms(field, fuzzy->text, fuzzy->options);
    if (!expanded) return std::unexpected(expanded.error());
    out.insert(out.end(), expanded->begin(), expanded->end());
  } else if (const auto* boost = q.as<query::BoostClause>()) {
    return collect_terms(searcher, *boost->inner, field, out);
  } else if (const auto* boolean = q.as<query::BooleanClause>()) {
    for (const auto& clause : boolean->should) {
      if (auto done = collect_terms(searcher, clause, field, out); !done) return done;
    }
  } else if (const auto* combined = q.as<query::BoolClause>()) {
    // What a document must not hold is never highlighted.
    for (const auto& clause : combined->clauses) {
      if (clause.occur == query::Occur::MustNot) continue;
      if (auto done = collect_terms(searcher, clause.query, field, out); !done) return done;
    }
  }
  return {};
}

struct Fragment {
  std::size_t start = 0;
  std::size_t stop = 0;
  double score = 0;
  std::vector<std::pair<std::size_t, std::size_t>> highlights;
};

// The end of the longest prefix of `text` that is at most `max` bytes and ends on a character
// boundary.
std::size_t cut_at_boundary(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace

std::expected<SnippetGenerator, SearchError> SnippetGenerator::create(reader::Searcher& searcher,
                                                                      const Index& index,
                                                                      const query::Query& query,
                                                                      schema::Field field) {
  const auto& entry = index.schema().entry(field);
  auto analyzer = index.tokenizers().get(entry.analyzer);
  if (!analyzer) {
    return std::unexpected(SearchError::index_engine(fmt::format(
        "the analyzer '{}' of field '{}' is not registered", entry.analyzer, entry.name)));
  }
  std::vector<std::string> tokens;
  if (auto done = collect_terms(searcher, query, field, tokens); !done) {
    return std::unexpected(done.error());
  }
  std::unordered_map<std::string, double> terms;
  for (auto& token : tokens) {
    if (terms.contains(token)) continue;
    auto freq = searcher.doc_freq(field, token);
    if (!freq) return std::unexpected(freq.error());
    if (*freq > 0) terms.emplace(std::move(token), 1.0 / (1.0 + static_cast<double>(*freq)));
  }
  return SnippetGenerator(std::move(analyzer), std::move(terms));
}

snippet::Snippet SnippetGenerator::snippet(std::string_view text) const {
  std::vector<Fragment> fragments;
  Fragment current;
  auto stream = analyzer_->token_stream(text);
  while (stream->advance()) {
    const auto& token = stream->token();
    if (token.offset_to - current.start > max_bytes_) {
      if (current.score > 0) fragments.push_back(std::move(current));
      current = Fragment{.start = token.offset_from, .stop = token.offset_from};
    }
    current.stop = token.offset_to;
    const auto term = terms_.find(token.text);
    if (term != terms_.end()) {
      current.score += term->second;
      current.highlights.emplace_back(token.offset_from, token.offset_to);
    }
  }
  if (current.score > 0) fragments.push_back(std::move(current));

  const Fragment* best = nullptr;
  for (const auto& fragment : fragments) {
    if (!best || fragment.score > best->score) best = &fragment;
  }
  snippet::Snippet out;
  if (!best) {
    out.fragment = std::string(text.substr(0, cut_at_boundary(text, max_bytes_)));
    return out;
  }
  out.fragment = std::string(text.substr(best->start, best->stop - best->start));
  for (const auto& [from, to] : best->highlights) {
    out.highlighted.emplace_back(from - best->start, to - best->start);
  }
  return out;
}

}  // namespace vantorel::text::search_core::index_manager
