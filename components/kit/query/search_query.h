#pragma once

// One search over the clip index as callers describe it: what the user typed (a typed search
// expression, or plain text with an optional fuzzy switch), the facet filters, the order, and
// the hits with their highlighted snippets. Plain values; thread-compatible.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "components/kit/query/highlight.h"

namespace vantorel::kit::query {

// Plain text searched through the query builder; no body (or a blank one) means every document.
class SearchQueryBuilder {
 public:
  explicit SearchQueryBuilder(bool fuzzy = false) : fuzzy_(fuzzy) {}

  // The builder with `body` as its body, replacing any earlier one.
  SearchQueryBuilder with_body(std::string body) && {
    body_ = std::move(body);
    return std::move(*this);
  }
  SearchQueryBuilder with_body(std::string body) const& {
    SearchQueryBuilder copy = *this;
    return std::move(copy).with_body(std::move(body));
  }

  const std::optional<std::string>& body() const { return body_; }
  bool fuzzy() const { return fuzzy_; }

  friend bool operator==(const SearchQueryBuilder&, const SearchQueryBuilder&) = default;

 private:
  std::optional<std::string> body_;
  bool fuzzy_ = false;
};

// A typed search expression, parsed against the body and file-name fields.
struct RawQuery {
  std::string text;
  friend bool operator==(const RawQuery&, const RawQuery&) = default;
};

using QueryInput = std::variant<RawQuery, SearchQueryBuilder>;

enum class PinFilter : std::uint8_t { Any = 0, Pinned = 1, Unpinned = 2 };

// The facet filters of one search; the default filters nothing.
struct FacetParams {
  // [from_ms, to_ms) on the creation time.
  std::optional<std::pair<std::int64_t, std::int64_t>> created_range;
  std::vector<std::string> preview_types;
  std::vector<std::string> kinds;
  std::vector<std::string> include_ids;
  std::vector<std::string> exclude_ids;
  std::optional<std::string> folder_id;
  std::optional<std::string> source_app;
  std::optional<std::string> source_site;
  std::optional<std::string> source_device;
  std::optional<std::string> source_sender;
  PinFilter pinned = PinFilter::Any;

  FacetParams clone() const { return *this; }
  friend bool operator==(const FacetParams&, const FacetParams&) = default;
};

enum class SearchOrder : std::uint8_t { Relevance = 0, CreatedDesc = 1, CreatedAsc = 2 };

struct SearchItem {
  // The document's item id; empty when the document has none.
  std::string id;
  // The fragment (or whole field text) the ranges refer to.
  std::string snippet;
  std::vector<highlight::CharRange> ranges;
  friend bool operator==(const SearchItem&, const SearchItem&) = default;
};

struct SearchHit {
  float score = 0;
  SearchItem item;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// One page of hits and the number of documents matching the whole query.
struct SearchResults {
  std::vector<SearchHit> hits;
  std::uint64_t total = 0;
};

}  // namespace vantorel::kit::query
