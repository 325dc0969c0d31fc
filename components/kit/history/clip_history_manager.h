#pragma once

// ClipHistoryManager: the history of one data root, the one object that owns its timeline of
// clips, docs and templates: the rows in clips.db, the bundle directories under the data root and
// the entries of the full-text search index. It stores captured clips (bundle, rows, search
// entry), keeps the dirty marks of search entries, and answers the per-item state an entry
// carries (timeline time, alias, folder, pin time).
//
// Two kinds exist: the main history over the main data root, with the alias and folder stores,
// the application's restart flag and this process's search-index role; and the history of the
// temporary-clip store over its own root, without the stores, with a restart flag of its own and
// always holding its own index.
//
// Once a backup restore has taken place (the shared restart flag is set) every write refuses
// with RestartRequired and changes nothing; the dirty marks and the lookups do not look at it.
//
// Shared: made by with_device as a shared pointer, fixed after construction. Every asynchronous
// operation keeps the manager alive until it completes, so the caller need not. Thread-safe: any
// number of tasks may call it at once, also for the same item; it holds no lock of its own (the
// database serialises its writes, the search service writes under its lease). File work runs on
// the runtime's blocking pool.

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/base/async/runtime.h"
#include "components/clip/clip.h"
#include "components/clip/clip_source.h"
#include "components/foundation/errors/error.h"
#include "components/kit/clip_service.h"
#include "components/kit/db/clip_database.h"
#include "components/kit/file/bundle/package.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/history_task.h"
#include "components/kit/history/index_upkeep.h"
#include "components/kit/history/state_sources.h"
#include "components/kit/services/clip_search_service.h"

namespace vantorel::kit::history {

using clip_service::UpsertClipResult;
using clip_service::UpsertOptions;

// The log target of the history.
inline constexpr std::string_view kHistoryLogTarget = "vantorel_kit::history";

// Set once a backup restore has taken place; shared with the owner, which sets it.
using RestartFlag = std::shared_ptr<std::atomic<bool>>;

// The outcome of upsert_bundle: the clip loaded back from its bundle and the row write.
struct UpsertBundleResult {
  clip::Clip clip;
  UpsertClipResult result;
};

class ClipHistoryManager : public std::enable_shared_from_this<ClipHistoryManager> {
  struct Private {
    explicit Private() = default;
  };

 public:
  using Error = foundation::errors::Error;

  // Builds the history of `data_root`, in order: the clip service over `db_path` and the root;
  // the search service over the same root, which opens the index at once when `owns_index` is
  // set (recovering a damaged one) and opens nothing otherwise; the package service with
  // `password_provider`, the packs' common salt and no stream-pack writing. `patterns` and
  // `collection` may be null (the temporary-clip store has neither). `runtime` must outlive the
  // manager and its operations; `db_options` sets the database's clock (tests). Errors: those of
  // the clip service (Database, Io) and of the search service (Query, Unsupported), unchanged;
  // nothing is made then.
  static std::expected<std::shared_ptr<ClipHistoryManager>, Error> with_device(
      base::Runtime& runtime, const std::filesystem::path& db_path,
      const std::filesystem::path& data_root,
      std::shared_ptr<const file::bundle::PasswordProvider> password_provider,
      clip::ClipDevice local_device, RestartFlag restart_required,
      std::shared_ptr<AliasMapSource> patterns, std::shared_ptr<FolderMapSource> collection,
      bool owns_index, db::ClipDatabaseOptions db_options = {});

  // Only with_device makes a manager.
  ClipHistoryManager(Private, base::Runtime& runtime,
                     std::shared_ptr<clip_service::ClipService> service,
                     services::ClipSearchService searcher,
                     std::shared_ptr<const file::bundle::ClipPackageService> package_service,
                     clip::ClipDevice local_device, std::shared_ptr<AliasMapSource> patterns,
                     std::shared_ptr<FolderMapSource> collection, RestartFlag restart_required);

  // --- Parts -------------------------------------------------------------------------------------

  const std::shared_ptr<clip_service::ClipService>& service() const { return service_; }
  const services::ClipSearchService& searcher() const { return searcher_; }
  const std::shared_ptr<const file::bundle::ClipPackageService>& package_service() const {
    return package_service_;
  }
  const clip::ClipDevice& local_device() const { return local_device_; }
  const std::shared_ptr<AliasMapSource>& patterns() const { return patterns_; }
  const std::shared_ptr<FolderMapSource>& collection() const { return collection_; }
  const RestartFlag& restart_flag() const { return restart_required_; }
  // The clip database of the clip service.
  const db::ClipDatabase& db() const { return service_->db(); }
  // The data root: the root of every bundle path.
  const std::filesystem::path& data_root() const { return service_->data_dir(); }

  // "ClipHistoryManager { service: ..., searcher: ..., package_service: ..., local_device: ...,
  // patterns: ..., collection: ..., restart_required: ... }".
  std::string debug_string() const;

  // --- Restart flag ------------------------------------------------------------------------------

  bool restart_required() const { return restart_required_->load(std::memory_order_relaxed); }
  // Nothing while writes are allowed. Errors: RestartRequired once the flag is set.
  std::expected<void, Error> ensure_writable() const;

  // --- Bundle locations (under the data root) ----------------------------------------------------

  std::filesystem::path doc_bundle_path(std::string_view id) const;
  std::filesystem::path template_bundle_path(std::string_view id) const;
  // True when the path is a directory; a path that cannot be examined counts as absent.
  bool doc_bundle_exists(std::string_view id) const;
  bool template_bundle_exists(std::string_view id) const;

  // --- Migrations --------------------------------------------------------------------------------

  // Applies the embedded migrations of clips.db, at most once per open database (a call after a
  // success does nothing; after a failure the next call tries again). Errors: Database.
  Task<void> run_migrations() const;

  // --- Dirty marks of search entries (see dirty_generations.h) -----------------------------------

  // Marks the item dirty; the generation of this mark. Errors: Database.
  Task<std::uint64_t> mark_reindex_dirty(std::string id) const;
  // Removes the item's mark when it still carries `generation`; true when one was removed. In a
  // process that does not hold the search index nothing is done and the result is false.
  // Errors: Database.
  Task<bool> clear_reindex_dirty_if_generation(std::string id, std::uint64_t generation) const;

  // --- Per-item state (see state_lookups.h); none of them fails ----------------------------------

  boost::asio::awaitable<std::int64_t> hi_time_for(std::string id, std::int64_t fallback) const;
  boost::asio::awaitable<std::optional<std::string>> current_alias_for(std::string id) const;
  boost::asio::awaitable<std::optional<std::string>> current_folder_for(std::string id) const;
  boost::asio::awaitable<std::optional<std::int64_t>> current_pinned_at_for(std::string id) const;

  // --- Clip and bundle upserts -------------------------------------------------------------------

  // Stores a clip, in this order: the restart check; the item (its content id) marked dirty; an
  // empty clip refused; its bundle saved under "clips" with the options' file mode; its rows
  // written by the clip service with the options' time and intent class; its search entry
  // written with the item's current pin time, folder and alias; the dirty mark cleared with its
  // own generation. A failed search entry leaves the item dirty for the next sweep, logs
  // "clip.index_failed" and the call still succeeds. Errors: RestartRequired (nothing written),
  // the mark's Database error (nothing written), Unknown "Clip is empty" (the mark stays), Io
  // (the clips directory cannot be made), Bundle (the save), the row write's errors (the bundle
  // stays), the clear's Database error (everything else stays written).
  Task<UpsertClipResult> upsert_with_options(clip::Clip clip,
                                             std::optional<UpsertOptions> options) const;

  // The same for a bundle already on disk (not written again): restart check, mark by the
  // bundle's id, rows, the clip loaded back from the bundle directory, then state, entry and
  // clear as above by the loaded content's id. Errors: as above; Bundle when the clip cannot be
  // loaded back (the rows stay written, the item dirty).
  Task<UpsertBundleResult> upsert_bundle(file::bundle::ClipBundle bundle,
                                         std::optional<UpsertOptions> options) const;

  // --- Full index rebuild ------------------------------------------------------------------------

  // The runtime the manager's operations run on.
  base::Runtime& runtime() const { return *runtime_; }

  // Rebuilds the whole search index from clips.db and the bundles: empties it, then writes an
  // entry for every clip (the search service's bulk index, `aliases` and `folders` applied),
  // every doc and every template, each at the updated_at of its timeline row (the summary's
  // update time without one). A doc or template that does not load or whose entry is not written
  // is logged and counted as skipped. Logs "index.started" and "index.completed". Errors:
  // IndexUnavailable (this process does not hold the index; nothing is touched), the errors of
  // emptying the index, of the clip step (the count, a page, any clip's bundle, a page's write)
  // and of listing the docs or the templates (Io); what was written before stays.
  Task<ReindexStats> index_all(std::shared_ptr<const ItemTextMap> aliases,
                               std::shared_ptr<const ItemTextMap> folders) const;

  // --- Preview-type backfill ---------------------------------------------------------------------

  // Fills the empty preview types of clip rows, then of doc rows, `batch_size` ids at a time
  // (by id), from the item's bundle (at most 4 loaded at once); template rows are never touched.
  // Rows that cannot be filled (bundle missing, no preview, a failed batch update, logged) stay
  // empty and are passed over for the rest of the run, and a later run tries them again.
  // `cancel` is read before each batch ("backfill.cancelled"); `progress` (may be null) is told
  // the running count after each batch. Gives the number of rows written. Errors:
  // RestartRequired (nothing read), Database (reading a batch of ids; earlier batches stay
  // written).
  Task<std::uint64_t> backfill_history_index_preview_type_with_batch_size_cancel(
      std::uint64_t batch_size, std::shared_ptr<const std::atomic<bool>> cancel,
      std::shared_ptr<BackfillProgressObserver> progress) const;

 private:
  struct Impl;
  friend struct Impl;

  base::Runtime* runtime_;
  std::shared_ptr<clip_service::ClipService> service_;
  services::ClipSearchService searcher_;
  std::shared_ptr<const file::bundle::ClipPackageService> package_service_;
  clip::ClipDevice local_device_;
  std::shared_ptr<AliasMapSource> patterns_;
  std::shared_ptr<FolderMapSource> collection_;
  RestartFlag restart_required_;
};

// Whether the clip counts as empty for the history: no item holds an entry, or its only item
// holds only the marker entry of the application's own pasteboard writes
// ("app.vantorel.content.id").
bool is_empty_clip(const clip::Clip& clip);

}  // namespace vantorel::kit::history
