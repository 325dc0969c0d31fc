#pragma once

// StorageStore: the storage figures of clips.db and what acts on them: byte totals and
// breakdowns, measured sizes, the size-ordered listing, the retention policy row, and vacuum.
// Every figure comes from history_index.byte_size, where 0 means "not yet accounted". Reports
// made of several statements (a size page with its totals) are not read in one transaction.
//
// Errors: Database (a runner's failure). A cheap value over the file's shared state (see
// ClipDbStore); thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/kit/db/history_query_filter.h"
#include "components/kit/db/store.h"

namespace vantorel::kit::db {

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

class StorageStore : public ClipDbStore {
 public:
  using ClipDbStore::ClipDbStore;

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

  // --- Retention policy row ---------------------------------------------------------------------

  // Stores the policy text (byte for byte); an existing row keeps its last_executed_at.
  Task<void> upsert_retention_policy_row(std::string policy_json, std::int64_t updated_at) const;
  // Records a retention run on the existing row; without a row nothing is recorded.
  Task<void> mark_retention_executed_row(std::int64_t executed_at) const;
  // Absent without a row; else the row's last_executed_at (itself absent when NULL).
  Task<std::optional<std::optional<std::int64_t>>> get_last_executed_at() const;
  Task<std::optional<RetentionPolicyRow>> get_retention_policy_row() const;
};

}  // namespace vantorel::kit::db
