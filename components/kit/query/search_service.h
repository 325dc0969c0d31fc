#pragma once

// SearchService: the on-disk full-text index of the history (one per index directory). It opens
// or creates the index under the clip schema with the eight extra keyword fields, holds the
// index's only writer behind an async mutex and its reader, and writes the documents of clips,
// docs and templates, deleting each id's earlier document first, so there is never more than
// one document per id. Every write operation commits once and makes the commit visible to
// searches before it returns. Index work runs on the runtime's blocking pool.
//
// A handle: copies share the open index, and an operation keeps it open until it ends, even when
// every handle is gone. Thread-safe; writes of one service are strictly serialised, searches
// take a searcher (searcher()) and need no lock.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "components/base/async/runtime.h"
#include "components/clip/clip.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/template.h"
#include "components/kit/ffi/facet_cond.h"
#include "components/kit/query/error.h"
#include "components/kit/query/search_query.h"
#include "components/text/search_core/index_manager/reader.h"
#include "components/text/search_core/query/query.h"
#include "components/text/search_core/schema/schema.h"

namespace vantorel::kit::query {

// The log target of the index writers.
inline constexpr std::string_view kQueryLogTarget = "vantorel_kit::query";

struct SearchServiceConfig {
  // The writer's total indexing memory budget in bytes.
  std::uint64_t writer_memory_bytes = 15'000'000;
};

// What a write did: items given, documents written, items without a written document. After a
// successful call indexed + skipped == total.
struct IndexReport {
  std::uint64_t total = 0;
  std::uint64_t indexed = 0;
  std::uint64_t skipped = 0;

  friend bool operator==(const IndexReport&, const IndexReport&) = default;
};

// The clip schema with its default settings and the eight extra fields (source_app, source_site,
// source_device, source_sender, preview_type, kind, folder_id, pinned_at).
const text::search_core::schema::ClipboardSchema& search_schema();

// The version an index of this service is known under: the schema's version, "+" and
// "preview-type-1". Computed once per process.
const std::string& index_schema_version();

class SearchService {
 public:
  template <class T>
  using Task = boost::asio::awaitable<std::expected<T, Error>>;
  // Item id to alias or folder id, item id to pin time (milliseconds).
  using TextMap = std::map<std::string, std::string, std::less<>>;
  using PinMap = std::map<std::string, std::int64_t, std::less<>>;

  // Opens the index in `dir` when it holds one (then opens a searcher over every segment, so a
  // damaged index fails here), else creates `dir` and an empty index in it. Deletes and repairs
  // nothing. Errors: Io (the directory cannot be created), Engine (the engine cannot open or
  // create the index, or the probe fails), Search (a built-in field missing from the stored
  // schema, the writer, held by another service in this or another process, or the reader).
  // `runtime` must outlive the service and its operations.
  static std::expected<SearchService, Error> with_config(base::Runtime& runtime,
                                                         const std::filesystem::path& dir,
                                                         SearchServiceConfig config);

  // Writes the document of `clip` under its content id, with the given pin time, alias and
  // folder. As index_all_with_pinned with one item.
  Task<IndexReport> index(clip::Clip clip, std::int64_t created_at,
                          std::optional<std::int64_t> pinned_at, std::optional<std::string> alias,
                          std::optional<std::string> folder_id) const;

  // Writes the documents of `items` (clip, created_at) in order, alias, folder and pin time
  // looked up by content id. A clip whose document cannot be built is logged and skipped (its
  // earlier document stays); a clip without previews loses its earlier document and is skipped.
  // Then commits and reloads once, unless `commit` is false: a bulk writer of many batches
  // leaves the commit to its last one (or to commit()), since every commit rewrites the index
  // blocks the batch touched. Errors: Search when adding a document (the call ends there,
  // without commit), committing or reloading fails.
  Task<IndexReport> index_all_with_pinned(std::vector<std::pair<clip::Clip, std::int64_t>> items,
                                          TextMap aliases, TextMap folders, PinMap pinned,
                                          bool commit = true) const;
  // Commits what earlier writes left pending and reloads. Errors: Search.
  Task<void> commit() const;

  // Writes the documents of docs (bundle, created_at) under their doc ids, folder and pin time
  // looked up by doc id; the same frame, skipping and errors as index_all_with_pinned.
  Task<IndexReport> index_all_docs(
      std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> docs, TextMap folders,
      PinMap pinned) const;

  // Writes the document of a template, then commits and reloads. Errors: Search.
  Task<void> index_template(file::template_::Template t, std::int64_t created_at,
                            std::optional<std::string> folder_id,
                            std::optional<std::int64_t> pinned_at) const;

  // Removes the document(s) of `id`; of every id of `ids` under one commit; every document.
  // Each commits and reloads once. Errors: Search.
  Task<void> delete_id(std::string id) const;
  Task<void> delete_all(std::vector<std::string> ids) const;
  Task<void> clear_all() const;

  // One search: the body query of `input` (a typed expression that does not parse is searched as
  // plain text), narrowed by `facets` (a facet whose field the index lacks is left out), counted,
  // then one page of `limit` hits after `offset` in `order` (date orders score 0), each with the
  // snippet of its file name (file clips) or body and its highlight ranges. A limit of 0 or an
  // offset at or past the total gives the total alone. Runs on the calling task without waiting;
  // the caller holds the search lease. Errors: Engine (counting, collecting, loading a document,
  // making a snippet generator).
  Task<SearchResults> search_single_query(std::uint64_t limit, std::uint64_t offset,
                                          QueryInput input, FacetParams facets,
                                          SearchOrder order) const;

  // As search_single_query, the query being the body query, `filter` (required) and the
  // include and exclude id lists on doc_id, for callers that compiled a facet group.
  Task<SearchResults> search_with_filter(text::search_core::query::Query filter,
                                         std::vector<std::string> include_ids,
                                         std::vector<std::string> exclude_ids,
                                         std::uint64_t limit, std::uint64_t offset,
                                         QueryInput input, SearchOrder order) const;

  // The ids of `candidates` (narrowed to the facets' id list when it has one) whose documents
  // match the facets. Nothing is searched for no candidate. Errors: Engine.
  Task<std::set<std::string>> filter_ids_by_facets(std::set<std::string> candidates,
                                                   FacetParams facets) const;

  // The filter query of a facet group, to be required in a search: its conditions joined as the
  // group's mode says (a negated condition of an All group excludes), a condition whose field
  // the index lacks left out; match-all when nothing is left. Errors: Unsupported for an Any
  // group holding a negated condition.
  std::expected<text::search_core::query::Query, Error> compile_facet_group_query(
      const ffi::FacetGroup& group) const;

  // A searcher over the latest commit; for one thread at a time.
  text::search_core::index_manager::reader::Searcher searcher() const;
  // The field handles of the open index (extras it lacks are absent).
  const text::search_core::schema::ClipboardFields& fields() const;
  const std::filesystem::path& directory() const;

  // "SearchService { search-core }".
  std::string debug_string() const;

  struct State;

 private:
  explicit SearchService(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace vantorel::kit::query
