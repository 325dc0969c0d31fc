#pragma once

// The row records of clips.db, one per table, the two small value types of the timeline
// (HistoryIndexType, SyncIntent), the constructors of timeline rows, and the conversions between
// the clip model's source dimensions (application, site, device, sender) and their rows, and
// ClipSummaryRecord, a stored clip's summary with the times of its timeline row.
//
// Dimension row ids are derived from the source, so equal sources share one row: the
// application's identifier, the BLAKE3 hex of the site URL exactly as given, the device's own id
// and the sender's identifier.
//
// Plain value types that own their texts; copies are independent. Thread-compatible.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/clip/clip_source.h"
#include "components/kit/clip_summary/clip_summary.h"
#include "components/kit/db/error.h"

namespace vantorel::kit::db {

// The kind of a timeline row, stored in history_index.type as its text.
enum class HistoryIndexType : std::uint8_t { Clip, Doc, Template };

// "clip", "doc" or "template".
std::string_view history_index_type_text(HistoryIndexType type);
// The kind whose text is exactly `text` (case included); nullopt for any other text.
std::optional<HistoryIndexType> history_index_type_from_text(std::string_view text);

// Whether an item belongs to the synchronised set. Stored as a small integer: LocalOnly 0 (the
// column default), Managed 1.
enum class SyncIntent : std::int16_t { LocalOnly = 0, Managed = 1 };

// The stored value read back: 1 is Managed, every other value LocalOnly.
SyncIntent sync_intent_from_stored(std::int64_t stored);
inline std::int16_t sync_intent_stored(SyncIntent intent) {
  return static_cast<std::int16_t>(intent);
}

// What a clip or doc write did.
enum class UpsertResult : std::uint8_t { Inserted, Updated, Unchanged };

// "Inserted", "Updated" or "Unchanged".
std::string_view upsert_result_name(UpsertResult result);

// clip_senders.type values written by this program.
inline constexpr std::int32_t kSmsSenderType = 1;
inline constexpr std::int32_t kEmailSenderType = 2;

// A `clips` row. item_ids holds the entry ids of the clip's items: those of one item joined by
// ",", items joined by ";".
struct ClipRecord {
  std::string id;
  std::int64_t change_time = 0;
  std::int64_t change_count = 0;
  std::string item_ids;
  std::optional<std::string> source_language;

  // The row of a clip summary. Change time and count beyond the signed 64-bit range are stored
  // as its largest value.
  static ClipRecord from_summary(const clip_summary::ClipSummary& summary);

  friend bool operator==(const ClipRecord&, const ClipRecord&) = default;
};

// A stored clip as every summary list returns it: the summary read from its bundle with the
// creation, update and pin times of its timeline row (milliseconds; no pin time when unpinned).
struct ClipSummaryRecord {
  clip_summary::ClipSummary summary;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> pinned_at;

  friend bool operator==(const ClipSummaryRecord&, const ClipSummaryRecord&) = default;
};

// A `clip_apps` row: the JSON object of exactly one platform column; no icon is stored.
struct ClipAppRecord {
  std::string id;
  std::optional<std::string> macos;
  std::optional<std::string> windows;
  std::optional<std::string> linux;
  std::optional<std::string> android;
  std::optional<std::string> ios;

  // The row of an application: id = its identifier, its platform's object in that column.
  static ClipAppRecord from_app(const clip::ClipApp& app);

  friend bool operator==(const ClipAppRecord&, const ClipAppRecord&) = default;
};

// The JSON records of the platform columns; keys in member order, written compactly.
struct ClipMacOSAppRecord {
  std::string name;
  std::string bundle_id;
};
struct ClipWindowsAppRecord {
  std::string product_name;
  std::string company_name;
  std::optional<std::string> file_description;
};
struct ClipLinuxAppRecord {
  std::string name;
  std::string app_id;
};
struct ClipAndroidAppRecord {
  std::string name;
  std::string package_name;
};
struct ClipIOSAppRecord {
  std::string name;
  std::string bundle_id;
};

// Rebuilds the application of a row from its first non-NULL platform column (in the order
// macos, windows, linux, android, ios; the others are ignored). The identifier is computed
// afresh from the decoded fields; the row id is not used; there is no icon. Errors:
// InvalidClipAppRecord (all five columns NULL; carries the row id), Json (the column's JSON does
// not decode: a missing or repeated key, a wrong type, an array too short).
Result<clip::ClipApp> clip_app_from_record(const ClipAppRecord& record);

// A `clip_sites` row: id = the lower-case hex BLAKE3 of the URL's bytes, no normalisation.
struct ClipSiteRecord {
  std::string id;
  std::string url;

  static ClipSiteRecord from_site(const clip::ClipSite& site);

  friend bool operator==(const ClipSiteRecord&, const ClipSiteRecord&) = default;
};

// The id a site's row is stored under.
std::string site_id(std::string_view url);

// A `clip_devices` row; the device's IP addresses are not stored.
struct ClipDeviceRecord {
  std::string id;
  std::string name;
  std::string model;
  std::string os;
  std::string type;

  static ClipDeviceRecord from_device(const clip::ClipDevice& device);

  friend bool operator==(const ClipDeviceRecord&, const ClipDeviceRecord&) = default;
};

// A `clip_senders` row: an SMS sender (type 1, phone as given) or an e-mail sender (type 2,
// email as given); id = the sender's identifier.
struct ClipSenderRecord {
  std::string id;
  std::int32_t type = 0;
  std::optional<std::string> phone;
  std::optional<std::string> email;

  static ClipSenderRecord from_sender(const clip::ClipSender& sender);

  friend bool operator==(const ClipSenderRecord&, const ClipSenderRecord&) = default;
};

// A `history_index` row: the twelve columns in stored order. Rows are read and written as
// the same record; the constructors make the rows the write paths insert.
struct HistoryIndexRecord {
  std::string id;
  std::string type;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> pinned_at;
  std::optional<std::string> source_app_id;
  std::optional<std::string> source_site_id;
  std::optional<std::string> source_device_id;
  std::optional<std::string> source_sender_id;
  std::optional<std::string> preview_type;
  std::int64_t byte_size = 0;  // 0 = not yet accounted
  std::int16_t sync_intent = 0;

  // A "clip" row with everything given.
  static HistoryIndexRecord clip_full(
      std::string id, std::int64_t created_at, std::int64_t updated_at,
      std::optional<std::string> preview_type, std::optional<std::int64_t> pinned_at,
      std::optional<std::string> source_app_id, std::optional<std::string> source_site_id,
      std::optional<std::string> source_device_id, std::optional<std::string> source_sender_id,
      std::int64_t byte_size, SyncIntent sync_intent);
  // A "doc" row: no source ids.
  static HistoryIndexRecord doc_full(std::string id, std::int64_t created_at,
                                     std::int64_t updated_at, std::optional<std::int64_t> pinned_at,
                                     std::optional<std::string> preview_type,
                                     std::int64_t byte_size, SyncIntent sync_intent);
  // A "template" row: no pin, source ids or preview type.
  static HistoryIndexRecord template_with_byte_size(std::string id, std::int64_t created_at,
                                                    std::int64_t updated_at, std::int64_t byte_size,
                                                    SyncIntent sync_intent);

  friend bool operator==(const HistoryIndexRecord&, const HistoryIndexRecord&) = default;
};

// The row a write inserts or upserts is the row as read.
using NewHistoryIndexRecord = HistoryIndexRecord;

// A `docs` row (read and written alike).
struct DocRecord {
  std::string id;
  std::optional<std::string> title;
  std::optional<std::string> tags;      // JSON array of tag strings
  std::optional<std::string> metadata;  // JSON of the doc's metadata
  std::optional<std::string> current_snapshot_id;
  std::int64_t revision = 1;
  std::optional<std::string> device_id;

  friend bool operator==(const DocRecord&, const DocRecord&) = default;
};

// The row a doc write inserts or updates is the row as read.
using NewDocRecord = DocRecord;

// A `doc_snapshots` row. id = the doc id, ":" and the bundle id.
struct DocSnapshotRecord {
  std::string id;
  std::string doc_id;
  std::string bundle_id;
  std::int64_t created_at = 0;
  std::string source;  // "user_edit", "upgrade", "merge", "sync" or "rollback"

  friend bool operator==(const DocSnapshotRecord&, const DocSnapshotRecord&) = default;
};

// A `templates` row (read and written alike).
struct TemplateRecord {
  std::string id;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> category;
  std::optional<std::string> tags;  // JSON array of tag strings
  std::int64_t revision = 1;
  std::optional<std::string> device_id;

  friend bool operator==(const TemplateRecord&, const TemplateRecord&) = default;
};

}  // namespace vantorel::kit::db
