#include "components/text/search_core/index_manager/reader.h"

#include <xapian.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include "components/base/text/utf8.h"
#include "components/text/search_core/index_manager/stored.h"
#include "components/text/search_core/index_manager/terms.h"
#include "components/text/search_core/query/fuzzy_match.h"

namespace vantorel::text::search_core::index_manager::reader {
namespace {

// Handles kept for reuse; more searchers at once simply open more.
constexpr std::size_t kPooledHandles = 8;
// How often a search whose snapshot vanished under the writer is run again.
constexpr int kModifiedRetries = 3;


// Terms longer than this many characters share the last length bucket.
constexpr std::size_t kLengthBuckets = 64;

// The terms of one field at one revision of the index, by length in characters: fuzzy expansion
// scans these in memory, and only the lengths within the distance, instead of walking the
// field's whole term list in the index on every query.
struct FieldTerms {
  struct Entry {
    std::uint32_t offset = 0;  // of the term's body in `bodies`
    std::uint32_t size = 0;
    Xapian::doccount freq = 0;
  };
  Xapian::rev revision = 0;
  std::string bodies;
  std::array<std::vector<Entry>, kLengthBuckets> by_length;

  std::string_view body(const Entry& e) const { return {bodies.data() + e.offset, e.size}; }

  static std::shared_ptr<const FieldTerms> load(const Xapian::Database& db,
                                                const std::string& prefix) {
    auto terms = std::make_shared<FieldTerms>();
    terms->revision = db.get_revision();
    for (auto it = db.allterms_begin(prefix); it != db.allterms_end(prefix); ++it) {
      const std::string term = *it;
      const std::string_view body = std::string_view(term).substr(prefix.size());
      if (is_hashed_term(body)) continue;
      const std::size_t chars = std::min(base::text::count_chars(body), kLengthBuckets - 1);
      terms->by_length[chars].push_back(Entry{static_cast<std::uint32_t>(terms->bodies.size()),
                                              static_cast<std::uint32_t>(body.size()),
                                              it.get_termfreq()});
      terms->bodies += body;
    }
    return terms;
  }
};

}  // namespace

struct Searcher::Pool {
  std::string directory;
  std::mutex mutex;
  std::vector<std::unique_ptr<Xapian::Database>> idle;
  // The latest term table loaded for each field.
  std::unordered_map<std::uint32_t, std::shared_ptr<const FieldTerms>> terms;

  void give_back(std::unique_ptr<Xapian::Database> db) {
    std::lock_guard lock(mutex);
    if (idle.size() < kPooledHandles) idle.push_back(std::move(db));
  }

  // The terms of `field` as `db` sees them: the cached table when it is of the same revision,
  // else a fresh one, which replaces the cached table unless that one is newer.
  std::shared_ptr<const FieldTerms> terms_of(const Xapian::Database& db, schema::Field field) {
    const Xapian::rev revision = db.get_revision();
    {
      std::lock_guard lock(mutex);
      const auto it = terms.find(field.id);
      if (it != terms.end() && it->second->revision == revision) return it->second;
    }
    auto loaded = FieldTerms::load(db, field_prefix(field));
    std::lock_guard lock(mutex);
    auto& cached = terms[field.id];
    if (!cached || cached->revision < loaded->revision) cached = loaded;
    return loaded;
  }
};

Searcher::Searcher(std::shared_ptr<Pool> pool, std::unique_ptr<Xapian::Database> db,
                   std::string error)
    : pool_(std::move(pool)), db_(std::move(db)), open_error_(std::move(error)) {}
Searcher::Searcher(Searcher&&) noexcept = default;
Searcher& Searcher::operator=(Searcher&&) noexcept = default;
Searcher::~Searcher() {
  if (pool_ && db_) pool_->give_back(std::move(db_));
}

template <class F>
auto Searcher::run(F&& f) -> decltype(f()) {
  if (!db_) return std::unexpected(SearchError::index_engine(open_error_));
  for (int attempt = 0;; ++attempt) {
    try {
      return f();
    } catch (const Xapian::DatabaseModifiedError& e) {
      if (attempt == kModifiedRetries)
        return std::unexpected(SearchError::index_engine(e.get_description()));
      try {
        db_->reopen();
      } catch (const Xapian::Error& reopen_error) {
        return std::unexpected(SearchError::index_engine(reopen_error.get_description()));
      }
    } catch (const Xapian::InvalidArgumentError& e) {
      return std::unexpected(SearchError::invalid_query(e.get_msg()));
    } catch (const Xapian::Error& e) {
      return std::unexpected(SearchError::index_engine(e.get_description()));
    }
  }
}

std::vector<std::string> Searcher::expand(schema::Field field, std::string_view word,
                                          const query::FuzzyOptions& options) {
  const auto terms = pool_ ? pool_->terms_of(*db_, field)
                           : FieldTerms::load(*db_, field_prefix(field));
  query::FuzzyMatcher matcher(word, options);
  // Only terms within the distance in length can match, and longer ones by a prefix.
  const std::size_t chars = base::text::count_chars(word);
  const std::size_t shortest = chars > options.distance ? chars - options.distance : 0;
  const std::size_t longest =
      options.prefix ? kLengthBuckets - 1
                     : std::min(chars + options.distance, kLengthBuckets - 1);
  std::vector<std::pair<Xapian::doccount, std::string_view>> found;
  for (std::size_t length = shortest; length <= longest; ++length) {
    for (const auto& entry : terms->by_length[length]) {
      const std::string_view body = terms->body(entry);
      if (matcher.matches(body)) found.emplace_back(entry.freq, body);
    }
  }
  const std::size_t keep = std::min(found.size(), kMaxFuzzyExpansions);
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> tokens;
  tokens.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) tokens.emplace_back(found[i].second);
  return tokens;
}

std::expected<std::vector<std::string>, SearchError> Searcher::fuzzy_terms(
    schema::Field field, std::string_view word, const query::FuzzyOptions& options) {
  return run([&]() -> std::expected<std::vector<std::string>, SearchError> {
    return expand(field, word, options);
  });
}

Xapian::Query Searcher::lower(const query::Query& q) {
  return std::visit(
      [&](const auto& node) -> Xapian::Query {
        using N = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<N, query::TermClause>) {
          return Xapian::Query(field_term(node.field, node.text));
        } else if constexpr (std::is_same_v<N, query::PhraseClause>) {
          std::vector<std::string> terms;
          terms.reserve(node.terms.size());
          for (const auto& t : node.terms) terms.push_back(field_term(node.field, t));
          return Xapian::Query(Xapian::Query::OP_PHRASE, terms.begin(), terms.end(),
                               static_cast<Xapian::termcount>(terms.size()));
        } else if constexpr (std::is_same_v<N, query::FuzzyClause>) {
          std::vector<std::string> terms;
          for (const auto& t : expand(node.field, node.text, node.options)) {
            terms.push_back(field_term(node.field, t));
          }
          if (terms.empty()) return Xapian::Query::MatchNothing;
          return Xapian::Query(Xapian::Query::OP_SYNONYM, terms.begin(), terms.end());
        } else if constexpr (std::is_same_v<N, query::BoostClause>) {
          return Xapian::Query(Xapian::Query::OP_SCALE_WEIGHT, lower(*node.inner), node.boost);
        } else if constexpr (std::is_same_v<N, query::MatchAllClause>) {
          return Xapian::Query::MatchAll;
        } else if constexpr (std::is_same_v<N, query::RangeClause>) {
          if (node.lower > node.upper) return Xapian::Query::MatchNothing;
          return Xapian::Query(Xapian::Query::OP_VALUE_RANGE, node.field.id,
                               encode_i64_value(node.lower), encode_i64_value(node.upper));
        } else if constexpr (std::is_same_v<N, query::BoolClause>) {
          return lower_bool(node);
        } else {
          if (node.should.empty()) return Xapian::Query::MatchNothing;
          std::vector<Xapian::Query> clauses;
          clauses.reserve(node.should.size());
          for (const auto& clause : node.should) clauses.push_back(lower(clause));
          return Xapian::Query(Xapian::Query::OP_OR, clauses.begin(), clauses.end());
        }
      },
      q.node());
}

Xapian::Query Searcher::lower_bool(const query::BoolClause& node) {
  std::vector<Xapian::Query> must;
  std::vector<Xapian::Query> should;
  std::vector<Xapian::Query> must_not;
  for (const auto& clause : node.clauses) {
    switch (clause.occur) {
      case query::Occur::Must:
        must.push_back(lower(clause.query));
        break;
      case query::Occur::Should:
        should.push_back(lower(clause.query));
        break;
      case query::Occur::MustNot:
        must_not.push_back(lower(clause.query));
        break;
    }
  }
  Xapian::Query optional;
  if (!should.empty()) optional = Xapian::Query(Xapian::Query::OP_OR, should.begin(), should.end());
  Xapian::Query result;
  if (!must.empty()) {
    result = Xapian::Query(Xapian::Query::OP_AND, must.begin(), must.end());
    if (!should.empty()) result = Xapian::Query(Xapian::Query::OP_AND_MAYBE, result, optional);
  } else if (!should.empty()) {
    result = optional;
  } else {
    return Xapian::Query::MatchNothing;
  }
  if (!must_not.empty()) {
    result = Xapian::Query(Xapian::Query::OP_AND_NOT, result,
                           Xapian::Query(Xapian::Query::OP_OR, must_not.begin(), must_not.end()));
  }
  return result;
}

std::expected<std::vector<Hit>, SearchError> Searcher::search_by_value(const query::Query& query,
                                                                       schema::Field field,
                                                                       bool descending,
                                                                       std::size_t limit,
                                                                       std::size_t offset) {
  return run([&]() -> std::expected<std::vector<Hit>, SearchError> {
    Xapian::Enquire enquire(*db_);
    enquire.set_query(lower(query));
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    enquire.set_sort_by_value(field.id, descending);
    const Xapian::MSet mset = enquire.get_mset(static_cast<Xapian::doccount>(offset),
                                               static_cast<Xapian::doccount>(limit));
    std::vector<Hit> hits;
    hits.reserve(mset.size());
    for (auto it = mset.begin(); it != mset.end(); ++it) hits.push_back({0.0, *it});
    return hits;
  });
}

std::expected<std::uint64_t, SearchError> Searcher::count(const query::Query& query) {
  return run([&]() -> std::expected<std::uint64_t, SearchError> {
    Xapian::Enquire enquire(*db_);
    enquire.set_query(lower(query));
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    // Asking for every document at least once makes the count exact, not an estimate.
    const Xapian::MSet mset = enquire.get_mset(0, 0, db_->get_doccount());
    return mset.get_matches_estimated();
  });
}

std::expected<std::vector<DocAddress>, SearchError> Searcher::matching_docs(
    const query::Query& query) {
  return run([&]() -> std::expected<std::vector<DocAddress>, SearchError> {
    Xapian::Enquire enquire(*db_);
    enquire.set_query(lower(query));
    enquire.set_weighting_scheme(Xapian::BoolWeight());
    enquire.set_docid_order(Xapian::Enquire::ASCENDING);
    const Xapian::MSet mset = enquire.get_mset(0, db_->get_doccount());
    std::vector<DocAddress> docs;
    docs.reserve(mset.size());
    for (auto it = mset.begin(); it != mset.end(); ++it) docs.push_back(*it);
    return docs;
  });
}

std::expected<std::vector<Hit>, SearchError> Searcher::search(const query::Query& query,
                                                              std::size_t limit,
                                                              std::size_t offset) {
  return run([&]() -> std::expected<std::vector<Hit>, SearchError> {
    Xapian::Enquire enquire(*db_);
    enquire.set_query(lower(query));
    const Xapian::MSet mset = enquire.get_mset(static_cast<Xapian::doccount>(offset),
                                               static_cast<Xapian::doccount>(limit));
    std::vector<Hit> hits;
    hits.reserve(mset.size());
    for (auto it = mset.begin(); it != mset.end(); ++it) hits.push_back({it.get_weight(), *it});
    return hits;
  });
}

std::expected<Document, SearchError> Searcher::doc(DocAddress address) {
  return run([&]() -> std::expected<Document, SearchError> {
    auto stored = parse_stored(db_->get_document(address).get_data());
    if (!stored) {
      return std::unexpected(SearchError::index_engine(
          fmt::format("the stored data of document {} is damaged", address)));
    }
    return std::move(*stored);
  });
}

std::expected<std::uint64_t, SearchError> Searcher::num_docs() {
  return run([&]() -> std::expected<std::uint64_t, SearchError> { return db_->get_doccount(); });
}

std::expected<std::uint64_t, SearchError> Searcher::doc_freq(schema::Field field,
                                                             std::string_view token) {
  return run([&]() -> std::expected<std::uint64_t, SearchError> {
    return db_->get_termfreq(field_term(field, token));
  });
}

std::expected<SearchReader, SearchError> SearchReader::create(const Index& index,
                                                              schema::ClipboardFields fields) {
  return with_schema(index, std::move(fields), schema::ClipboardSchema{});
}

std::expected<SearchReader, SearchError> SearchReader::with_schema(const Index& index,
                                                                   schema::ClipboardFields fields,
                                                                   schema::ClipboardSchema schema) {
  auto pool = std::make_shared<Searcher::Pool>();
  pool->directory = index.directory().string();
  try {
    pool->idle.push_back(std::make_unique<Xapian::Database>(pool->directory));
  } catch (const Xapian::Error& e) {
    return std::unexpected(SearchError::index_engine(e.get_description()));
  }
  return SearchReader(std::move(schema), std::move(fields), std::move(pool));
}

Searcher SearchReader::searcher() const {
  std::unique_ptr<Xapian::Database> db;
  {
    std::lock_guard lock(pool_->mutex);
    if (!pool_->idle.empty()) {
      db = std::move(pool_->idle.back());
      pool_->idle.pop_back();
    }
  }
  try {
    if (db) {
      db->reopen();  // cheap when nothing was committed since
    } else {
      db = std::make_unique<Xapian::Database>(pool_->directory);
    }
  } catch (const Xapian::Error& e) {
    return Searcher(pool_, nullptr, e.get_description());
  }
  return Searcher(pool_, std::move(db), {});
}

}  // namespace vantorel::text::search_core::index_manager::reader
