// ClipHistoryManager: searches of the full-text index under the search lease.

#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

using foundation::errors::Error;

Error search_failure(const query::Error& error) { return Error::unknown(error.to_string()); }

query::SearchOrder order_of(std::uint8_t sort) {
  switch (sort) {
    case 1:
      return query::SearchOrder::CreatedDesc;
    case 2:
      return query::SearchOrder::CreatedAsc;
    default:
      return query::SearchOrder::Relevance;
  }
}

}  // namespace

Task<query::SearchResults> ClipHistoryManager::search_single_query(
    std::uint64_t limit, std::uint64_t offset, query::QueryInput input, query::FacetParams facets,
    query::SearchOrder order) const {
  auto lease = co_await searcher_.active_lease();
  if (!lease) co_return std::unexpected(Error::index_unavailable());
  auto found = co_await lease->service().search_single_query(limit, offset, std::move(input),
                                                             std::move(facets), order);
  if (!found) co_return std::unexpected(search_failure(found.error()));
  co_return std::move(*found);
}

Task<query::SearchResults> ClipHistoryManager::search_single_query_bool(
    text::search_core::query::Query filter, std::vector<std::string> include_ids,
    std::vector<std::string> exclude_ids, std::uint64_t limit, std::uint64_t offset,
    query::QueryInput input, std::uint8_t sort) const {
  auto lease = co_await searcher_.active_lease();
  if (!lease) co_return std::unexpected(Error::index_unavailable());
  auto found = co_await lease->service().search_with_filter(
      std::move(filter), std::move(include_ids), std::move(exclude_ids), limit, offset,
      std::move(input), order_of(sort));
  if (!found) co_return std::unexpected(search_failure(found.error()));
  co_return std::move(*found);
}

Task<std::set<std::string>> ClipHistoryManager::filter_ids_by_facets(
    std::set<std::string> candidates, query::FacetParams facets) const {
  auto lease = co_await searcher_.active_lease();
  if (!lease) co_return std::unexpected(Error::index_unavailable());
  auto matched =
      co_await lease->service().filter_ids_by_facets(std::move(candidates), std::move(facets));
  if (!matched) co_return std::unexpected(search_failure(matched.error()));
  co_return std::move(*matched);
}

Task<text::search_core::query::Query> ClipHistoryManager::compile_facet_group_query(
    ffi::FacetGroup group) const {
  auto lease = co_await searcher_.active_lease();
  if (!lease) co_return std::unexpected(Error::unknown(Error::index_unavailable().to_string()));
  auto compiled = lease->service().compile_facet_group_query(group);
  if (!compiled) {
    co_return std::unexpected(Error::unknown(search_failure(compiled.error()).to_string()));
  }
  co_return std::move(*compiled);
}

}  // namespace vantorel::kit::history
