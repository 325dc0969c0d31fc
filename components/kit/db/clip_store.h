#pragma once

// ClipStore: the clips of clips.db and the timeline every item (clip, doc, template) is listed
// on: the clip write transaction with its source dimensions, clip deletes without tombstones,
// pins, search reindex marks, preview types and sync intents, the timeline reads, and the counts
// and catalogues read across the whole file (tags of docs and templates, daily counts, sources).
//
// Clip reads join clips with their timeline row (a clip without one is not seen) and order by
// updated_at alone (newest first unless ascending). Id lists are cleared of repeats (first
// appearance kept) and bound at most 900 per statement; an empty list runs no SQL. Times are
// milliseconds since the Unix epoch (UTC) from the store's clock.
//
// Errors: Database (a runner's failure, busy after its retries included), unless a method says
// more. Methods ending in `_tx` that take a Connection run on a connection the caller has put
// into a transaction, never begin, commit or roll back, and return the statement's error.
//
// A cheap value over the file's shared state (see ClipDbStore); thread-safe.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "components/clip/clip_source.h"
#include "components/kit/db/history_query_filter.h"
#include "components/kit/db/store.h"

namespace vantorel::kit::db {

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

class ClipStore : public ClipDbStore {
 public:
  using ClipDbStore::ClipDbStore;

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
  // type and source ids.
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

  // --- Search reindex marks ---------------------------------------------------------------------

  // Marks the item dirty with a new generation, unique and increasing across every connection
  // and process of the file, and returns it.
  Task<std::uint64_t> mark_dirty_generation(std::string id) const;
  static SqlResult<std::uint64_t> mark_dirty_generation_tx(Connection& conn, std::string_view id);
  // Removes the item's mark only when it still carries `generation`; returns 1 or 0.
  Task<std::uint64_t> clear_dirty_flag_if_generation(std::string id, std::int64_t generation) const;

  // --- Deletes without tombstones ---------------------------------------------------------------

  // Deletes the clips row and (best effort) the timeline row; no tombstone.
  Task<void> delete_by_id(std::string id) const;
  Task<void> delete_by_ids(std::vector<std::string> ids) const;
  // Deletes every clips row and every clip timeline row; docs, templates, tombstones and marks
  // stay.
  Task<void> clear_all() const;

  // --- Pins -------------------------------------------------------------------------------------

  // Sets pinned_at to the time of the call (unpin: NULL) on the item's timeline row of any kind;
  // an id without a row changes nothing.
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
};

}  // namespace vantorel::kit::db
