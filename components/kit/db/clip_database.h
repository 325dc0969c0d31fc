#pragma once

// ClipDatabase: the handle of clips.db, through which every query of the clip database runs.
// It wraps the kit's SqliteDatabase together with the 19 embedded migrations of the file.
//
// Every asynchronous method first awaits the migrations (the first call in the process applies
// them; a failure is returned and the next call tries again), then runs its SQL on one pooled
// connection on the blocking pool, through one of three runners:
// - reads, counts, storage figures and vacuum: without a transaction, retried while SQLite
//   reports the file busy or locked (first wait 50 ms, doubled, at most 1000 ms, 2 retries);
// - most writes: one "BEGIN IMMEDIATE" transaction, retried as a whole the same way;
// - the clip, doc and template write transactions (upsert_bundle_tx, upsert_doc_tx,
//   upgrade_clip_to_doc_tx, delete_doc, insert_template, update_template, delete_template): one
//   "BEGIN IMMEDIATE" transaction without retry, so a busy file is returned to the caller.
// Each connection also waits up to 5 s on a locked file by itself. Runner failures come back as
// the Database variant of db::Error; a failed transaction leaves nothing behind.
//
// Methods ending in `_tx` that take a Connection run on a connection the caller has already put
// into a transaction; they never begin, commit or roll back, and return the statement's error.
//
// Id lists are cleared of repeats (first appearance kept) and bound at most 900 per statement;
// an empty list runs no SQL. Times are milliseconds since the Unix epoch (UTC), read once per
// operation from the handle's clock. Reports made of several statements (totals, a size page
// with its totals, chunked id-list reads) are not read in one transaction.
//
// Thread-safe: any number of tasks may call a handle at once (at most 4 statements run at a
// time; write transactions serialise). Copies share one database. A handle must outlive the
// calls made through it; arguments are taken by value so that nothing the caller owns is
// referenced once the call has started.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "components/base/async/clock.h"
#include "components/base/async/runtime.h"
#include "components/clip/clip_source.h"
#include "components/foundation/database/sqlite_database.h"
#include "components/kit/db/error.h"
#include "components/kit/db/history_query_filter.h"
#include "components/kit/db/models.h"

namespace vantorel::kit::file::doc {
struct ClipDoc;
}  // namespace vantorel::kit::file::doc

namespace vantorel::kit::db {

struct ClipDatabaseOptions {
  // The clock that stamps times and paces retries; the system clock when null.
  std::shared_ptr<base::Clock> clock;
};

// A clip row with the creation and update time of its timeline row.
struct ClipWithTimestamps {
  ClipRecord record;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;

  friend bool operator==(const ClipWithTimestamps&, const ClipWithTimestamps&) = default;
};

// What upsert_bundle_tx writes: the clip row, its optional sources, and its timeline row.
struct BundleUpsert {
  ClipRecord clip;
  std::optional<std::int64_t> write_time;  // the time stamped on the item; now when absent
  std::optional<clip::ClipApp> app;
  std::optional<clip::ClipSite> site;
  std::optional<clip::ClipDevice> device;
  std::optional<clip::ClipSender> sender;
  std::string timeline_id;  // the clip row's id
  std::optional<std::string> preview_type;
  std::optional<std::string> source_app_id;
  std::optional<std::string> source_site_id;
  std::optional<std::string> source_device_id;
  std::optional<std::string> source_sender_id;
  std::int64_t byte_size = 0;  // 0 = not yet accounted
  SyncIntent sync_intent = SyncIntent::LocalOnly;
};

// The outcome of a clip or doc write and the updated_at its timeline row holds (for a doc left
// alone: its stored updated_at, or 0 without a timeline row).
struct UpsertOutcome {
  UpsertResult result = UpsertResult::Unchanged;
  std::int64_t updated_at = 0;

  friend bool operator==(const UpsertOutcome&, const UpsertOutcome&) = default;
};

// What upsert_clip_tx decided: the times the timeline row must carry.
struct ClipUpsertTimes {
  std::int64_t updated_at = 0;
  UpsertResult result = UpsertResult::Unchanged;
  std::int64_t created_at = 0;

  friend bool operator==(const ClipUpsertTimes&, const ClipUpsertTimes&) = default;
};

// The bound of batch_query_ids: at most `value` rows, or the rows updated strictly before the
// time `value`.
struct BatchQueryBound {
  enum class Kind : std::uint8_t { Count, UpdatedBefore };
  Kind kind = Kind::Count;
  std::int64_t value = 0;

  static BatchQueryBound count(std::int64_t n) { return {Kind::Count, n}; }
  static BatchQueryBound updated_before(std::int64_t t) { return {Kind::UpdatedBefore, t}; }
};

// Which window of the timeline to read. Rows are ordered newest first by (updated_at, id);
// a cursor row itself is never part of a Before or After window.
struct HistoryWindow {
  enum class Kind : std::uint8_t { Newest, Oldest, Before, After };
  Kind kind = Kind::Newest;
  std::int64_t updated_at = 0;  // the cursor of Before and After
  std::string id;

  static HistoryWindow newest() { return {}; }
  static HistoryWindow oldest() { return {Kind::Oldest, 0, {}}; }
  static HistoryWindow before(std::int64_t updated_at, std::string id) {
    return {Kind::Before, updated_at, std::move(id)};
  }
  static HistoryWindow after(std::int64_t updated_at, std::string id) {
    return {Kind::After, updated_at, std::move(id)};
  }
};

// Storage figures over the whole timeline.
struct TotalsRow {
  std::int64_t total_bytes = 0;
  std::int64_t total_count = 0;
  std::int64_t unaccounted_count = 0;      // rows whose byte_size is 0
  std::int64_t preview_unknown_count = 0;  // clip and doc rows without a preview type
  friend bool operator==(const TotalsRow&, const TotalsRow&) = default;
};

// One group of a storage breakdown; an absent key is the group of rows whose column is NULL.
struct SiteRow {
  std::optional<std::string> source_site_id;
  std::int64_t total_bytes = 0;
  std::int64_t cnt = 0;
  friend bool operator==(const SiteRow&, const SiteRow&) = default;
};
struct TypeRow {
  std::string type_;
  std::int64_t total_bytes = 0;
  std::int64_t cnt = 0;
  friend bool operator==(const TypeRow&, const TypeRow&) = default;
};
struct DeviceRow {
  std::optional<std::string> source_device_id;
  std::int64_t total_bytes = 0;
  std::int64_t cnt = 0;
  friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};
struct AppRow {
  std::optional<std::string> source_app_id;
  std::int64_t total_bytes = 0;
  std::int64_t cnt = 0;
  friend bool operator==(const AppRow&, const AppRow&) = default;
};
struct PreviewTypeRow {
  std::optional<std::string> preview_type;
  std::int64_t total_bytes = 0;
  std::int64_t cnt = 0;
  friend bool operator==(const PreviewTypeRow&, const PreviewTypeRow&) = default;
};
// One day of usage: `day` in the form YYYY-MM-DD.
struct DayRow {
  std::string day;
  std::int64_t total_bytes = 0;
  std::int64_t cnt = 0;
  friend bool operator==(const DayRow&, const DayRow&) = default;
};

struct IdTypeByteSize {
  std::string id;
  std::string type;
  std::int64_t byte_size = 0;
  friend bool operator==(const IdTypeByteSize&, const IdTypeByteSize&) = default;
};

// The position after the last row of a size page.
struct SizeCursor {
  std::int64_t byte_size = 0;
  std::string id;
  friend bool operator==(const SizeCursor&, const SizeCursor&) = default;
};

// One page of the size-ordered listing with the figures of everything the filter matches.
struct SizePage {
  std::vector<HistoryIndexRecord> rows;
  std::optional<SizeCursor> next;  // set when the page is full
  std::int64_t total_count = 0;    // matching rows with a measured size
  std::int64_t total_bytes = 0;
  std::int64_t unaccounted_count = 0;  // matching rows whose byte_size is 0
};

// The stored retention policy row.
struct RetentionPolicyRow {
  std::string policy_json;
  std::optional<std::int64_t> last_executed_at;
  friend bool operator==(const RetentionPolicyRow&, const RetentionPolicyRow&) = default;
};

class ClipDatabase {
 public:
  template <class T>
  using Task = boost::asio::awaitable<Result<T>>;
  using Connection = foundation::database::Connection;
  template <class T>
  using SqlResult = foundation::database::Result<T>;

  // Ids of a live tombstone: unconfirmed, or deleted less than this long ago.
  static constexpr std::int64_t kTombstoneTtlMillis = 604'800'000;  // 7 days

  // Opens the database at `path` (the kit handle: pooled connections, busy timeout, journal
  // mode) and attaches the migrations; no migration runs here. The first open in the process
  // logs the SQLite version and bound-variable limit ("sqlite.recorded"). Errors: Database with
  // the kit handle's error (the file cannot be opened or is not a database).
  static Result<ClipDatabase> open(base::Runtime& runtime, const std::filesystem::path& path,
                                   ClipDatabaseOptions options = {});

  // The greatest version among the embedded migrations (20260825000000). No database access.
  static std::optional<std::string> max_local_migration_version();

  // Applies pending migrations now (at start-up); every query method does it anyway first.
  // Errors: Database (Migration kind) when a migration fails.
  Task<void> run_migration() const;

  // The kit handle (for snapshots and maintenance).
  const foundation::database::SqliteDatabase& database() const { return db_; }
  // "ClipDatabase { db: SqliteDatabase { url: ... } }".
  std::string debug_string() const;

  // --- Tag counts, daily counts and source catalogues (reads) ----------------------------------

  // (tag, uses) over the tags of docs and templates, most used first, equal counts by tag in
  // byte order. A tags text that is not a JSON array of strings is skipped.
  Task<std::vector<std::pair<std::string, std::uint64_t>>> tag_counts() const;
  // Docs plus templates whose tags are neither NULL nor the text "[]".
  Task<std::int64_t> count_tagged() const;
  // The updated_at of every timeline row that passes the filter (byte_size_range and
  // source_app_missing ignored), unordered.
  Task<std::vector<std::int64_t>> daily_counts(HistoryQueryFilter filter) const;
  Task<std::vector<ClipAppRecord>> query_all_source_apps() const;
  Task<std::vector<ClipDeviceRecord>> query_all_source_devices() const;
  // The distinct source_app_id of clip rows on the timeline.
  Task<std::set<std::string>> query_live_clip_app_identifiers() const;

  // --- Clip write transaction -------------------------------------------------------------------

  // Writes the clip's dimension rows (those given; a device with an empty id and a sender are
  // skipped harmlessly), its clips row and its timeline row in one transaction without retry.
  // A re-capture keeps the row's pin, created_at, byte_size and a Managed intent; an older or
  // equal write time leaves the clips row alone (Unchanged) but still applies given preview
  // type and source ids. Errors: Database.
  Task<UpsertOutcome> upsert_bundle_tx(BundleUpsert input) const;

  // Dimension rows: inserted when missing, never updated.
  static SqlResult<void> upsert_source_app_tx(Connection& conn, const clip::ClipApp& app);
  static SqlResult<void> upsert_source_site_tx(Connection& conn, const clip::ClipSite& site);
  // A device with an empty id is skipped.
  static SqlResult<void> upsert_source_device_tx(Connection& conn, const clip::ClipDevice& device);
  static SqlResult<void> upsert_source_sender_tx(Connection& conn, const clip::ClipSender& sender);
  // Inserts or updates the clips row by the write time (now when absent) against the stored
  // updated_at; returns the times the timeline row must carry.
  SqlResult<ClipUpsertTimes> upsert_clip_tx(Connection& conn, const ClipRecord& record,
                                            std::optional<std::int64_t> write_time) const;

  // --- Docs and doc snapshots -------------------------------------------------------------------

  // Stores the doc's row by revision (a stored revision equal or higher leaves everything
  // alone: Unchanged), its new snapshot rows and its timeline row, and the given device's row,
  // in one transaction without retry. A device id naming no stored device is written as NULL.
  // Errors: Query (the doc's tags or metadata cannot be written as JSON; no SQL runs), Database.
  Task<UpsertOutcome> upsert_doc_tx(file::doc::ClipDoc doc, clip::ClipDevice device,
                                    std::optional<std::string> preview_type, std::int64_t byte_size,
                                    SyncIntent sync_intent) const;
  // Turns the clip `clip_id` into the doc in one transaction: as upsert_doc_tx (snapshots and
  // timeline row written whatever the revision outcome; the doc takes the clip's pin), then the
  // clip's row and timeline row are deleted. Fails, changing nothing, when the clip row is gone.
  Task<UpsertOutcome> upgrade_clip_to_doc_tx(file::doc::ClipDoc doc, clip::ClipDevice device,
                                             std::optional<std::string> preview_type,
                                             std::int64_t byte_size, SyncIntent sync_intent,
                                             std::string clip_id) const;
  // Deletes the doc (its snapshots by the cascade) and its timeline row, and writes an
  // unconfirmed tombstone stamped now, whether or not the doc existed. Returns the docs rows
  // deleted.
  Task<std::uint64_t> delete_doc(std::string id) const;
  Task<std::optional<DocRecord>> query_doc_by_id(std::string id) const;

  // The version rule on the caller's transaction: insert (Inserted, now), update when the stored
  // revision is lower (Updated, now), else (Unchanged, stored updated_at or 0).
  SqlResult<UpsertOutcome> upsert_doc_record_tx(Connection& conn, const NewDocRecord& record,
                                                std::int64_t incoming_revision) const;
  // The bundle ids of the doc's snapshot rows.
  static SqlResult<std::unordered_set<std::string>> get_existing_snapshot_ids(Connection& conn,
                                                                              std::string_view id);

  // --- Templates --------------------------------------------------------------------------------

  // Inserts the row (a stored id fails) and upserts its timeline row (created_at = updated_at =
  // now); records the device. Returns the stored row.
  Task<TemplateRecord> insert_template(clip::ClipDevice device, TemplateRecord record,
                                       std::int64_t byte_size, SyncIntent sync_intent) const;
  // Updates the stored row (an unknown id fails), then sets the timeline row's updated_at to
  // now and its byte_size and sync_intent to the given values.
  Task<TemplateRecord> update_template(clip::ClipDevice device, TemplateRecord record,
                                       std::int64_t byte_size, SyncIntent sync_intent) const;
  // As delete_doc, for a template.
  Task<std::uint64_t> delete_template(std::string id) const;
  Task<std::optional<TemplateRecord>> query_template_by_id(std::string id) const;

  // --- Search reindex marks ---------------------------------------------------------------------

  // Marks the item dirty with a new generation, unique and increasing across every connection
  // and process of the file, and returns it.
  Task<std::uint64_t> mark_dirty_generation(std::string id) const;
  static SqlResult<std::uint64_t> mark_dirty_generation_tx(Connection& conn, std::string_view id);
  // Removes the item's mark only when it still carries `generation`; returns 1 or 0.
  Task<std::uint64_t> clear_dirty_flag_if_generation(std::string id, std::int64_t generation) const;

  // --- Deletes and tombstones -------------------------------------------------------------------

  // Deletes the clips row and (best effort) the timeline row; no tombstone.
  Task<void> delete_by_id(std::string id) const;
  Task<void> delete_by_ids(std::vector<std::string> ids) const;
  // Deletes every clips row and every clip timeline row; docs, templates, tombstones and marks
  // stay.
  Task<void> clear_all() const;
  // As delete_by_id, and writes (or renews) an unconfirmed tombstone stamped now whose kind is
  // the item's timeline type ("clip" without a row).
  Task<void> delete_tombstoned(std::string id) const;
  Task<void> delete_by_ids_tombstoned(std::vector<std::string> ids) const;
  // Marks the tombstone confirmed; returns 1, or 0 without a tombstone.
  Task<std::uint64_t> confirm_tombstone(std::string id) const;
  // Removes confirmed tombstones deleted at least 7 days ago; returns how many.
  Task<std::uint64_t> prune_expired_tombstones() const;
  // The ids among `ids` with a live tombstone of kind "clip" (of any kind).
  Task<std::unordered_set<std::string>> query_deleted_clip_ids(std::vector<std::string> ids) const;
  Task<std::unordered_set<std::string>> query_tombstoned_ids(std::vector<std::string> ids) const;

  // --- Retention policy row ---------------------------------------------------------------------

  // Stores the policy text (byte for byte); an existing row keeps its last_executed_at.
  Task<void> upsert_retention_policy_row(std::string policy_json, std::int64_t updated_at) const;
  // Records a retention run on the existing row; without a row nothing is recorded.
  Task<void> mark_retention_executed_row(std::int64_t executed_at) const;
  // Absent without a row; else the row's last_executed_at (itself absent when NULL).
  Task<std::optional<std::optional<std::int64_t>>> get_last_executed_at() const;
  Task<std::optional<RetentionPolicyRow>> get_retention_policy_row() const;

  // --- Pins -------------------------------------------------------------------------------------

  // Sets pinned_at to now (unpin: NULL) on the item's timeline row of any kind; an id without a
  // row changes nothing.
  Task<void> pin(std::string id) const;
  Task<void> unpin(std::string id) const;
  Task<std::optional<std::int64_t>> query_pinned_at(std::string id) const;
  // Ids of pinned rows of every kind, in no defined order.
  Task<std::vector<std::string>> query_pinned_ids() const;
  Task<std::unordered_map<std::string, std::int64_t>> query_pinned_at_for_ids(
      std::vector<std::string> ids) const;
  Task<std::int64_t> count_pinned_unified() const;
  // The pinned clip at `position` (from 0) in pin order, newest pin first unless `ascending`.
  Task<std::optional<ClipWithTimestamps>> query_pinned_by_index(
      std::int64_t position, std::optional<bool> ascending) const;

  // --- Timeline reads and item lookups ----------------------------------------------------------

  // Clip reads join clips with their timeline row (a clip without one is not seen) and order
  // by updated_at alone (newest first unless ascending).
  Task<std::optional<ClipWithTimestamps>> query_by_id_with_timestamps(std::string id) const;
  Task<std::vector<ClipWithTimestamps>> query_all_with_timestamps(bool ascending) const;
  Task<std::vector<ClipWithTimestamps>> query_with_options_with_timestamps(
      std::optional<std::int64_t> offset, std::int64_t limit, HistoryPinFilter pin,
      bool ascending) const;
  Task<std::int64_t> count(HistoryPinFilter pin) const;
  // Clip ids of the timeline in updated_at order, bounded by a count or a time.
  Task<std::vector<std::string>> batch_query_ids(BatchQueryBound bound, bool ascending,
                                                 HistoryPinFilter pin) const;
  Task<std::vector<std::string>> query_all_ids(bool ascending) const;
  // updated_at of the clip rows among the ids.
  Task<std::unordered_map<std::string, std::int64_t>> query_updated_at_by_ids(
      std::vector<std::string> ids) const;
  Task<std::int64_t> count_history_index(std::optional<std::string> kind) const;
  Task<std::vector<HistoryIndexRecord>> query_history_index_by_ids(
      std::vector<std::string> ids) const;
  Task<std::vector<HistoryIndexRecord>> query_history_index_paged(
      std::optional<std::int64_t> offset, std::int64_t limit, bool ascending,
      std::optional<std::string> kind) const;
  // The kind of the item's timeline row; absent without a row or for another type text.
  Task<std::optional<HistoryIndexType>> query_history_kind(std::string id) const;

  // --- Filtered timeline reads and the keyset window --------------------------------------------

  // One window of the filtered timeline, newest first (byte_size_range and source_app_missing
  // ignored; ids restrict the rows through the connection's whitelist table).
  Task<std::vector<HistoryIndexRecord>> query_window(HistoryQueryFilter filter,
                                                     HistoryWindow window,
                                                     std::int64_t limit) const;
  // The rows of `ids` that pass the filter (its own ids ignored), in the order of `ids`, each
  // once.
  Task<std::vector<HistoryIndexRecord>> query_history_index_by_ids_filtered(
      std::vector<std::string> ids, HistoryQueryFilter filter) const;
  // Ids of the rows matching every field of the filter, oldest first (updated_at, then id), at
  // most `limit` (a negative limit has no bound).
  Task<std::vector<std::string>> query_ids_with_filter(HistoryQueryFilter filter,
                                                       std::int64_t limit) const;

  // --- Storage accounting -----------------------------------------------------------------------

  Task<TotalsRow> query_storage_totals() const;
  Task<std::vector<SiteRow>> query_storage_by_site() const;
  Task<std::vector<TypeRow>> query_storage_by_type() const;
  Task<std::vector<DeviceRow>> query_storage_by_device() const;
  Task<std::vector<AppRow>> query_storage_by_source_app() const;
  Task<std::vector<PreviewTypeRow>> query_storage_by_preview_type() const;
  // Usage per calendar day of updated_at shifted by `tz_offset_secs`, newest day first.
  Task<std::vector<DayRow>> query_storage_by_day(std::int64_t tz_offset_secs) const;
  // The summed positive byte_size of the ids' rows. Never fails: a failure is logged
  // ("byte_size_sum.query_failed") and reported as 0.
  boost::asio::awaitable<std::uint64_t> query_ids_byte_size_sum(std::vector<std::string> ids) const;
  // Writes measured sizes in one retried transaction; returns the rows changed.
  Task<std::uint64_t> update_byte_sizes_batch(
      std::vector<std::pair<std::string, std::int64_t>> sizes) const;
  // (id, type) of rows not yet accounted, by id.
  Task<std::vector<std::pair<std::string, std::string>>> query_zero_byte_size_ids(
      std::int64_t limit, std::int64_t offset) const;
  Task<std::vector<IdTypeByteSize>> query_all_id_type_byte_size() const;
  // Clip ids that do not fit into the newest `budget_bytes` bytes of clips, oldest first.
  Task<std::vector<std::string>> query_ids_exceeding_bytes(std::uint64_t budget_bytes,
                                                           bool exclude_pinned) const;
  // Checkpoints the journal and rebuilds the file.
  Task<void> run_vacuum() const;

  // --- Size-ordered listing ---------------------------------------------------------------------

  // One keyset page of measured rows by byte_size then id (largest first when `descending`),
  // with the filter's totals and its count of unaccounted rows.
  Task<SizePage> query_by_size(HistoryQueryFilter filter, std::optional<SizeCursor> cursor,
                               std::int64_t limit, bool descending) const;
  // (total_count, total_bytes) of measured matching rows; source_app_missing is not honoured.
  Task<std::pair<std::int64_t, std::int64_t>> query_size_totals_with_filter(
      HistoryQueryFilter filter) const;
  // Matching rows whose byte_size is 0; byte_size_range is not honoured.
  Task<std::int64_t> query_unaccounted_count_with_filter(HistoryQueryFilter filter) const;

  // --- Preview types, live ids and sync intents -------------------------------------------------

  Task<std::unordered_set<std::string>> query_live_ids_by_type(std::string kind) const;
  // Ids of rows of the kind without a preview type, by id.
  Task<std::vector<std::string>> query_null_preview_type_ids(std::string kind, std::int64_t limit,
                                                             std::int64_t offset) const;
  // Sets each pair's preview type in one retried transaction; returns the rows changed.
  Task<std::uint64_t> update_history_index_preview_types_batch(
      std::vector<std::pair<std::string, std::string>> preview_types) const;
  Task<std::unordered_map<std::string, SyncIntent>> query_intents_for_ids(
      std::vector<std::string> ids) const;
  // Raises the item to Managed; no operation lowers an intent.
  Task<void> set_intent_managed(std::string id) const;

 private:
  ClipDatabase(foundation::database::SqliteDatabase db, std::shared_ptr<base::Clock> clock)
      : db_(std::move(db)), clock_(std::move(clock)) {}

  std::int64_t now_millis() const { return clock_->now_millis(); }

  // The doc writes share their steps.
  Task<UpsertOutcome> write_doc(file::doc::ClipDoc doc, clip::ClipDevice device,
                                std::optional<std::string> preview_type, std::int64_t byte_size,
                                SyncIntent sync_intent,
                                std::optional<std::string> upgraded_clip_id) const;
  Task<TemplateRecord> write_template(bool insert, clip::ClipDevice device, TemplateRecord record,
                                      std::int64_t byte_size, SyncIntent sync_intent) const;
  Task<std::unordered_set<std::string>> query_live_tombstones(std::vector<std::string> ids,
                                                              bool clips_only) const;
  // (COUNT(*), summed byte_size) of the rows passing `condition` and the filter under `rule`.
  Task<std::pair<std::int64_t, std::int64_t>> filter_figures(HistoryQueryFilter filter,
                                                             std::string condition,
                                                             FilterRule rule) const;

  foundation::database::SqliteDatabase db_;
  std::shared_ptr<base::Clock> clock_;
};

}  // namespace vantorel::kit::db
