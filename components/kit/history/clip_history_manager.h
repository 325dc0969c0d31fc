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
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "components/base/async/runtime.h"
#include "components/clip/clip.h"
#include "components/clip/clip_source.h"
#include "components/foundation/errors/error.h"
#include "components/foundation/types/query_result.h"
#include "components/kit/clip_service.h"
#include "components/kit/data_manager/observer.h"
#include "components/kit/db/clip_database.h"
#include "components/kit/ffi/facet_cond.h"
#include "components/kit/file/bundle/package.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/file/template/error.h"
#include "components/kit/history/history_item.h"
#include "components/kit/history/history_task.h"
#include "components/kit/history/staged_import.h"
#include "components/kit/history/index_upkeep.h"
#include "components/kit/history/state_sources.h"
#include "components/kit/query/search_query.h"
#include "components/kit/services/clip_search_service.h"
#include "components/kit/sync/cloud/deletion_observer.h"
#include "components/kit/sync/local_file.h"
#include "components/kit/sync/merge.h"
#include "components/text/search_core/query/query.h"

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

class ClipHistoryManager : public std::enable_shared_from_this<ClipHistoryManager>,
                           public sync::cloud::CloudDeletionObserver {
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
  // The runtime whose blocking pool runs the history's file work.
  base::Runtime& runtime() const { return *runtime_; }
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

  // --- Loading -----------------------------------------------------------------------------------
  // Read-only: nothing here writes a file, a row or the search index. Bundle reads block; the
  // asynchronous calls run them on the blocking pool, the synchronous ones block the caller.

  // The clip's summary record (summary, times, pin time) as the clip service reads it; none when
  // no clip has that id. Errors: Database, Bundle (the row is there but its bundle does not open).
  Task<std::optional<db::ClipSummaryRecord>> query_summary_by_id(std::string id) const;
  // The clip behind a history id: a clip's own, a doc's current snapshot's; none for a template,
  // an id without a timeline row or a clip without a summary. Errors: Database (the kind or the
  // summary), Bundle (the clip), and those of doc_current_clip.
  Task<std::optional<clip::Clip>> clip_for_id(std::string id) const;
  // The clip of the doc's current snapshot. Errors: Doc (the bundle, the doc file or the
  // snapshot bundle), Bundle (the snapshot's clip).
  Task<clip::Clip> doc_current_clip(std::string doc_id) const;
  // The summaries of every readable bundle under "docs" / "templates", in listing order. A
  // missing directory gives an empty list; a bundle that does not read is logged
  // ("bundle.load_failed") and left out. Errors: Io (the directory or one of its entries cannot
  // be listed; nothing is returned then).
  Task<std::vector<file::doc::ClipDocSummary>> query_all_doc_summaries() const;
  Task<std::vector<file::template_::ClipTemplateSummary>> query_all_template_summaries() const;
  // The opened doc bundle. Errors: Doc (missing, not a bundle, unreadable summary).
  Task<file::doc::ClipDocBundle> try_load_doc_bundle_by_id(std::string doc_id) const;
  // The stored template, stamped with this device's id when that id is not empty. Blocks.
  // Errors: the template error of the bundle or the template file.
  std::expected<file::template_::Template, file::template_::TemplateError> load_template(
      std::string_view id) const;
  // The preview type of the doc: the kind name of the first preview of its current snapshot's
  // clip; none without a current snapshot or previews, and none (logged, "preview_type.failed")
  // when the doc, the snapshot bundle or its clip does not load. Blocks.
  std::optional<std::string> doc_bundle_preview_type(const file::doc::ClipDocBundle& bundle) const;
  // The doc's timeline item (a ClipDocHistoryItem: its summary, the previews of its current
  // snapshot's clip, its times, no pin). Blocks. Errors: Unknown "Doc bundle not found: <id>";
  // Doc (summary, "Missing current snapshot", bundle or snapshot bundle); Bundle (the clip).
  std::expected<HistoryItem, Error> load_doc_history_item_by_id(std::string_view doc_id) const;

  // --- Timeline pages ----------------------------------------------------------------------------
  // Items that cannot be loaded are left out with a warning ("item.load_failed"); only the
  // database reads of the page itself fail a call. A clip row whose clip does not load and whose
  // bundle directory is gone is deleted (with its clips row) on the way.

  // One page of the whole timeline by updated_at, newest first unless `ascending` is true, with
  // the number of all timeline rows. Errors: Database (the count or the page).
  Task<foundation::types::QueryResult<HistoryItem>> query_histories_with_options(
      std::optional<std::int64_t> offset, std::int64_t limit, std::optional<bool> ascending) const;
  // The items of the ids that have a timeline row, each once, in the order the database gives
  // the rows (not the order asked). Errors: Database.
  Task<std::vector<HistoryItem>> query_unified_history_items_by_ids(
      std::vector<std::string> ids) const;
  // The items of the rows, loaded one after another, in row order; never fails.
  boost::asio::awaitable<std::vector<HistoryItem>> load_history_items_from_index(
      std::vector<db::HistoryIndexRecord> rows) const;

  // --- Id and timestamp queries ------------------------------------------------------------------
  // Read-only, no bundle loaded, nothing logged. Ids without a row are left out of lists and
  // absent from maps; an empty id list reads nothing. Errors: Database.

  // The ids that have a timeline row, in input order, repeats of those kept.
  Task<std::vector<std::string>> query_history_index_ids_by_ids(std::vector<std::string> ids) const;
  // The ids, each once, in input order, whose row passes the filter's kinds, preview types, pin
  // choice, time range (start inclusive, end exclusive) and sources; the filter's own ids and
  // byte-size range are not read. An empty filter is the unfiltered query above.
  Task<std::vector<std::string>> query_history_index_ids_by_ids_filtered(
      std::vector<std::string> ids, db::HistoryQueryFilter filter) const;
  // updated_at of the clips, docs and templates among the ids.
  Task<std::unordered_map<std::string, std::int64_t>> query_updated_at_by_ids_with_docs(
      std::vector<std::string> ids) const;
  // Every clip id by updated_at, oldest first only when `ascending` is true.
  Task<std::vector<std::string>> query_all_ids(std::optional<bool> ascending) const;
  // The clips matching `pin` updated strictly before `before` (ms), by updated_at.
  Task<std::vector<std::string>> query_ids_by_time(std::int64_t before, db::HistoryPinFilter pin,
                                                   bool ascending) const;
  // The excess over the newest `keep` clips: as many clips matching `pin` as all clips
  // (pinned ones included) exceed `keep`, by updated_at; empty when they do not.
  Task<std::vector<std::string>> query_ids_except_latest(std::uint64_t keep,
                                                         db::HistoryPinFilter pin,
                                                         bool ascending) const;
  // The sync intent of each id's timeline row, of any kind.
  Task<std::unordered_map<std::string, db::SyncIntent>> query_intents_for_ids(
      std::vector<std::string> ids) const;
  // --- Remote merges -----------------------------------------------------------------------------

  // Merges a doc that another device changed, given its staged bundle (which stays untouched):
  // the local doc of its id, when its bundle is a directory, is stamped with this device and
  // merged with it; without one the remote doc is taken. Unless the local doc wins, the winner is
  // stored: the item marked dirty, its bundle written under "docs" (snapshot bundles copied from
  // the staged bundle), its rows (Managed), its search entry with its current timeline time,
  // folder and pin, and the mark cleared. Logs "doc_merge.completed" for every outcome; a failed
  // search entry logs "doc.index_failed", leaves the item dirty and the call succeeds.
  // Errors: RestartRequired (nothing read), Doc (the remote or local doc: nothing written; the
  // bundle write), Io (the docs directory), the mark's Database error (nothing written),
  // Database (the rows). After the mark a failure leaves the item dirty, and a failed row write
  // leaves the new bundle on disk.
  Task<sync::DocMergeResult> merge_remote_doc(file::doc::ClipDocBundle remote) const;

  // The same for a template under "templates": the local template is stamped only when this
  // device's id is not empty; UseLocal and Unchanged store nothing; the row is updated when the
  // id has one and inserted otherwise. A failed search entry logs "template.index_failed".
  // Errors: RestartRequired, Template (the templates, the bundle write, the row), Io, Database.
  Task<sync::TemplateMergeResult> merge_remote_template(
      file::template_::ClipTemplateBundle remote) const;

  // --- Imports -----------------------------------------------------------------------------------

  // Imports one staged item without looking at tombstones: a clip through upsert_bundle where
  // it lies, timed by `change_time` or else its summary's change time (Managed); a doc or a
  // template through its remote merge, its staging directory removed afterwards whatever the
  // merge gave. A template the merge found unchanged gives the local template. Errors: those of
  // the upsert and the merges, unchanged; Template when the staged or local template of an
  // unchanged merge cannot be read.
  Task<ImportedItem> import_staged(std::optional<std::int64_t> change_time,
                                   StagedSyncItem item) const;

  // Imports a batch of downloaded packs under the retention protection gate: each file is
  // staged in this process's scratch directory (doc pack, template pack, else clip pack, whose
  // package must hold the clip its file names), the tombstones are asked once for the batch,
  // and the staged items are finished one by one in order. A file that cannot be staged or an
  // item that cannot be imported is logged ("import.failed") and left out; a failed tombstone
  // lookup is logged ("tombstone.query_failed") and refuses nothing of its kind. Never fails.
  Task<std::vector<ImportedItem>> import_cloud_files(std::vector<sync::LocalFile> files) const;

  // Finishes one staged cloud item: refused (logged "import.skipped", staging removed) when
  // `tombstoned`; otherwise a clip is moved to its canonical place first, then import_staged.
  // Errors: Import with the error of the canonicalisation or the import.
  boost::asio::awaitable<std::expected<ImportOneOutcome, VerifiedPackageImportError>>
  finish_cloud_import(std::optional<std::int64_t> change_time, StagedSyncItem item,
                      bool tombstoned) const;

  // Moves a staged clip bundle to "clips/<id>.clipbundle" under the data root, replacing what
  // stands there, and opens it there; a bundle already there is returned as it is. Errors:
  // InvalidArgument (an id that cannot name a bundle directory), Io (the directory, the removal,
  // the rename), Bundle (the moved bundle does not open).
  Task<file::bundle::ClipBundle> canonicalize_cloud_clip_bundle(
      file::bundle::ClipBundle bundle) const;

  // --- Clip-to-doc upgrade -----------------------------------------------------------------------

  // Turns the clip into a new doc whose first and current snapshot is the clip itself: the
  // clip's bundle moves into the new doc bundle under "docs", and one transaction writes the
  // doc's rows (Managed, with the clip's pin) and removes the clip's. A failed transaction moves
  // the bundle back and removes the doc bundle. After the commit the clip's search entry is
  // removed, its alias and folder move to the doc, and the doc's entry is written; those steps
  // only log their failures (both items stay dirty for the next reindex until their entries are
  // right). Errors: RestartRequired, Unknown "Clip not found: <id>", the summary's and bundle's
  // errors, Io (the docs directory), Doc (the doc bundle write; the clip's bundle is moved
  // back), the dirty marks' and the transaction's Database errors.
  Task<file::doc::ClipDocSummary> upgrade_clip_to_doc(
      std::string clip_id, std::optional<std::string> title, std::vector<std::string> tags,
      std::optional<file::doc::ClipDocMetadata> metadata) const;
  // --- Deletion ---------------------------------------------------------------------------------
  //
  // Every deletion remembers the ids it deleted: a tombstone (kind, time, unconfirmed) stays in
  // clips.db and keeps imports from bringing the item back while it is unconfirmed or younger
  // than 7 days. The order of effects is always rows and tombstone (committed), bundle
  // directories, progress, search entries; nothing later undoes what committed. A directory that
  // cannot be removed is logged and left for the orphan cleanup.

  // Deletes one clip: restart check, rows and tombstone (kind from its timeline row, "clip"
  // without one) with its bundle directory through the clip service, then its search entry.
  // Errors: RestartRequired (nothing changed), Database (nothing changed), the search step's
  // Query or Database (rows, tombstone and directory already gone).
  Task<void> delete_id(std::string id) const;
  // The same for a doc: its doc row and timeline row (run once, without the busy retry), its
  // tombstone ("doc" without a timeline row, and also when it has no doc row), its bundle
  // directory ("doc.remove_failed" when that fails), its search entry.
  Task<void> delete_doc(std::string id) const;
  // delete_by_ids_with_progress_tombstoned without observer or cancel flag.
  Task<void> delete_by_ids_tombstoned(std::vector<std::string> ids) const;
  // Restart check, then the clip service's list deletion, then one removal of the search
  // entries of the ids processed (repeats included). A failed removal is logged
  // ("search.delete_failed") and the call succeeds. Returns the ids processed. Errors:
  // RestartRequired (no progress report), the clip service's Database (earlier batches stay
  // deleted, their search entries stay).
  Task<std::uint64_t> delete_by_ids_with_progress_tombstoned(
      std::vector<std::string> ids, std::shared_ptr<data_manager::DataMaintenanceObserver> observer,
      clip_service::CancelFlag cancel) const;
  // The ids among `ids` that a live tombstone blocks: of kind "clip" only, or of any kind.
  // Errors: Database.
  Task<std::unordered_set<std::string>> query_deleted_clip_ids(std::vector<std::string> ids) const;
  Task<std::unordered_set<std::string>> query_tombstoned_ids(std::vector<std::string> ids) const;

  // --- Cloud deletions and sync intent ---------------------------------------------------------

  // Records that the deletion of `id` has reached the cloud storage: its tombstone becomes
  // confirmed (an id without one changes nothing) and so expires 7 days after the deletion.
  // Errors: RestartRequired, Database.
  Task<void> confirm_cloud_deletion(std::string id) const;
  // Deletes items that the cloud storage reports deleted elsewhere, holding the retention
  // protection gate throughout: the list deletion, the confirmation of each tombstone in list
  // order (a failure logged as "tombstone.confirm_failed"), the removal of the search entries of
  // every id ("search.delete_failed" when it fails). An empty list returns at once. Errors: those
  // of the list deletion, unchanged (nothing confirmed then).
  Task<void> apply_cloud_deletions(std::vector<std::string> ids) const;
  // Starts apply_cloud_deletions for the ids as a task of its own on the manager's runtime and
  // returns at once; its failure is logged ("cloud_delete.failed"). An empty list starts nothing.
  void on_cloud_clips_deleted(std::vector<std::string> ids) override;
  // Marks the item's timeline row Managed (whatever its kind) when it is promoted into sync.
  // Never fails: a pending restart does nothing, a database failure is logged
  // ("intent.set_failed").
  boost::asio::awaitable<void> set_intent_managed_for_id(std::string id) const;

  struct DeletionSteps;
  struct CloudDeletionSteps;
  // --- Single search and facets ---
  // Every search runs under the search lease, which only the process holding the index gets;
  // elsewhere each fails with IndexUnavailable. Failures of the search service become Unknown
  // with the search error's text.

  // The search service's single search, passed through.
  Task<query::SearchResults> search_single_query(std::uint64_t limit, std::uint64_t offset,
                                                 query::QueryInput input,
                                                 query::FacetParams facets,
                                                 query::SearchOrder order) const;
  // A search of `input` narrowed by a compiled facet filter and the id lists; sort 1 newest
  // first, 2 oldest first, any other by relevance.
  Task<query::SearchResults> search_single_query_bool(text::search_core::query::Query filter,
                                                      std::vector<std::string> include_ids,
                                                      std::vector<std::string> exclude_ids,
                                                      std::uint64_t limit, std::uint64_t offset,
                                                      query::QueryInput input,
                                                      std::uint8_t sort) const;
  // The candidates whose index entries match the facets.
  Task<std::set<std::string>> filter_ids_by_facets(std::set<std::string> candidates,
                                                   query::FacetParams facets) const;
  // The filter of a facet group. Every failure, the missing lease included, is Unknown carrying
  // the display text of the error it stands for.
  Task<text::search_core::query::Query> compile_facet_group_query(ffi::FacetGroup group) const;

  // --- Search entry reindex ---
  // Rewrites the search entry of clip `id` from its bundle, timeline time and current alias,
  // folder and pin. Only the process holding the index writes it; elsewhere the clip is marked
  // dirty under its content id. A clip without a row is skipped (logged) and succeeds. Errors:
  // those of the summary read and the bundle load, the index write's (Query or Unsupported), the
  // mark's (Database). The restart flag is not checked.
  Task<void> reindex_clip(std::string id) const;
  // Rewrites the entry of one item of any kind from the history: a clip as reindex_clip, a doc
  // from its bundle, a template from its file (an unreadable bundle keeps the old entry, logged;
  // a failed doc or template write is logged); an id the history no longer has loses its entry.
  // Errors: the history read's, reindex_clip's, the removal's.
  Task<void> reindex_entity(std::string id) const;
  // Rewrites the entries of many items: all clips in one index write, all docs in one, templates
  // one by one; ids the history no longer has lose their entries. Failures after the history
  // read are logged and the run goes on. Errors: the history read's only.
  Task<void> reindex_entities(std::vector<std::string> ids) const;
  // --- Full index rebuild ------------------------------------------------------------------------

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
