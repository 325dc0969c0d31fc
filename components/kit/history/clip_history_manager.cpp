#include "components/kit/history/clip_history_manager.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/bundle/error.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/dirty_generations.h"
#include "components/kit/history/state_lookups.h"

namespace vantorel::kit::history {

namespace {

using foundation::errors::Error;
using foundation::errors::ErrorKind;
using Manager = std::shared_ptr<const ClipHistoryManager>;

// The entry type of the marker the application puts on its own pasteboard writes.
constexpr std::string_view kContentIdMarkerType = "app.vantorel.content.id";

file::bundle::FileAction file_action(std::optional<std::uint8_t> file_mode) {
  switch (file_mode.value_or(0)) {
    case 1:
      return file::bundle::FileAction::Move;
    case 2:
      return file::bundle::FileAction::Copy;
    default:
      // 0, and any code this build does not know: the files stay where they are.
      return file::bundle::FileAction::None;
  }
}

const std::string& entry_type(const clip::ClipEntry& entry) {
  if (const auto* data = entry.data()) return data->descriptor.type;
  return entry.file()->descriptor.type;
}

// Saves the clip's bundle in `<root>/clips`, making the directory first.
std::expected<file::bundle::ClipBundle, Error> save_clip_bundle(const clip::Clip& clip,
                                                                const std::filesystem::path& root,
                                                                file::bundle::FileAction action) {
  const std::filesystem::path dir = root / kClipsDir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(Error::wrap<ErrorKind::Io>(clip::IoError::from_errno(ec.value())));
  auto saved = file::bundle::save_as_bundle(clip, dir, action);
  if (!saved) return std::unexpected(file::bundle::to_kit_error(saved.error()));
  return std::move(*saved);
}

}  // namespace

// The operations, as static coroutines that own the manager for their whole run.
struct ClipHistoryManager::Impl {
  // Steps shared by both upserts once the rows are written: the item's state, its search entry,
  // and the clear of the mark when the entry was written. `log_id` names the item in the log.
  static Task<void> index_and_clear(Manager self, clip::Clip clip, std::string id,
                                    std::string log_id, std::int64_t time,
                                    std::uint64_t generation) {
    auto alias = co_await history::current_alias_for(self->patterns_, id);
    auto folder = co_await history::current_folder_for(self->collection_, id);
    auto pinned_at = co_await history::current_pinned_at_for(self->db(), id);
    auto indexed = co_await self->searcher_.index(std::move(clip), time, pinned_at,
                                                  std::move(alias), std::move(folder));
    if (!indexed) {
      if (base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "clip.index_failed"},
                         {"clip", file::bundle::short_id(log_id)},
                         {"error", foundation::logging::error_text(indexed.error())}},
                        "left dirty for the next reindex sweep");
      }
      co_return std::expected<void, Error>{};
    }
    auto cleared = co_await history::clear_reindex_dirty_if_generation(
        self->db(), self->searcher_.owner_capable(), std::move(id), generation);
    if (!cleared) co_return std::unexpected(std::move(cleared.error()));
    co_return std::expected<void, Error>{};
  }

  static Task<UpsertClipResult> upsert_with_options(Manager self, clip::Clip clip,
                                                    UpsertOptions options) {
    if (auto writable = self->ensure_writable(); !writable) {
      co_return std::unexpected(std::move(writable.error()));
    }
    // Hashing reads every data entry, from disk for entries stored there.
    auto hash = [&clip] { return clip.content.content_id(); };
    std::string id = co_await base::run_blocking(*self->runtime_, std::move(hash));
    auto generation = co_await self->mark_reindex_dirty(id);
    if (!generation) co_return std::unexpected(std::move(generation.error()));
    if (is_empty_clip(clip)) co_return std::unexpected(Error::unknown("Clip is empty"));

    const std::filesystem::path root = self->data_root();
    const file::bundle::FileAction action = file_action(options.file_mode);
    auto save = [&clip, &root, action] { return save_clip_bundle(clip, root, action); };
    auto saved = co_await base::run_blocking(*self->runtime_, std::move(save));
    if (!saved) co_return std::unexpected(std::move(saved.error()));

    auto written = co_await self->service_->upsert_bundle(std::move(*saved), options);
    if (!written) co_return std::unexpected(std::move(written.error()));

    auto finished =
        co_await index_and_clear(self, std::move(clip), id, id, written->time, *generation);
    if (!finished) co_return std::unexpected(std::move(finished.error()));
    co_return std::move(*written);
  }

  static Task<UpsertBundleResult> upsert_bundle(Manager self, file::bundle::ClipBundle bundle,
                                                UpsertOptions options) {
    if (auto writable = self->ensure_writable(); !writable) {
      co_return std::unexpected(std::move(writable.error()));
    }
    std::string bundle_id = bundle.summary().id;
    auto generation = co_await self->mark_reindex_dirty(bundle_id);
    if (!generation) co_return std::unexpected(std::move(generation.error()));

    auto written = co_await self->service_->upsert_bundle(std::move(bundle), options);
    if (!written) co_return std::unexpected(std::move(written.error()));

    const UpsertClipResult& result = *written;
    // The clip with its content id, which hashes the data the bundle holds.
    auto load = [&result]() -> std::expected<std::pair<clip::Clip, std::string>, Error> {
      auto clip = file::bundle::load_from_path(result.bundle_path, result.summary);
      if (!clip) return std::unexpected(file::bundle::to_kit_error(clip.error()));
      std::string id = clip->content.content_id();
      return std::pair(std::move(*clip), std::move(id));
    };
    auto loaded = co_await base::run_blocking(*self->runtime_, std::move(load));
    if (!loaded) co_return std::unexpected(std::move(loaded.error()));

    auto finished = co_await index_and_clear(self, loaded->first, std::move(loaded->second),
                                             std::move(bundle_id), written->time, *generation);
    if (!finished) co_return std::unexpected(std::move(finished.error()));
    co_return UpsertBundleResult{std::move(loaded->first), std::move(*written)};
  }

  static Task<void> run_migrations(Manager self) {
    auto migrated = co_await self->db().run_migration();
    if (!migrated) co_return std::unexpected(db::to_kit_error(migrated.error()));
    co_return std::expected<void, Error>{};
  }
};

std::expected<std::shared_ptr<ClipHistoryManager>, Error> ClipHistoryManager::with_device(
    base::Runtime& runtime, const std::filesystem::path& db_path,
    const std::filesystem::path& data_root,
    std::shared_ptr<const file::bundle::PasswordProvider> password_provider,
    clip::ClipDevice local_device, RestartFlag restart_required,
    std::shared_ptr<AliasMapSource> patterns, std::shared_ptr<FolderMapSource> collection,
    bool owns_index, db::ClipDatabaseOptions db_options) {
  auto service = clip_service::ClipService::create(runtime, db_path, data_root, db_options);
  if (!service) return std::unexpected(std::move(service.error()));
  auto searcher = services::ClipSearchService::create(runtime, **service, owns_index);
  if (!searcher) return std::unexpected(std::move(searcher.error()));
  auto package_service = std::make_shared<const file::bundle::ClipPackageService>(
      std::string(file::bundle::ClipPackageService::kDefaultSalt), std::move(password_provider),
      file::bundle::VnPackWritePolicy::ForceSevenZ);
  if (!restart_required) restart_required = std::make_shared<std::atomic<bool>>(false);
  return std::make_shared<ClipHistoryManager>(Private{}, runtime, std::move(*service),
                                              std::move(*searcher), std::move(package_service),
                                              std::move(local_device), std::move(patterns),
                                              std::move(collection), std::move(restart_required));
}

ClipHistoryManager::ClipHistoryManager(
    Private, base::Runtime& runtime, std::shared_ptr<clip_service::ClipService> service,
    services::ClipSearchService searcher,
    std::shared_ptr<const file::bundle::ClipPackageService> package_service,
    clip::ClipDevice local_device, std::shared_ptr<AliasMapSource> patterns,
    std::shared_ptr<FolderMapSource> collection, RestartFlag restart_required)
    : runtime_(&runtime),
      service_(std::move(service)),
      searcher_(std::move(searcher)),
      package_service_(std::move(package_service)),
      local_device_(std::move(local_device)),
      patterns_(std::move(patterns)),
      collection_(std::move(collection)),
      restart_required_(std::move(restart_required)) {}

std::string ClipHistoryManager::debug_string() const {
  return fmt::format(
      "ClipHistoryManager {{ service: ClipService {{ db: {}, data_dir: {:?} }}, searcher: {}, "
      "package_service: ClipPackageService, local_device: {}, patterns: {}, collection: {}, "
      "restart_required: {} }}",
      db().debug_string(), data_root().string(), searcher_.debug_string(), local_device_.debug(),
      patterns_ ? "Some(QuickInputPatternManager)" : "None",
      collection_ ? "Some(CollectionService)" : "None", restart_required());
}

std::expected<void, Error> ClipHistoryManager::ensure_writable() const {
  if (restart_required()) return std::unexpected(Error::restart_required());
  return {};
}

std::filesystem::path ClipHistoryManager::doc_bundle_path(std::string_view id) const {
  return history::doc_bundle_path(data_root(), id);
}

std::filesystem::path ClipHistoryManager::template_bundle_path(std::string_view id) const {
  return history::template_bundle_path(data_root(), id);
}

bool ClipHistoryManager::doc_bundle_exists(std::string_view id) const {
  return history::doc_bundle_exists(data_root(), id);
}

bool ClipHistoryManager::template_bundle_exists(std::string_view id) const {
  return history::template_bundle_exists(data_root(), id);
}

Task<void> ClipHistoryManager::run_migrations() const {
  return Impl::run_migrations(shared_from_this());
}

Task<std::uint64_t> ClipHistoryManager::mark_reindex_dirty(std::string id) const {
  return history::mark_reindex_dirty(db(), std::move(id));
}

Task<bool> ClipHistoryManager::clear_reindex_dirty_if_generation(std::string id,
                                                                 std::uint64_t generation) const {
  return history::clear_reindex_dirty_if_generation(db(), searcher_.owner_capable(), std::move(id),
                                                    generation);
}

boost::asio::awaitable<std::int64_t> ClipHistoryManager::hi_time_for(std::string id,
                                                                     std::int64_t fallback) const {
  return history::hi_time_for(db(), std::move(id), fallback);
}

boost::asio::awaitable<std::optional<std::string>> ClipHistoryManager::current_alias_for(
    std::string id) const {
  return history::current_alias_for(patterns_, std::move(id));
}

boost::asio::awaitable<std::optional<std::string>> ClipHistoryManager::current_folder_for(
    std::string id) const {
  return history::current_folder_for(collection_, std::move(id));
}

boost::asio::awaitable<std::optional<std::int64_t>> ClipHistoryManager::current_pinned_at_for(
    std::string id) const {
  return history::current_pinned_at_for(db(), std::move(id));
}

Task<UpsertClipResult> ClipHistoryManager::upsert_with_options(
    clip::Clip clip, std::optional<UpsertOptions> options) const {
  return Impl::upsert_with_options(shared_from_this(), std::move(clip),
                                   options.value_or(UpsertOptions{}));
}

Task<UpsertBundleResult> ClipHistoryManager::upsert_bundle(
    file::bundle::ClipBundle bundle, std::optional<UpsertOptions> options) const {
  return Impl::upsert_bundle(shared_from_this(), std::move(bundle),
                             options.value_or(UpsertOptions{}));
}

bool is_empty_clip(const clip::Clip& clip) {
  const auto& items = clip.content.items;
  bool any_entry = false;
  for (const auto& item : items) any_entry = any_entry || !item.entries.empty();
  if (!any_entry) return true;
  return items.size() == 1 && items[0].entries.size() == 1 &&
         entry_type(items[0].entries[0]) == kContentIdMarkerType;
}

}  // namespace vantorel::kit::history
