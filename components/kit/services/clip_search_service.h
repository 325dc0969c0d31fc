#pragma once

// ClipSearchService: the kit's gateway to the full-text index of one data root (the directory
// "index_cache" under it). An owner-capable service opens the index at construction, rebuilding
// it once when it is damaged or was written in an incompatible form, and is active: it hands out
// search leases and writes the index itself. A service that is not owner-capable opens nothing
// and is inactive: it grants no lease, turns each write into a re-index mark in the clip
// database so that an active process brings the index up to date later, and refuses to clear
// the index. The role and the state are fixed at construction.
//
// A handle: copies share the runtime state, and every operation holds it until it ends. Every
// operation but construction is asynchronous; thread-safe.

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "components/base/async/mutex.h"
#include "components/base/async/runtime.h"
#include "components/clip/clip.h"
#include "components/foundation/errors/error.h"
#include "components/kit/clip_service.h"
#include "components/kit/db/clip_database.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/template.h"
#include "components/kit/query/error.h"
#include "components/kit/query/search_service.h"

namespace vantorel::kit::services {

// The log target of opening the index.
inline constexpr std::string_view kServicesLogTarget = "vantorel_kit::services";
// The index directory under the data root.
inline constexpr std::string_view kIndexDirName = "index_cache";
// The writer's indexing memory budget.
inline constexpr std::uint64_t kWriterMemoryBytes = 15'000'000;

template <class T>
using Task = boost::asio::awaitable<std::expected<T, foundation::errors::Error>>;

// Item id to alias, or item id to folder id, as the alias and folder stores give them.
using ItemTextMap = std::unordered_map<std::string, std::string>;

// The number of clips the bulk index reads, loads and writes at a time.
inline constexpr std::int64_t kIndexAllPageSize = 10;
// Clips the bulk index writes between two commits.
inline constexpr std::uint64_t kIndexAllCommitEvery = 5'000;

// Whether opening failed because the stored index is damaged or incompatible (unreadable stored
// JSON, corrupt or foreign engine files, a stored schema without a built-in field), which
// justifies discarding it; every other failure (a lock held by another writer, input/output,
// permissions) keeps the files.
bool is_corrupt_or_incompatible(const query::Error& error);

// Opens the search service on `index_path` with the writer budget kWriterMemoryBytes. When the
// index is damaged or incompatible it logs "index.discarded", removes the directory and opens
// once more, returning that result whatever it is; any other failure is logged as
// "index.open_failed" and returned with the directory untouched. Errors: those of
// SearchService::with_config; IndexRecoveryFailed when the directory cannot be removed.
std::expected<query::SearchService, query::Error> open_searcher_with_recovery(
    base::Runtime& runtime, const std::filesystem::path& index_path);

// The index path, role, state and searcher of one service. `state` is 1 (active) exactly when
// owner_capable is set and `searcher` holds a service; set once, at construction.
struct SearchRuntime {
  SearchRuntime(std::filesystem::path path, bool owner, std::optional<query::SearchService> s)
      : index_path(std::move(path)),
        owner_capable(owner),
        state(owner && s ? 1 : 0),
        searcher(std::move(s)) {}

  const std::filesystem::path index_path;
  const bool owner_capable;
  std::atomic<std::uint8_t> state;
  std::atomic<std::uint64_t> in_flight_jobs{0};  // leases held at this moment
  const std::optional<query::SearchService> searcher;
  base::AsyncMutex transition;  // reserved for changes of the state; nothing takes it yet

  // "SearchRuntime { index_path: ..., owner_capable: ..., state: ..., in_flight_jobs: ...,
  // searcher: ..., transition: ... }".
  std::string debug_string() const;
};

// A hold on the active search service: counted in in_flight_jobs while it lives, and keeping the
// service open. Any number may be held at once; a copy is one more hold.
class SearchLease {
 public:
  // A lease on `runtime` when it is active: state 1 both before and after taking the hold.
  static std::optional<SearchLease> try_acquire(std::shared_ptr<SearchRuntime> runtime);

  SearchLease(SearchLease&& other) noexcept : runtime_(std::move(other.runtime_)) {}
  SearchLease& operator=(SearchLease&& other) noexcept;
  SearchLease(const SearchLease& other);
  SearchLease& operator=(const SearchLease& other);
  ~SearchLease() { release(); }

  const query::SearchService& service() const { return *runtime_->searcher; }
  const query::SearchService* operator->() const { return &service(); }

 private:
  explicit SearchLease(std::shared_ptr<SearchRuntime> runtime) : runtime_(std::move(runtime)) {}
  void release();

  std::shared_ptr<SearchRuntime> runtime_;
};

class ClipSearchService {
 public:
  // The service of the data root `data_root`, whose re-index marks go to `db`. Owner-capable:
  // opens the index (open_searcher_with_recovery) and fails with its error converted (Unsupported
  // as Unsupported, any other as Query). Otherwise touches nothing on disk and never fails.
  // `runtime` must outlive the service and its operations.
  static std::expected<ClipSearchService, foundation::errors::Error> create(
      base::Runtime& runtime, db::ClipDatabase db, const std::filesystem::path& data_root,
      bool owner_capable);
  // The same over a clip service: its database and its data root.
  static std::expected<ClipSearchService, foundation::errors::Error> create(
      base::Runtime& runtime, const clip_service::ClipService& clips, bool owner_capable);

  bool owner_capable() const;
  bool is_active() const;
  const std::filesystem::path& index_path() const;
  std::uint64_t in_flight_jobs() const;
  std::string debug_string() const;

  // A lease when the service is active, else none (at once, without taking anything).
  boost::asio::awaitable<std::optional<SearchLease>> active_lease() const;

  // The write operations. With a lease each runs on the search service (converted errors:
  // Unsupported as Unsupported, any other as Query); without one it stores a re-index mark
  // (failures as Database) and succeeds, except clear_all, which fails with IndexUnavailable.
  // The lease is released when the operation ends, on every path.

  // Writes the document of a clip; the mark is the clip's content id.
  Task<void> index(clip::Clip clip, std::int64_t created_at, std::optional<std::int64_t> pinned_at,
                   std::optional<std::string> alias, std::optional<std::string> folder_id) const;
  // Writes the document of a doc; the mark is the bundle's doc id. Gives the counts of the
  // search service, zero counts without a lease.
  Task<query::IndexReport> index_doc_bundle(file::doc::ClipDocBundle bundle,
                                            std::int64_t created_at,
                                            std::optional<std::string> folder_id,
                                            std::optional<std::int64_t> pinned_at) const;
  // Writes the document of a template (counts 1, 1, 0); the mark is the template's id.
  Task<query::IndexReport> index_template(file::template_::Template t, std::int64_t created_at,
                                          std::optional<std::string> folder_id,
                                          std::optional<std::int64_t> pinned_at) const;
  // Removes the document of `id`; the mark is the id.
  Task<void> delete_id(std::string id) const;
  // Removes the documents of `ids` under one commit; without a lease marks each id in order and
  // stops at the first failure (an empty list touches nothing).
  Task<void> delete_all(std::vector<std::string> ids) const;
  // Removes every document. Errors: IndexUnavailable without a lease; Query.
  Task<void> clear_all() const;

  // The per-item steps of the re-index sweep: one clip, a batch of clips, a batch of docs. Without
  // a lease each item is marked (clips by content id, docs by doc id), stopping at the first
  // failure, and the counts are zero.
  Task<void> reindex_one(clip::Clip clip, std::int64_t created_at,
                         std::optional<std::int64_t> pinned_at, std::optional<std::string> alias,
                         std::optional<std::string> folder_id) const;
  Task<query::IndexReport> reindex_batch(std::vector<std::pair<clip::Clip, std::int64_t>> items,
                                         query::SearchService::TextMap aliases,
                                         query::SearchService::TextMap folders,
                                         query::SearchService::PinMap pinned) const;
  Task<query::IndexReport> index_doc_bundles(
      std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> docs,
      query::SearchService::TextMap folders, query::SearchService::PinMap pinned) const;

  // The bulk index of every clip of `clips` (the clip step of a full rebuild), under one lease
  // held until the last page is written: the clips are counted, then read newest first in pages
  // of kIndexAllPageSize summaries; each page's clips are loaded from their bundles and written
  // with one index_all_with_pinned call (committed every kIndexAllCommitEvery clips and after the
  // last page) at the updated_at of their timeline rows (the update time
  // of the summary when the rows cannot be read, logged as "index_time.lookup_failed", or a clip
  // has none), with the page's pin times and their aliases and folders from the maps. Gives the
  // sums of the pages' counts. Existing entries are replaced, not removed first. Errors:
  // IndexUnavailable (no lease, or the service is not in its owner role before a page);
  // the clip service's errors of counting, reading a page or loading any clip of it; Query or
  // Unsupported from a page's write. Pages written before a failure stay written.
  Task<query::IndexReport> index_all(std::shared_ptr<const clip_service::ClipService> clips,
                                     std::shared_ptr<const ItemTextMap> aliases,
                                     std::shared_ptr<const ItemTextMap> folders) const;

  struct State;

 private:
  explicit ClipSearchService(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace vantorel::kit::services
