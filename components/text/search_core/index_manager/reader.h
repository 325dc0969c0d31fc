#pragma once

// SearchReader hands out searchers over a clip index. A searcher is a snapshot: it sees the
// index as of the last commit when it was taken and keeps that view while it is held, also
// across later commits (should Xapian drop the snapshot's blocks under a busy writer, the search
// is run again on the newest state rather than failing). Taking a searcher picks up the latest
// commit by itself, so the reader follows the writer without being told.
//
// Xapian's database handles are not thread-safe, so every searcher owns one handle, borrowed from
// the reader's small pool and handed back when the searcher goes; the reader and any number of
// searchers may be used from different threads at once (one searcher per thread).

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "components/text/search_core/error/search_error.h"
#include "components/text/search_core/index_manager/document.h"
#include "components/text/search_core/index_manager/index.h"
#include "components/text/search_core/query/query.h"
#include "components/text/search_core/schema/schema.h"

namespace Xapian {
class Database;
class Query;
}  // namespace Xapian

namespace vantorel::text::search_core::index_manager::reader {

// A document of the snapshot it was found in.
using DocAddress = std::uint32_t;

struct Hit {
  double score = 0;
  DocAddress doc = 0;
};

class Searcher {
 public:
  Searcher(Searcher&&) noexcept;
  Searcher& operator=(Searcher&&) noexcept;
  ~Searcher();

  // The best `limit` hits after skipping `offset`, by descending score.
  std::expected<std::vector<Hit>, SearchError> search(const query::Query& query, std::size_t limit,
                                                      std::size_t offset = 0);
  // The best `limit` hits after skipping `offset`, by the fast 64-bit integer value of `field`,
  // descending or ascending; every hit scores 0. Documents without the value come last.
  std::expected<std::vector<Hit>, SearchError> search_by_value(const query::Query& query,
                                                               schema::Field field,
                                                               bool descending, std::size_t limit,
                                                               std::size_t offset = 0);
  // How many documents match `query`.
  std::expected<std::uint64_t, SearchError> count(const query::Query& query);
  // Every document that matches `query`, in no particular order.
  std::expected<std::vector<DocAddress>, SearchError> matching_docs(const query::Query& query);
  // The stored values of a hit's document.
  std::expected<Document, SearchError> doc(DocAddress address);
  std::expected<std::uint64_t, SearchError> num_docs();
  // How many documents hold `token` in `field`.
  std::expected<std::uint64_t, SearchError> doc_freq(schema::Field field, std::string_view token);
  // The tokens of `field`'s term list within the fuzzy distance of `word`, most frequent first
  // and at most kMaxFuzzyExpansions of them.
  std::expected<std::vector<std::string>, SearchError> fuzzy_terms(
      schema::Field field, std::string_view word, const query::FuzzyOptions& options);

 private:
  friend class SearchReader;
  struct Pool;
  Searcher(std::shared_ptr<Pool> pool, std::unique_ptr<Xapian::Database> db, std::string error);

  template <class F>
  auto run(F&& f) -> decltype(f());
  Xapian::Query lower(const query::Query& query);
  Xapian::Query lower_bool(const query::BoolClause& node);
  // fuzzy_terms without the error handling of run(); Xapian's exceptions pass through.
  std::vector<std::string> expand(schema::Field field, std::string_view word,
                                  const query::FuzzyOptions& options);

  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Xapian::Database> db_;
  std::string open_error_;  // why no database could be opened, when none could
};

// A fuzzy word matching more terms than this keeps the most frequent ones.
inline constexpr std::size_t kMaxFuzzyExpansions = 256;

class SearchReader {
 public:
  // A reader under the default clipboard schema (no extras; n-gram settings 2, 2, 2000, 5000).
  static std::expected<SearchReader, SearchError> create(const Index& index,
                                                         schema::ClipboardFields fields);
  static std::expected<SearchReader, SearchError> with_schema(const Index& index,
                                                              schema::ClipboardFields fields,
                                                              schema::ClipboardSchema schema);

  // A searcher over the index as of its latest commit.
  Searcher searcher() const;

  const schema::ClipboardSchema& schema() const { return schema_; }
  const schema::ClipboardFields& fields() const { return fields_; }

 private:
  SearchReader(schema::ClipboardSchema schema, schema::ClipboardFields fields,
               std::shared_ptr<Searcher::Pool> pool)
      : schema_(std::move(schema)), fields_(std::move(fields)), pool_(std::move(pool)) {}

  schema::ClipboardSchema schema_;
  schema::ClipboardFields fields_;
  std::shared_ptr<Searcher::Pool> pool_;
};

}  // namespace vantorel::text::search_core::index_manager::reader
