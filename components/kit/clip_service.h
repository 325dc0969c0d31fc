#pragma once

// ClipService: the clip store as one service over its two halves, the bundle directory of every
// clip under the assets directory and its rows in clips.db. Every clip bundle the history saves
// passes through upsert_bundle, which stores the icon of the clip's source application, works out
// the preview type and byte size and writes the clip row, its source rows and its timeline row
// in one transaction. Every list, search, re-index and sync pass reads summaries back through
// it: the rows come from the database, the summary from the bundle's summary file, the pin time
// from the timeline. It also loads a whole clip or bundle for a summary (rebuilding a bundle that
// no longer opens), turns stored source applications and devices into clip-model values, and
// tells whether a downloaded pack is password-protected.
//
// Places under the assets directory (data_dir):
//   clips/<id>.clipbundle   the bundle of a clip, named by its content id
//   icons/<identifier>.png  the icon of a source application, whole identifier, dots included
//   temp/p<pid>             this process's scratch directory, emptied when a service is created
//
// Errors are the core library's error: Database (the clip database failed), Bundle (a bundle
// could not be opened, loaded, saved, or an icon not written), InvalidArgument, Io.
//
// A cheap handle over shared state: copies share it, and every asynchronous call keeps that
// state alive until it completes, so the service need not outlive a call it started.
// Thread-safe: any number of tasks may call it at once; it holds no lock of its own (the
// database serialises the write transactions). Asynchronous calls do their file work on the
// runtime's blocking pool; the members ending in `_sync` block the calling thread.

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
#include <vector>

#include "components/base/async/runtime.h"
#include "components/clip/clip.h"
#include "components/clip/clip_source.h"
#include "components/foundation/errors/error.h"
#include "components/kit/clip_summary/clip_summary.h"
#include "components/kit/data_manager/observer.h"
#include "components/kit/db/clip_database.h"
#include "components/kit/db/models.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::clip_service {

using Error = foundation::errors::Error;
template <class T>
using Result = std::expected<T, Error>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using db::ClipSummaryRecord;

// How the history writes one clip. Absent members take their defaults: the current time, file
// mode 0 (entries stay where they are), intent class 1.
struct UpsertOptions {
  // The time stamped on the clip row and its timeline row, milliseconds since the Unix epoch.
  std::optional<std::int64_t> time;
  // What the bundle save does with file entries (0 reference, 1 move, 2 copy); the history
  // reads it when it saves the bundle, the service does not.
  std::optional<std::uint8_t> file_mode;
  // The sync intent of the timeline row: 0 and 1 Managed, 2 and above LocalOnly.
  std::optional<std::uint8_t> intent_class;
};

// Ids of a list deletion go to the database this many at a time, one transaction each.
inline constexpr std::size_t kDeleteBatchSize = 1000;

// Set by its owner to ask a running list deletion to stop before its next batch.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

// The sync intent that an intent class selects (absent counts as 1).
db::SyncIntent sync_intent_of(std::optional<std::uint8_t> intent_class);

// What upsert_bundle wrote.
struct UpsertClipResult {
  clip_summary::ClipSummary summary;  // the bundle's summary
  std::filesystem::path bundle_path;  // the bundle's directory
  std::int64_t time = 0;              // the timeline row's updated_at after the write
  db::UpsertResult outcome = db::UpsertResult::Unchanged;  // what the clip-row write did
};

// One page of summaries and the number of clip rows that match the page's pin filter.
struct SummaryPage {
  std::vector<ClipSummaryRecord> summaries;
  std::int64_t total = 0;
};

// The name a preview kind is stored under as a timeline row's preview type: "rich_text",
// "plain_text", "image", "video", "files", "color", "url" or "code".
std::string_view preview_type_name(const preview::ClipPreviewItem& item);

// Whether `name` may stand as one file name inside a directory of the store: not empty, not "."
// or "..", without '/' or NUL. Ids and application identifiers come from stored JSON, so they are
// checked before they become paths.
bool is_plain_file_name(std::string_view name);

class ClipService {
  struct State;
  // The operations, as functions that take the state by value (defined in the .cpp).
  struct Impl;
  friend struct Impl;
  // Only create() makes a service.
  struct Private {
    explicit Private() = default;
  };

 public:
  // Opens clips.db at `db_path` (no migration runs here; the first call applies them), creates
  // `data_dir` with its missing parents when it does not exist, and empties this process's
  // scratch directory: whatever stands at temp/p<pid> is removed and the directory made afresh
  // (failures there are ignored). The icon directory is made by the first icon written.
  // Errors: Database (the file cannot be opened), Io (data_dir cannot be created, or is there
  // but is not a directory).
  static Result<std::shared_ptr<ClipService>> create(base::Runtime& runtime,
                                                     const std::filesystem::path& db_path,
                                                     const std::filesystem::path& data_dir,
                                                     db::ClipDatabaseOptions db_options = {});

  ClipService(Private, std::shared_ptr<const State> state) : state_(std::move(state)) {}

  const db::ClipDatabase& db() const;
  // The assets directory.
  const std::filesystem::path& data_dir() const;
  // This process's scratch directory, data_dir/temp/p<pid>.
  const std::filesystem::path& temp_dir() const;
  // data_dir/icons.
  const std::filesystem::path& icons_dir() const;
  // data_dir/clips, where the clip bundles lie.
  std::filesystem::path clips_dir() const;
  // data_dir/clips/<id>.clipbundle; the id is not checked.
  std::filesystem::path bundle_dir(std::string_view id) const;
  // icons_dir/<identifier>.png; the identifier is not checked.
  std::filesystem::path icon_path(std::string_view identifier) const;

  // --- Writes ----------------------------------------------------------------------------------

  // Stores the bundle's rows, in this order, stopping at the first failure (what earlier steps
  // did on disk stays):
  // 1. when the summary names an application, replaces its icon file with the application's
  //    icon bytes (an application without bytes leaves no icon file);
  // 2. the preview type: the kind of the first preview of the clip loaded from the bundle
  //    (absent when the clip does not load or gives no preview);
  // 3. the byte size: the sum of the sizes the summary declares for its entries;
  // 4. one transaction with the source rows, the clip row (stamped with options.time or now; a
  //    stored row with the same or a newer time stays as it is) and the timeline row, which
  //    keeps a stored pin time, byte size, Managed intent, and the stored source keys and
  //    preview type where the new row has none.
  // Errors: Bundle (the icon directory, the old icon or the new one; an identifier that is not a
  // plain file name), InvalidArgument ("clip <id>: declared length sum overflowed u64"; no row
  // is written), Database (the transaction, rolled back).
  Task<UpsertClipResult> upsert_bundle(file::bundle::ClipBundle bundle,
                                       UpsertOptions options = {}) const;

  // --- Deletions -------------------------------------------------------------------------------

  // Deletes one clip so that the deletion is remembered: one retried transaction writes its
  // tombstone (unconfirmed, stamped now, of the kind its timeline row names, "clip" without
  // one; an earlier tombstone of the id starts afresh) and deletes its clip row and timeline row;
  // then its bundle directory is removed. A directory that cannot be removed is logged
  // ("assets.cleanup_failed") and left for the orphan cleanup; an id that is not a plain file
  // name has no directory to remove. Errors: Database (nothing changed, no file touched).
  Task<void> delete_id(std::string id) const;

  // Deletes the clips of `ids` in batches of kDeleteBatchSize, in list order; each batch is one
  // retried transaction (one tombstone per distinct id, as delete_id; a doc or template id loses
  // only its timeline row), then the removal of each id's bundle directory, then one progress
  // report to `observer` (ids processed so far, ids in the list, 0). `cancel`, when given, is
  // read before each batch: once set, the deletion logs "delete.cancelled" and stops there. A
  // repeated id counts at each of its places. Returns the number of ids processed: the list's
  // length unless cancelled; an empty list touches nothing. Errors: Database (the batches before
  // the failing one stay deleted and reported).
  Task<std::uint64_t> delete_by_ids_with_progress_tombstoned(
      std::vector<std::string> ids,
      std::shared_ptr<data_manager::DataMaintenanceObserver> observer = nullptr,
      CancelFlag cancel = nullptr) const;

  // --- Summary reads ---------------------------------------------------------------------------

  // The clip's summary record with its pin time; nullopt when no clip row (with a timeline row)
  // has that id. Errors: Database, Bundle (the row is there but its bundle does not open).
  Task<std::optional<ClipSummaryRecord>> query_summary_by_id(std::string id) const;

  // The summary record of one clip row: its bundle's summary with the two times and no pin
  // time. Errors: Bundle (the bundle does not open or its summary does not read; an id that is
  // not a plain file name).
  Result<ClipSummaryRecord> record_to_summary_sync(const db::ClipRecord& record,
                                                   std::int64_t created_at,
                                                   std::int64_t updated_at) const;
  Result<ClipSummaryRecord> record_to_summary_sync(const db::ClipWithTimestamps& row) const;

  // The summary records of the rows, in row order, with their pin times. A row whose bundle
  // does not open is left out with a warning ("summary.convert_failed"). Errors: Database
  // (the pin times), and then no summaries at all.
  Task<std::vector<ClipSummaryRecord>> records_with_timestamps_to_summaries(
      std::vector<db::ClipWithTimestamps> rows) const;

  // A page of the timeline's clips, newest first unless `ascending`, as summary records (rows
  // whose bundle does not open are left out). Errors: Database.
  Task<std::vector<ClipSummaryRecord>> query_summaries(
      std::optional<std::int64_t> offset, std::int64_t limit,
      db::HistoryPinFilter pin = db::HistoryPinFilter::Any, bool ascending = false) const;
  // The same page with the number of clips matching `pin` (rows left out still count).
  Task<SummaryPage> query_summary_page(std::optional<std::int64_t> offset, std::int64_t limit,
                                       db::HistoryPinFilter pin = db::HistoryPinFilter::Any,
                                       bool ascending = false) const;

  // The number of clips (rows of clips with a timeline row, pinned or not). Errors: Database.
  Task<std::int64_t> count_summaries() const;

  // --- Ids ---------------------------------------------------------------------------------------

  // Ids of every clip by update time, oldest first only when `ascending` is true. Errors:
  // Database.
  Task<std::vector<std::string>> query_all_ids(std::optional<bool> ascending = std::nullopt) const;
  // Ids of the clips matching `pin` updated strictly before `before` (ms), by update time.
  // Errors: Database.
  Task<std::vector<std::string>> query_by_time(std::int64_t before, db::HistoryPinFilter pin,
                                               bool ascending) const;
  // At most `count` ids of the clips matching `pin`, by update time; none for a count of 0 or
  // less (no SQL runs). Errors: Database.
  Task<std::vector<std::string>> query_by_count(std::int64_t count, db::HistoryPinFilter pin,
                                                bool ascending) const;
  // updated_at of the clips among `ids` (repeats ignored; an empty list reads nothing).
  // Errors: Database.
  Task<std::unordered_map<std::string, std::int64_t>> query_updated_at_by_ids(
      std::vector<std::string> ids) const;

  // --- Whole clips and bundles -----------------------------------------------------------------

  // The whole clip (source and content) from the summary's bundle directory, its data referring
  // to the bundle's files. Errors: Bundle.
  Task<clip::Clip> load_clip_by_summary(ClipSummaryRecord record) const;
  Result<clip::Clip> load_clip_by_summary_sync(const clip_summary::ClipSummary& summary) const;

  // The summary's bundle when it is there and sound; otherwise (with a warning,
  // "bundle.load_failed") the clip is loaded by the summary and saved again as its bundle, and
  // that bundle is returned. Errors: Bundle (the clip does not load or does not save).
  Task<file::bundle::ClipBundle> load_bundle_by_summary(ClipSummaryRecord record) const;
  Result<file::bundle::ClipBundle> load_bundle_by_summary_sync(
      const clip_summary::ClipSummary& summary) const;

  // --- Sources -----------------------------------------------------------------------------------

  // The applications of the rows, in row order; a row that does not convert is left out with a
  // warning ("source_app.skipped").
  static std::vector<clip::ClipApp> records_to_apps(const std::vector<db::ClipAppRecord>& records);
  // The devices of the rows, in row order, without addresses.
  static std::vector<clip::ClipDevice> records_to_devices(
      const std::vector<db::ClipDeviceRecord>& records);
  // The applications in the same order, each referring to its icon file when a regular file
  // (links followed) stands at its icon path. Never fails.
  boost::asio::awaitable<std::vector<clip::ClipApp>> attach_icons(
      std::vector<clip::ClipApp> apps) const;

  // --- Packs -------------------------------------------------------------------------------------

  // Whether a downloaded file is a password-protected clip pack: its file name's extension
  // (after the last dot that does not begin the name) is exactly "clippack", its recorded size
  // is not 0, it is not a cloud object that cannot be a pack, and the 7z archive at the path
  // needs a password (probed in the scratch directory). An unreadable archive counts as false.
  // Blocks on the file.
  bool is_clippack_encrypted(const std::filesystem::path& local_path, std::uint64_t size,
                             bool not_a_pack_object) const;

 private:
  std::shared_ptr<const State> state_;
};

}  // namespace vantorel::kit::clip_service
