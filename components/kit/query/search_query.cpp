// The query side of SearchService: single searches with facets, snippets and highlights, the
// id filter by facets, and the compilation of facet groups.

#include <limits>

#include "components/base/text/utf8.h"
#include "components/kit/query/search_service.h"
#include "components/kit/query/search_service_state.h"
#include "components/text/search_core/index_manager/snippet_generator.h"
#include "components/text/search_core/query/build.h"
#include "components/text/search_core/query/parse.h"
#include "components/text/search_core/snippet/snippet.h"

namespace vantorel::kit::query {

namespace sc = text::search_core;
using sc::query::BoolClause;
using sc::query::BooleanClause;
using sc::query::MatchAllClause;
using sc::query::Occur;
using sc::query::OccurClause;
using sc::query::Query;
using sc::query::RangeClause;
using sc::query::TermClause;
using State = SearchService::State;

namespace {

constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();

Error engine_error(const sc::error::SearchError& e) {
  if (e.kind() == sc::error::SearchError::Kind::IndexEngine) return Error::engine(e.detail());
  return Error::engine(e.to_string());
}

// The whole value as one term, matched by presence only.
Query exact(sc::schema::Field field, std::string value) {
  return Query(TermClause{field, std::move(value), false});
}

Query any_of(sc::schema::Field field, const std::vector<std::string>& values) {
  std::vector<Query> terms;
  terms.reserve(values.size());
  for (const auto& v : values) terms.push_back(exact(field, v));
  return Query(BooleanClause{std::move(terms)});
}

Query pinned_range(sc::schema::Field field) { return Query(RangeClause{field, 0, kMaxI64}); }

// [from, to) as an inclusive range; nothing when the range is empty.
Query half_open(sc::schema::Field field, std::int64_t from, std::int64_t to) {
  if (to <= from) return Query(RangeClause{field, 1, 0});
  return Query(RangeClause{field, from, to - 1});
}

std::optional<sc::schema::Field> extra(const State& s, std::string_view name) {
  const auto it = s.fields.extras.find(name);
  if (it == s.fields.extras.end()) return std::nullopt;
  return it->second;
}

struct BodyQuery {
  Query query;
  std::string highlight;  // trimmed
};

BodyQuery body_query(const State& s, const QueryInput& input) {
  if (const auto* raw = std::get_if<RawQuery>(&input)) {
    auto parsed = sc::query::parse_query(raw->text, s.index.schema(), s.index.tokenizers(),
                                         {s.fields.raw, s.fields.filename_raw});
    Query q = parsed ? std::move(*parsed) : sc::query::build_query(raw->text, s.fields);
    return {std::move(q), std::string(base::text::trim_white_space(raw->text))};
  }
  const auto& builder = std::get<SearchQueryBuilder>(input);
  const std::string body = builder.body().value_or("");
  const std::string_view trimmed = base::text::trim_white_space(body);
  if (trimmed.empty()) return {Query(MatchAllClause{}), std::string(trimmed)};
  // One edit, a swap of neighbours counting as two, the start of a word enough.
  constexpr sc::query::FuzzyOptions kFuzzy{
      .transposition_cost_one = false, .prefix = true, .distance = 1};
  Query q = builder.fuzzy() ? sc::query::build_query_with_fuzzy(body, s.fields, kFuzzy)
                            : sc::query::build_query(body, s.fields);
  return {std::move(q), std::string(trimmed)};
}

// The facet clauses of `facets` after `clauses`' first one, in their fixed order.
void add_facet_clauses(const State& s, const FacetParams& facets, std::vector<OccurClause>& out) {
  if (facets.folder_id && !facets.folder_id->empty()) {
    if (auto f = extra(s, "folder_id")) out.push_back({Occur::Must, exact(*f, *facets.folder_id)});
  }
  if (!facets.preview_types.empty()) {
    if (auto f = extra(s, "preview_type")) {
      out.push_back({Occur::Must, any_of(*f, facets.preview_types)});
    }
  }
  if (!facets.kinds.empty()) {
    if (auto f = extra(s, "kind")) out.push_back({Occur::Must, any_of(*f, facets.kinds)});
  }
  if (facets.pinned != PinFilter::Any) {
    if (auto f = extra(s, "pinned_at")) {
      out.push_back({facets.pinned == PinFilter::Pinned ? Occur::Must : Occur::MustNot,
                     pinned_range(*f)});
    }
  }
  const std::pair<std::string_view, const std::optional<std::string>*> sources[] = {
      {"source_app", &facets.source_app},
      {"source_site", &facets.source_site},
      {"source_device", &facets.source_device},
      {"source_sender", &facets.source_sender},
  };
  for (const auto& [name, value] : sources) {
    if (!*value) continue;
    if (auto f = extra(s, name)) out.push_back({Occur::Must, exact(*f, **value)});
  }
  if (facets.created_range) {
    out.push_back({Occur::Must, half_open(s.fields.created_at, facets.created_range->first,
                                          facets.created_range->second)});
  }
}

void add_id_clauses(const State& s, const std::vector<std::string>& include,
                    const std::vector<std::string>& exclude, std::vector<OccurClause>& out) {
  if (!include.empty()) out.push_back({Occur::Must, any_of(s.fields.doc_id, include)});
  if (!exclude.empty()) out.push_back({Occur::MustNot, any_of(s.fields.doc_id, exclude)});
}

Query combine(std::vector<OccurClause> clauses) {
  if (clauses.size() == 1 && clauses.front().occur == Occur::Must) {
    return std::move(clauses.front().query);
  }
  return Query(BoolClause{std::move(clauses)});
}

std::string first_text(const sc::index_manager::Document& doc, sc::schema::Field field) {
  return std::string(doc.first_text(field).value_or(""));
}

// Counting, one page, snippets: all from one searcher.
std::expected<SearchResults, Error> run_search(const State& s, const Query& query,
                                               const std::string& highlight, std::uint64_t limit,
                                               std::uint64_t offset, SearchOrder order) {
  auto searcher = s.reader.searcher();
  auto total = searcher.count(query);
  if (!total) return std::unexpected(engine_error(total.error()));
  SearchResults results;
  results.total = *total;
  if (limit == 0 || offset >= *total) return results;

  const std::size_t page = static_cast<std::size_t>(std::min<std::uint64_t>(limit, *total));
  auto hits = order == SearchOrder::Relevance
                  ? searcher.search(query, page, static_cast<std::size_t>(offset))
                  : searcher.search_by_value(query, s.fields.created_at,
                                             order == SearchOrder::CreatedDesc, page,
                                             static_cast<std::size_t>(offset));
  if (!hits) return std::unexpected(engine_error(hits.error()));

  using sc::index_manager::SnippetGenerator;
  auto body_snippets = SnippetGenerator::create(searcher, s.index, query, s.fields.raw);
  if (!body_snippets) return std::unexpected(engine_error(body_snippets.error()));
  auto name_snippets = SnippetGenerator::create(searcher, s.index, query, s.fields.filename_raw);
  if (!name_snippets) return std::unexpected(engine_error(name_snippets.error()));
  const std::uint8_t query_class = sc::query::classify_query(highlight);

  results.hits.reserve(hits->size());
  for (const auto& hit : *hits) {
    auto doc = searcher.doc(hit.doc);
    if (!doc) return std::unexpected(engine_error(doc.error()));
    SearchHit out;
    out.score = order == SearchOrder::Relevance ? static_cast<float>(hit.score) : 0.0F;
    out.item.id = first_text(*doc, s.fields.doc_id);
    const std::string filename = first_text(*doc, s.fields.filename_raw);
    const bool file_clip = !filename.empty();
    const std::string text = file_clip ? filename : first_text(*doc, s.fields.raw);
    auto engine = (file_clip ? *name_snippets : *body_snippets).snippet(text);
    if (!engine.highlighted.empty()) {
      auto converted = sc::snippet::SearchSnippet::from(std::move(engine));
      out.item.snippet = std::move(converted.fragment);
      out.item.ranges = std::move(converted.highlighted);
    } else {
      out.item.ranges = highlight_substring_ranges(text, highlight);
      if (!file_clip && out.item.ranges.empty() && query_class == 4) {
        out.item.ranges = sc::snippet::highlight_pinyin_ranges(text, highlight);
        if (out.item.ranges.empty()) {
          out.item.ranges = sc::snippet::highlight_romaji_ranges(text, highlight);
        }
      }
      out.item.snippet = text;
    }
    results.hits.push_back(std::move(out));
  }
  return results;
}

}  // namespace

SearchService::Task<SearchResults> SearchService::search_single_query(std::uint64_t limit,
                                                                      std::uint64_t offset,
                                                                      QueryInput input,
                                                                      FacetParams facets,
                                                                      SearchOrder order) const {
  const auto state = state_;
  BodyQuery body = body_query(*state, input);
  std::vector<OccurClause> clauses;
  clauses.push_back({Occur::Must, std::move(body.query)});
  add_facet_clauses(*state, facets, clauses);
  add_id_clauses(*state, facets.include_ids, facets.exclude_ids, clauses);
  co_return run_search(*state, combine(std::move(clauses)), body.highlight, limit, offset, order);
}

SearchService::Task<SearchResults> SearchService::search_with_filter(
    Query filter, std::vector<std::string> include_ids, std::vector<std::string> exclude_ids,
    std::uint64_t limit, std::uint64_t offset, QueryInput input, SearchOrder order) const {
  const auto state = state_;
  BodyQuery body = body_query(*state, input);
  std::vector<OccurClause> clauses;
  clauses.push_back({Occur::Must, std::move(body.query)});
  clauses.push_back({Occur::Must, std::move(filter)});
  add_id_clauses(*state, include_ids, exclude_ids, clauses);
  co_return run_search(*state, combine(std::move(clauses)), body.highlight, limit, offset, order);
}

SearchService::Task<std::set<std::string>> SearchService::filter_ids_by_facets(
    std::set<std::string> candidates, FacetParams facets) const {
  const auto state = state_;
  if (candidates.empty()) co_return std::set<std::string>{};
  std::vector<std::string> ids;
  if (facets.include_ids.empty()) {
    ids.assign(candidates.begin(), candidates.end());
  } else {
    for (const auto& id : facets.include_ids) {
      if (candidates.contains(id)) ids.push_back(id);
    }
    if (ids.empty()) co_return std::set<std::string>{};
  }
  std::vector<OccurClause> clauses;
  clauses.push_back({Occur::Must, any_of(state->fields.doc_id, ids)});
  FacetParams rest = std::move(facets);
  rest.include_ids.clear();
  rest.exclude_ids.clear();
  add_facet_clauses(*state, rest, clauses);
  const Query query = combine(std::move(clauses));

  auto searcher = state->reader.searcher();
  auto docs = searcher.matching_docs(query);
  if (!docs) co_return std::unexpected(engine_error(docs.error()));
  std::set<std::string> matched;
  for (const auto address : *docs) {
    auto doc = searcher.doc(address);
    if (!doc) co_return std::unexpected(engine_error(doc.error()));
    const auto id = doc->first_text(state->fields.doc_id);
    if (id && candidates.contains(std::string(*id))) matched.emplace(*id);
  }
  co_return matched;
}

std::expected<Query, Error> SearchService::compile_facet_group_query(
    const ffi::FacetGroup& group) const {
  const State& s = *state_;
  if (group.conditions.empty()) return Query(MatchAllClause{});
  const bool any = group.match_ == ffi::MatchMode::Any;
  if (any) {
    for (const auto& cond : group.conditions) {
      if (ffi::negated(cond)) {
        return std::unexpected(Error::unsupported(
            "match=Any does not support negated conditions; use match=All or remove negate"));
      }
    }
  }
  const auto values_query = [&](std::string_view name, const std::vector<std::string>& values,
                                ffi::MatchMode within) -> std::optional<Query> {
    const auto f = extra(s, name);
    if (!f) return std::nullopt;
    if (values.empty()) return Query(MatchAllClause{});
    std::vector<OccurClause> terms;
    const Occur occur = within == ffi::MatchMode::Any ? Occur::Should : Occur::Must;
    for (const auto& v : values) terms.push_back({occur, exact(*f, v)});
    return Query(BoolClause{std::move(terms)});
  };
  const auto source_query = [&](std::string_view name, const std::string& id) -> std::optional<Query> {
    const auto f = extra(s, name);
    if (!f) return std::nullopt;
    return exact(*f, id);
  };
  std::vector<OccurClause> clauses;
  for (const auto& cond : group.conditions) {
    const std::optional<Query> sub = std::visit(
        [&](const auto& c) -> std::optional<Query> {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, ffi::ContentTypeCond>) {
            return values_query("preview_type", c.values, c.within);
          } else if constexpr (std::is_same_v<C, ffi::KindCond>) {
            return values_query("kind", c.values, c.within);
          } else if constexpr (std::is_same_v<C, ffi::PinnedCond>) {
            const auto f = extra(s, "pinned_at");
            if (!f) return std::nullopt;
            return pinned_range(*f);
          } else if constexpr (std::is_same_v<C, ffi::SourceAppCond>) {
            return source_query("source_app", c.id);
          } else if constexpr (std::is_same_v<C, ffi::SourceSiteCond>) {
            return source_query("source_site", c.id);
          } else if constexpr (std::is_same_v<C, ffi::SourceDeviceCond>) {
            return source_query("source_device", c.id);
          } else if constexpr (std::is_same_v<C, ffi::SourceSenderCond>) {
            return source_query("source_sender", c.id);
          } else {
            return half_open(s.fields.created_at, c.start_ms, c.end_ms);
          }
        },
        cond);
    if (!sub) continue;
    const Occur occur = any ? Occur::Should : (ffi::negated(cond) ? Occur::MustNot : Occur::Must);
    clauses.push_back({occur, std::move(*sub)});
  }
  if (clauses.empty()) return Query(MatchAllClause{});
  if (any) return Query(BoolClause{std::move(clauses)});
  const bool has_required = std::any_of(clauses.begin(), clauses.end(),
                                        [](const auto& c) { return c.occur == Occur::Must; });
  if (!has_required) clauses.insert(clauses.begin(), {Occur::Must, Query(MatchAllClause{})});
  if (clauses.size() == 1) return std::move(clauses.front().query);
  return Query(BoolClause{std::move(clauses)});
}

}  // namespace vantorel::kit::query
