#include "components/kit/clip_service.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/bundle/checks.h"
#include "components/kit/file/bundle/error.h"
#include "components/kit/file/pack/sevenz_pack.h"

namespace vantorel::kit::clip_service {

namespace fs = std::filesystem;
namespace bundle = file::bundle;
using foundation::errors::ErrorKind;
using foundation::logging::error_text;

namespace {

constexpr std::string_view kTarget = "vantorel_kit::clip_service";
constexpr std::string_view kIconExt = ".png";

Error database_error(const db::Error& e) { return db::to_kit_error(e); }
Error bundle_error(const bundle::Error& e) { return bundle::to_kit_error(e); }
Error io_error(const std::error_code& ec) {
  return Error::wrap<ErrorKind::Io>(clip::IoError::from_errno(ec.value()));
}
bundle::Error bundle_io_error(const std::error_code& ec) {
  return bundle::Error(clip::IoError::from_errno(ec.value()));
}

// `name` as a file name inside `dir`, or InvalidPath when it would leave the directory.
std::expected<fs::path, bundle::Error> entry_of(const fs::path& dir, const std::string& name) {
  const fs::path path = dir / name;
  if (!is_plain_file_name(name)) {
    return std::unexpected(bundle::Error::invalid_path(bundle::InvalidKind::NoFileName, path));
  }
  return path;
}

// Empties the scratch directory: whatever stands there goes (a directory with its contents, a
// link or file by itself), then the directory is made anew. Nothing here is worth failing for:
// the scratch space is only needed by the operations that use it, and they report their own
// failures.
void reset_scratch_dir(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (!ec && fs::exists(status)) {
    if (fs::is_directory(status)) {
      fs::remove_all(dir, ec);
    } else {
      fs::remove(dir, ec);
    }
  }
  fs::create_directories(dir, ec);
}

// Replaces the icon file of `app` by its icon bytes, or removes it when it has none. The bytes
// are read first: the application's icon may be the very file that is replaced.
std::expected<void, bundle::Error> store_icon(const fs::path& icons_dir, const clip::ClipApp& app) {
  auto path = entry_of(icons_dir, app.identifier() + std::string(kIconExt));
  if (!path) return std::unexpected(path.error());
  const fs::path parent = path->parent_path();
  if (parent.empty()) {
    return std::unexpected(bundle::Error::invalid_path(bundle::InvalidKind::NoParent, *path));
  }
  std::error_code ec;
  if (!fs::exists(fs::status(parent, ec))) {
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected(bundle_io_error(ec));
  }
  const std::optional<base::Bytes> bytes = bundle::asset_data(app);
  const fs::file_status status = fs::symlink_status(*path, ec);
  if (!ec && fs::exists(status)) {
    fs::remove(*path, ec);
    if (ec) return std::unexpected(bundle_io_error(ec));
  }
  if (!bytes) return {};
  return bundle::write_atomic(*path, base::ByteView(*bytes));
}

// The preview type of the bundle's clip; absent when the clip does not load or gives no preview.
std::optional<std::string> preview_type_of(const bundle::ClipBundle& clip_bundle) {
  auto clip = bundle::load_from_path(clip_bundle.path(), clip_bundle.summary());
  if (!clip) return std::nullopt;
  const auto previews = preview::ClipPreviewItem::from_content(std::move(clip->content));
  if (previews.empty()) return std::nullopt;
  return std::string(preview_type_name(previews.front()));
}

// Everything of an upsert that happens before its transaction: the icon, and the rows' values.
Result<db::BundleUpsert> prepare_upsert(const fs::path& icons_dir,
                                        const bundle::ClipBundle& clip_bundle,
                                        const UpsertOptions& options) {
  const clip_summary::ClipSummary& summary = clip_bundle.summary();
  const clip::ClipSource& source = summary.source;
  if (source.app) {
    if (auto stored = store_icon(icons_dir, *source.app); !stored) {
      return std::unexpected(bundle_error(stored.error()));
    }
  }
  std::optional<std::string> preview_type = preview_type_of(clip_bundle);
  const auto size = summary.logical_content_size();
  if (!size) {
    return std::unexpected(
        Error::invalid_argument(fmt::format("clip {}: {}", summary.id, size.error().to_string())));
  }
  // The column is signed; a sum beyond its range is stored as its largest value.
  constexpr auto kMaxStored = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto byte_size = static_cast<std::int64_t>(std::min(*size, kMaxStored));

  db::BundleUpsert in;
  in.clip = db::ClipRecord::from_summary(summary);
  in.write_time = options.time;
  in.timeline_id = summary.id;
  in.preview_type = std::move(preview_type);
  if (source.app) {
    in.app = *source.app;
    in.app->set_icon(std::nullopt);  // rows keep no icon
    in.source_app_id = source.app->identifier();
  }
  if (source.site) {
    in.site = source.site;
    in.source_site_id = db::site_id(source.site->url);
  }
  if (source.device) {
    in.device = source.device;
    // A device without id gets no row, so the timeline row names none.
    if (!source.device->id.empty()) in.source_device_id = source.device->id;
  }
  if (source.sender) {
    in.sender = source.sender;
    in.source_sender_id = source.sender->identifier();
  }
  in.byte_size = byte_size;
  in.sync_intent = sync_intent_of(options.intent_class);
  return in;
}

}  // namespace

// --- Free functions ------------------------------------------------------------------------------

db::SyncIntent sync_intent_of(std::optional<std::uint8_t> intent_class) {
  return intent_class.value_or(1) >= 2 ? db::SyncIntent::LocalOnly : db::SyncIntent::Managed;
}

namespace {

// One overload per preview kind, so a kind added to the preview does not compile without a name.
struct PreviewTypeName {
  using P = preview::ClipPreviewItem;
  std::string_view operator()(const P::RichText&) const { return "rich_text"; }
  std::string_view operator()(const P::PlainText&) const { return "plain_text"; }
  std::string_view operator()(const P::Image&) const { return "image"; }
  std::string_view operator()(const P::Video&) const { return "video"; }
  std::string_view operator()(const P::Files&) const { return "files"; }
  std::string_view operator()(const P::Color&) const { return "color"; }
  std::string_view operator()(const P::Url&) const { return "url"; }
  std::string_view operator()(const P::Code&) const { return "code"; }
};

}  // namespace

std::string_view preview_type_name(const preview::ClipPreviewItem& item) {
  return std::visit(PreviewTypeName{}, item.value);
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// --- State and the operations
// ----------------------------------------------------------------------

struct ClipService::State {
  base::Runtime* runtime;
  db::ClipDatabase db;
  fs::path data_dir;
  fs::path temp_dir;
  fs::path icons_dir;

  fs::path clips_dir() const { return data_dir / "clips"; }
  fs::path bundle_dir(std::string_view id) const {
    return clips_dir() / fmt::format("{}.{}", id, bundle::kBundleExt);
  }
};

struct ClipService::Impl {
  using StatePtr = std::shared_ptr<const State>;

  static Result<ClipSummaryRecord> to_summary(const State& state, const db::ClipRecord& record,
                                              std::int64_t created_at, std::int64_t updated_at) {
    auto dir = entry_of(state.clips_dir(), fmt::format("{}.{}", record.id, bundle::kBundleExt));
    if (!dir) return std::unexpected(bundle_error(dir.error()));
    auto opened = bundle::ClipBundle::try_from(*dir);
    if (!opened) return std::unexpected(bundle_error(opened.error()));
    return ClipSummaryRecord{std::move(opened->summary()), created_at, updated_at, std::nullopt};
  }

  static Result<clip::Clip> load_clip(const State& state,
                                      const clip_summary::ClipSummary& summary) {
    auto dir = entry_of(state.clips_dir(), fmt::format("{}.{}", summary.id, bundle::kBundleExt));
    if (!dir) return std::unexpected(bundle_error(dir.error()));
    auto clip = bundle::load_from_path(*dir, summary);
    if (!clip) return std::unexpected(bundle_error(clip.error()));
    return std::move(*clip);
  }

  static Result<bundle::ClipBundle> load_bundle(const State& state,
                                                const clip_summary::ClipSummary& summary) {
    auto dir = entry_of(state.clips_dir(), fmt::format("{}.{}", summary.id, bundle::kBundleExt));
    if (!dir) return std::unexpected(bundle_error(dir.error()));
    auto existing = bundle::try_load_exist_bundle(summary, state.clips_dir());
    if (existing) return std::move(*existing);
    base::log::warn(kTarget,
                    {{"event", "bundle.load_failed"},
                     {"clip", bundle::short_id(summary.id)},
                     {"error", error_text(existing.error())}},
                    "bundle rebuilt from the database");
    auto clip = load_clip(state, summary);
    if (!clip) return std::unexpected(clip.error());
    auto saved = bundle::save_as_bundle(*clip, state.clips_dir(), bundle::FileAction::None);
    if (!saved) return std::unexpected(bundle_error(saved.error()));
    return std::move(*saved);
  }

  // The summary records of the rows that convert, in row order, without pin times.
  static std::vector<ClipSummaryRecord> convert_rows(
      const State& state, const std::vector<db::ClipWithTimestamps>& rows) {
    std::vector<ClipSummaryRecord> out;
    out.reserve(rows.size());
    for (const db::ClipWithTimestamps& row : rows) {
      auto record = to_summary(state, row.record, row.created_at, row.updated_at);
      if (!record) {
        base::log::warn(
            kTarget, {{"event", "summary.convert_failed"}, {"error", error_text(record.error())}},
            "");
        continue;
      }
      out.push_back(std::move(*record));
    }
    return out;
  }

  static Task<std::vector<ClipSummaryRecord>> to_summaries(
      StatePtr state, std::vector<db::ClipWithTimestamps> rows) {
    auto convert = [&state, &rows] { return convert_rows(*state, rows); };
    std::vector<ClipSummaryRecord> records = co_await base::run_blocking(*state->runtime, convert);
    std::vector<std::string> ids;
    ids.reserve(records.size());
    for (const ClipSummaryRecord& r : records) ids.push_back(r.summary.id);
    auto pins = co_await state->db.clips().query_pinned_at_for_ids(std::move(ids));
    if (!pins) co_return std::unexpected(database_error(pins.error()));
    for (ClipSummaryRecord& r : records) {
      if (auto it = pins->find(r.summary.id); it != pins->end()) r.pinned_at = it->second;
    }
    co_return records;
  }

  static Task<UpsertClipResult> upsert(StatePtr state, bundle::ClipBundle clip_bundle,
                                       UpsertOptions options) {
    auto prepare = [&state, &clip_bundle, &options] {
      return prepare_upsert(state->icons_dir, clip_bundle, options);
    };
    Result<db::BundleUpsert> input = co_await base::run_blocking(*state->runtime, prepare);
    if (!input) co_return std::unexpected(std::move(input.error()));
    auto write = state->db.clips().upsert_bundle_tx(std::move(*input));
    auto outcome = co_await std::move(write);
    if (!outcome) co_return std::unexpected(database_error(outcome.error()));
    co_return UpsertClipResult{std::move(clip_bundle.summary()), clip_bundle.path(),
                               outcome->updated_at, outcome->result};
  }

  // Removes the bundle directory of a deleted clip. Only the id's own directory may go: an id
  // that is not a plain file name could name a place outside the clips directory.
  static void remove_bundle_dir(const State& state, const std::string& id) {
    if (!is_plain_file_name(id)) return;
    const bundle::AssetManager assets{state.bundle_dir(id)};
    auto removed = assets.delete_all_assets();
    if (removed || !base::log::enabled(base::log::Level::Warn, kTarget)) return;
    base::log::warn(kTarget,
                    {{"event", "assets.cleanup_failed"},
                     {"clip", bundle::short_id(id)},
                     {"error", error_text(removed.error())}},
                    "row deleted, files kept for the next cleanup");
  }

  static Task<void> delete_one(StatePtr state, std::string id) {
    auto deleted = co_await state->db.tombstones().delete_tombstoned(id);
    if (!deleted) co_return std::unexpected(database_error(deleted.error()));
    // The rows are gone first: a crash before the directory goes leaves an orphan for the
    // cleanup, never a row without its bundle.
    auto remove = [&state, &id] { remove_bundle_dir(*state, id); };
    co_await base::run_blocking(*state->runtime, remove);
    co_return Result<void>{};
  }

  static Task<std::uint64_t> delete_batches(
      StatePtr state, std::vector<std::string> ids,
      std::shared_ptr<data_manager::DataMaintenanceObserver> observer, CancelFlag cancel) {
    const std::uint64_t total = ids.size();
    std::uint64_t processed = 0;
    for (std::size_t start = 0; start < ids.size(); start += kDeleteBatchSize) {
      if (cancel && cancel->load(std::memory_order_relaxed)) {
        if (base::log::enabled(base::log::Level::Info, kTarget)) {
          base::log::info(kTarget,
                          {{"event", "delete.cancelled"}, {"deleted", processed}, {"total", total}},
                          "");
        }
        break;
      }
      const std::size_t end = std::min(ids.size(), start + kDeleteBatchSize);
      const std::vector<std::string> batch(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                           ids.begin() + static_cast<std::ptrdiff_t>(end));
      auto deleted = co_await state->db.tombstones().delete_by_ids_tombstoned(batch);
      if (!deleted) co_return std::unexpected(database_error(deleted.error()));
      auto remove = [&state, &batch] {
        for (const std::string& id : batch) remove_bundle_dir(*state, id);
      };
      co_await base::run_blocking(*state->runtime, remove);
      processed += batch.size();
      if (observer) observer->on_progress(processed, total, 0);
    }
    co_return processed;
  }

  static Task<std::optional<ClipSummaryRecord>> summary_by_id(StatePtr state, std::string id) {
    auto row = co_await state->db.clips().query_by_id_with_timestamps(id);
    if (!row) co_return std::unexpected(database_error(row.error()));
    if (!*row) co_return std::optional<ClipSummaryRecord>();
    auto pinned = co_await state->db.clips().query_pinned_at(id);
    if (!pinned) co_return std::unexpected(database_error(pinned.error()));
    const db::ClipWithTimestamps& found = **row;
    auto convert = [&state, &found] {
      return to_summary(*state, found.record, found.created_at, found.updated_at);
    };
    Result<ClipSummaryRecord> record = co_await base::run_blocking(*state->runtime, convert);
    if (!record) co_return std::unexpected(std::move(record.error()));
    record->pinned_at = *pinned;
    co_return std::optional<ClipSummaryRecord>(std::move(*record));
  }

  static Task<SummaryPage> page(StatePtr state, std::optional<std::int64_t> offset,
                                std::int64_t limit, db::HistoryPinFilter pin, bool ascending,
                                bool with_count) {
    auto rows = co_await state->db.clips().query_with_options_with_timestamps(offset, limit, pin,
                                                                              ascending);
    if (!rows) co_return std::unexpected(database_error(rows.error()));
    SummaryPage out;
    if (with_count) {
      auto total = co_await state->db.clips().count(pin);
      if (!total) co_return std::unexpected(database_error(total.error()));
      out.total = *total;
    }
    auto summaries = co_await to_summaries(state, std::move(*rows));
    if (!summaries) co_return std::unexpected(std::move(summaries.error()));
    out.summaries = std::move(*summaries);
    co_return out;
  }

  static Task<std::vector<ClipSummaryRecord>> page_only(StatePtr state,
                                                        std::optional<std::int64_t> offset,
                                                        std::int64_t limit,
                                                        db::HistoryPinFilter pin, bool ascending) {
    auto found = co_await page(std::move(state), offset, limit, pin, ascending, false);
    if (!found) co_return std::unexpected(std::move(found.error()));
    co_return std::move(found->summaries);
  }

  // A clip database read whose failure becomes the kit's Database error.
  template <class T>
  static Task<T> from_db(boost::asio::awaitable<db::Result<T>> read) {
    auto r = co_await std::move(read);
    if (!r) co_return std::unexpected(database_error(r.error()));
    co_return std::move(*r);
  }

  static Task<std::vector<std::string>> no_ids() { co_return std::vector<std::string>{}; }

  static Task<clip::Clip> clip_by_summary(StatePtr state, ClipSummaryRecord record) {
    auto load = [&state, &record] { return load_clip(*state, record.summary); };
    co_return co_await base::run_blocking(*state->runtime, load);
  }

  static Task<bundle::ClipBundle> bundle_by_summary(StatePtr state, ClipSummaryRecord record) {
    auto load = [&state, &record] { return load_bundle(*state, record.summary); };
    co_return co_await base::run_blocking(*state->runtime, load);
  }

  static std::vector<clip::ClipApp> with_icons(const State& state,
                                               std::vector<clip::ClipApp> apps) {
    for (clip::ClipApp& app : apps) {
      std::optional<clip::ClipDataStorage> icon;
      const std::string name = app.identifier() + std::string(kIconExt);
      if (is_plain_file_name(name)) {
        const fs::path path = state.icons_dir / name;
        std::error_code ec;
        if (fs::is_regular_file(fs::status(path, ec)) && !ec) {
          if (auto asset = clip::ClipFileAsset::create(path.string(), std::nullopt)) {
            icon = clip::ClipDataStorage::from_asset(std::move(*asset));
          }
        }
      }
      app.set_icon(std::move(icon));
    }
    return apps;
  }

  static boost::asio::awaitable<std::vector<clip::ClipApp>> icons(StatePtr state,
                                                                  std::vector<clip::ClipApp> apps) {
    auto attach = [&state, &apps] { return with_icons(*state, std::move(apps)); };
    co_return co_await base::run_blocking(*state->runtime, attach);
  }
};

// --- ClipService
// -----------------------------------------------------------------------------------

Result<std::shared_ptr<ClipService>> ClipService::create(base::Runtime& runtime,
                                                         const fs::path& db_path,
                                                         const fs::path& data_dir,
                                                         db::ClipDatabaseOptions db_options) {
  auto database = db::ClipDatabase::open(runtime, db_path, std::move(db_options));
  if (!database) return std::unexpected(database_error(database.error()));
  std::error_code ec;
  const fs::file_status status = fs::status(data_dir, ec);
  if (!fs::exists(status)) {
    fs::create_directories(data_dir, ec);
    if (ec) return std::unexpected(io_error(ec));
  } else if (!fs::is_directory(status)) {
    return std::unexpected(io_error(std::make_error_code(std::errc::not_a_directory)));
  }
  auto state = std::make_shared<State>(State{
      .runtime = &runtime,
      .db = std::move(*database),
      .data_dir = data_dir,
      .temp_dir = clip_summary::process_temp_dir(data_dir),
      .icons_dir = data_dir / "icons",
  });
  // Left-overs of an earlier process with the same id are never reused.
  reset_scratch_dir(state->temp_dir);
  base::log::info(kTarget, {{"event", "service.started"}}, "");
  return std::make_shared<ClipService>(Private{}, std::move(state));
}

const db::ClipDatabase& ClipService::db() const { return state_->db; }
const fs::path& ClipService::data_dir() const { return state_->data_dir; }
const fs::path& ClipService::temp_dir() const { return state_->temp_dir; }
const fs::path& ClipService::icons_dir() const { return state_->icons_dir; }
fs::path ClipService::clips_dir() const { return state_->clips_dir(); }
fs::path ClipService::bundle_dir(std::string_view id) const { return state_->bundle_dir(id); }
fs::path ClipService::icon_path(std::string_view identifier) const {
  return state_->icons_dir / fmt::format("{}{}", identifier, kIconExt);
}

Task<UpsertClipResult> ClipService::upsert_bundle(bundle::ClipBundle clip_bundle,
                                                  UpsertOptions options) const {
  return Impl::upsert(state_, std::move(clip_bundle), options);
}

Task<void> ClipService::delete_id(std::string id) const {
  return Impl::delete_one(state_, std::move(id));
}

Task<std::uint64_t> ClipService::delete_by_ids_with_progress_tombstoned(
    std::vector<std::string> ids, std::shared_ptr<data_manager::DataMaintenanceObserver> observer,
    CancelFlag cancel) const {
  return Impl::delete_batches(state_, std::move(ids), std::move(observer), std::move(cancel));
}

Task<std::optional<ClipSummaryRecord>> ClipService::query_summary_by_id(std::string id) const {
  return Impl::summary_by_id(state_, std::move(id));
}

Result<ClipSummaryRecord> ClipService::record_to_summary_sync(const db::ClipRecord& record,
                                                              std::int64_t created_at,
                                                              std::int64_t updated_at) const {
  return Impl::to_summary(*state_, record, created_at, updated_at);
}

Result<ClipSummaryRecord> ClipService::record_to_summary_sync(
    const db::ClipWithTimestamps& row) const {
  return Impl::to_summary(*state_, row.record, row.created_at, row.updated_at);
}

Task<std::vector<ClipSummaryRecord>> ClipService::records_with_timestamps_to_summaries(
    std::vector<db::ClipWithTimestamps> rows) const {
  return Impl::to_summaries(state_, std::move(rows));
}

Task<std::vector<ClipSummaryRecord>> ClipService::query_summaries(
    std::optional<std::int64_t> offset, std::int64_t limit, db::HistoryPinFilter pin,
    bool ascending) const {
  return Impl::page_only(state_, offset, limit, pin, ascending);
}

Task<SummaryPage> ClipService::query_summary_page(std::optional<std::int64_t> offset,
                                                  std::int64_t limit, db::HistoryPinFilter pin,
                                                  bool ascending) const {
  return Impl::page(state_, offset, limit, pin, ascending, true);
}

Task<std::int64_t> ClipService::count_summaries() const {
  return Impl::from_db(state_->db.clips().count(db::HistoryPinFilter::Any));
}

Task<std::vector<std::string>> ClipService::query_all_ids(std::optional<bool> ascending) const {
  return Impl::from_db(state_->db.clips().query_all_ids(ascending.value_or(false)));
}

Task<std::vector<std::string>> ClipService::query_by_time(std::int64_t before,
                                                          db::HistoryPinFilter pin,
                                                          bool ascending) const {
  return Impl::from_db(state_->db.clips().batch_query_ids(
      db::BatchQueryBound::updated_before(before), ascending, pin));
}

Task<std::vector<std::string>> ClipService::query_by_count(std::int64_t count,
                                                           db::HistoryPinFilter pin,
                                                           bool ascending) const {
  // SQLite reads a negative LIMIT as no limit at all: a count gone negative would select every
  // clip instead of none.
  if (count <= 0) return Impl::no_ids();
  return Impl::from_db(
      state_->db.clips().batch_query_ids(db::BatchQueryBound::count(count), ascending, pin));
}

Task<std::unordered_map<std::string, std::int64_t>> ClipService::query_updated_at_by_ids(
    std::vector<std::string> ids) const {
  return Impl::from_db(state_->db.clips().query_updated_at_by_ids(std::move(ids)));
}

Task<clip::Clip> ClipService::load_clip_by_summary(ClipSummaryRecord record) const {
  return Impl::clip_by_summary(state_, std::move(record));
}

Result<clip::Clip> ClipService::load_clip_by_summary_sync(
    const clip_summary::ClipSummary& summary) const {
  return Impl::load_clip(*state_, summary);
}

Task<bundle::ClipBundle> ClipService::load_bundle_by_summary(ClipSummaryRecord record) const {
  return Impl::bundle_by_summary(state_, std::move(record));
}

Result<bundle::ClipBundle> ClipService::load_bundle_by_summary_sync(
    const clip_summary::ClipSummary& summary) const {
  return Impl::load_bundle(*state_, summary);
}

std::vector<clip::ClipApp> ClipService::records_to_apps(
    const std::vector<db::ClipAppRecord>& records) {
  std::vector<clip::ClipApp> apps;
  apps.reserve(records.size());
  for (const db::ClipAppRecord& record : records) {
    auto app = db::clip_app_from_record(record);
    if (!app) {
      base::log::warn(kTarget,
                      {{"event", "source_app.skipped"},
                       {"reason", "invalid_record"},
                       {"app", bundle::short_id(record.id)},
                       {"error", error_text(app.error())}},
                      "");
      continue;
    }
    apps.push_back(std::move(*app));
  }
  return apps;
}

std::vector<clip::ClipDevice> ClipService::records_to_devices(
    const std::vector<db::ClipDeviceRecord>& records) {
  std::vector<clip::ClipDevice> devices;
  devices.reserve(records.size());
  for (const db::ClipDeviceRecord& r : records) {
    devices.push_back(clip::ClipDevice{r.id, r.name, r.model, r.os, r.type, std::nullopt});
  }
  return devices;
}

boost::asio::awaitable<std::vector<clip::ClipApp>> ClipService::attach_icons(
    std::vector<clip::ClipApp> apps) const {
  return Impl::icons(state_, std::move(apps));
}

bool ClipService::is_clippack_encrypted(const fs::path& local_path, std::uint64_t size,
                                        bool not_a_pack_object) const {
  const std::string name = local_path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  if (std::string_view(name).substr(dot + 1) != "clippack") return false;
  if (size == 0 || not_a_pack_object) return false;
  const auto encrypted = file::pack::is_7z_encrypted(local_path, state_->temp_dir);
  return encrypted && *encrypted;
}

}  // namespace vantorel::kit::clip_service
