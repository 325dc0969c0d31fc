// The imports of items made on other devices: staged bundles, downloaded packs, and the cloud
// import that refuses what a tombstone blocks.

#include <fmt/format.h>

#include <system_error>
#include <unordered_set>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/base/uuid.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/foundation/mutation_gate.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/package.h"
#include "components/kit/file/doc/error.h"
#include "components/kit/file/template/error.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/remote_item_support.h"

namespace vantorel::kit::history {

namespace {

using namespace detail;  // NOLINT(google-build-using-namespace): the names the history shares

// One staged file of a batch: the file's id and size, for the logs, and its item.
struct StagedFile {
  std::string file_id;
  std::uint64_t bytes = 0;
  StagedSyncItem item;
};

void log_import_failed(std::string_view reason, std::string_view file_id, std::uint64_t bytes,
                       const Error& error) {
  if (!base::log::enabled(base::log::Level::Error, kHistoryLogTarget)) return;
  base::log::error(kHistoryLogTarget,
                   {{"event", "import.failed"},
                    {"reason", reason},
                    {"clip", file::bundle::short_id(file_id)},
                    {"bytes", bytes},
                    {"code", detail::code_text(error)},
                    {"error", foundation::logging::error_text(error)}},
                   "");
}

// Unpacks one downloaded file into the scratch directory.
std::expected<StagedSyncItem, Error> stage_cloud_file(
    const sync::LocalFile& file, const fs::path& temp_dir,
    const file::bundle::ClipPackageService& packages) {
  std::error_code ec;
  if (file.is_clipddarire() || file.is_cliptplpack()) {
    const bool doc = file.is_clipddarire();
    fs::path staging = temp_dir / file.id;
    staging += doc ? ".clipdocbundle" : ".cliptplbundle";
    fs::remove_all(staging, ec);  // an earlier leftover; a failure shows in the unpack
    if (doc) {
      auto unpacked = packages.unpack_doc(file.path, staging);
      if (!unpacked) return std::unexpected(file::doc::to_kit_error(unpacked.error()));
      return StagedSyncItem{std::move(*unpacked)};
    }
    auto unpacked = packages.unpack_template(file.path, staging);
    if (!unpacked) return std::unexpected(file::template_::to_kit_error(unpacked.error()));
    return StagedSyncItem{std::move(*unpacked)};
  }
  std::string uuid = base::Uuid::v4().to_string();
  std::erase(uuid, '-');
  const fs::path staging = temp_dir / fmt::format("cloud-import-{}.clipbundle", uuid);
  auto unpacked = packages.unpack(file.path, staging);
  if (!unpacked) return std::unexpected(file::bundle::package::to_kit_error(unpacked.error()));
  if (unpacked->summary().id != file.id) {
    std::string inner = unpacked->summary().id;
    fs::remove_all(unpacked->path(), ec);
    return std::unexpected(Error::invalid_argument(fmt::format(
        "cloud clip identity mismatch: expected {}, package contains {}", file.id, inner)));
  }
  return StagedSyncItem{std::move(*unpacked)};
}

// Which ids of a batch a tombstone blocks: clip tombstones for clips, any for docs and
// templates.
struct CloudImportGuard {
  std::unordered_set<std::string> deleted_clip_ids;
  std::unordered_set<std::string> tombstoned_ids;

  bool blocks(const StagedSyncItem& item) const {
    const auto& ids = item.is_clip() ? deleted_clip_ids : tombstoned_ids;
    return ids.contains(item.id());
  }
};

void warn_guard_failed(std::string_view kind, const Error& error, std::string_view message) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "tombstone.query_failed"},
                   {"kind", kind},
                   {"code", detail::code_text(error)},
                   {"error", foundation::logging::error_text(error)}},
                  "{}", message);
}

boost::asio::awaitable<CloudImportGuard> cloud_import_guard(Manager self,
                                                            std::vector<std::string> ids) {
  CloudImportGuard guard;
  const db::TombstoneStore tombstones = self->db().tombstones();
  auto clips = co_await tombstones.query_deleted_clip_ids(ids);
  if (clips) {
    guard.deleted_clip_ids = std::move(*clips);
  } else {
    warn_guard_failed("clip", db::to_kit_error(clips.error()), "deleted-clip guard skipped");
  }
  auto any = co_await tombstones.query_tombstoned_ids(std::move(ids));
  if (any) {
    guard.tombstoned_ids = std::move(*any);
  } else {
    warn_guard_failed("doc_template", db::to_kit_error(any.error()),
                      "deleted doc and template guard skipped");
  }
  co_return guard;
}

Task<ImportedItem> import_staged(Manager self, std::optional<std::int64_t> change_time,
                                 StagedSyncItem item) {
  if (auto* bundle = std::get_if<file::bundle::ClipBundle>(&item.bundle)) {
    const auto time =
        change_time.value_or(static_cast<std::int64_t>(bundle->summary().content.change_time));
    auto upserted = co_await self->upsert_bundle(
        std::move(*bundle), UpsertOptions{.time = time, .file_mode = 0, .intent_class = {}});
    if (!upserted) co_return std::unexpected(std::move(upserted.error()));
    co_return ImportedItem(std::move(upserted->clip));
  }
  if (auto* doc = std::get_if<file::doc::ClipDocBundle>(&item.bundle)) {
    auto merged = co_await self->merge_remote_doc(*doc);
    item.cleanup_staging();
    if (!merged) co_return std::unexpected(std::move(merged.error()));
    co_return ImportedItem(std::move(merged->doc));
  }
  const auto& staged = std::get<file::template_::ClipTemplateBundle>(item.bundle);
  auto merged = co_await self->merge_remote_template(staged);
  if (!merged) {
    item.cleanup_staging();
    co_return std::unexpected(std::move(merged.error()));
  }
  if (merged->template_) {
    item.cleanup_staging();
    co_return ImportedItem(std::move(*merged->template_));
  }
  // Nothing new: the local template is current; the staged one only says which it is.
  const fs::path root = self->data_root();
  const std::string device_id = self->local_device().id;
  auto load = [&staged, &item, &root,
               &device_id]() -> std::expected<file::template_::Template, Error> {
    auto remote = staged.load_template();
    item.cleanup_staging();
    if (!remote) return std::unexpected(file::template_::to_kit_error(remote.error()));
    auto local = detail::load_local_template(root, remote->id, device_id);
    if (!local) return std::unexpected(file::template_::to_kit_error(local.error()));
    return std::move(*local);
  };
  auto local = co_await base::run_blocking(self->runtime(), std::move(load));
  if (!local) co_return std::unexpected(std::move(local.error()));
  co_return ImportedItem(std::move(*local));
}

std::expected<file::bundle::ClipBundle, Error> move_to_canonical_place(
    const file::bundle::ClipBundle& bundle, const fs::path& root) {
  const std::string& id = bundle.summary().id;
  // A bundle's id comes from another device; one that is not a plain name could lead outside.
  if (!is_plain_item_id(id)) {
    return std::unexpected(Error::invalid_argument("cloud clip id is not a bundle name: " + id));
  }
  const fs::path canonical = clip_bundle_path(root, id);
  if (bundle.path() == canonical) return bundle;
  if (!canonical.has_parent_path()) {
    return std::unexpected(Error::unknown("canonical clip bundle path has no parent"));
  }
  std::error_code ec;
  fs::create_directories(canonical.parent_path(), ec);
  if (ec) return std::unexpected(io_error(ec));
  if (fs::exists(fs::symlink_status(canonical, ec))) {
    fs::remove_all(canonical, ec);
    if (ec) return std::unexpected(io_error(ec));
  }
  fs::rename(bundle.path(), canonical, ec);
  if (ec) return std::unexpected(io_error(ec));
  auto opened = file::bundle::ClipBundle::try_from(canonical);
  if (!opened) return std::unexpected(file::bundle::to_kit_error(opened.error()));
  return std::move(*opened);
}

Task<file::bundle::ClipBundle> canonicalize(Manager self, file::bundle::ClipBundle bundle) {
  const fs::path root = self->data_root();
  auto move = [&bundle, &root] { return move_to_canonical_place(bundle, root); };
  co_return co_await base::run_blocking(self->runtime(), std::move(move));
}

boost::asio::awaitable<std::expected<ImportOneOutcome, VerifiedPackageImportError>>
finish_cloud_import(Manager self, std::optional<std::int64_t> change_time, StagedSyncItem item,
                    bool tombstoned) {
  using Failed = VerifiedPackageImportError;
  if (tombstoned) {
    if (base::log::enabled(base::log::Level::Debug, kHistoryLogTarget)) {
      base::log::debug(kHistoryLogTarget,
                       {{"event", "import.skipped"},
                        {"reason", "local_tombstone"},
                        {"clip", file::bundle::short_id(item.id())}},
                       "");
    }
    item.cleanup_staging();
    co_return ImportOneOutcome{std::nullopt, item.id()};
  }
  if (auto* bundle = std::get_if<file::bundle::ClipBundle>(&item.bundle)) {
    auto moved = co_await canonicalize(self, std::move(*bundle));
    if (!moved) co_return std::unexpected(Failed::import(std::move(moved.error())));
    item.bundle = std::move(*moved);
  }
  auto imported = co_await import_staged(self, change_time, std::move(item));
  if (!imported) co_return std::unexpected(Failed::import(std::move(imported.error())));
  co_return ImportOneOutcome{std::move(*imported), {}};
}

Task<std::vector<ImportedItem>> import_cloud_files(Manager self,
                                                   std::vector<sync::LocalFile> files) {
  auto gate = co_await foundation::retention_protection_gate().lock();

  std::vector<StagedFile> staged;
  const fs::path temp_dir = self->service()->temp_dir();
  const file::bundle::ClipPackageService& packages = *self->package_service();
  for (const auto& file : files) {
    auto stage = [&file, &temp_dir, &packages] {
      return stage_cloud_file(file, temp_dir, packages);
    };
    auto item = co_await base::run_blocking(self->runtime(), std::move(stage));
    if (!item) {
      log_import_failed("stage_failed", file.id, file.size, item.error());
      continue;
    }
    staged.push_back(StagedFile{file.id, file.size, std::move(*item)});
  }

  std::vector<std::string> ids;
  ids.reserve(staged.size());
  for (const auto& s : staged) ids.push_back(s.item.id());
  const CloudImportGuard guard = co_await cloud_import_guard(self, std::move(ids));

  std::vector<ImportedItem> imported;
  for (auto& s : staged) {
    const bool tombstoned = guard.blocks(s.item);
    auto outcome = co_await finish_cloud_import(self, std::nullopt, std::move(s.item), tombstoned);
    if (!outcome) {
      static const Error kNoDetail = Error::unknown("import failed");
      const Error* error = outcome.error().error();
      log_import_failed("import_failed", s.file_id, s.bytes, error ? *error : kNoDetail);
      continue;
    }
    if (outcome->skipped()) {
      imported.push_back(SkippedImport{std::move(outcome->skipped_id)});
    } else {
      imported.push_back(std::move(*outcome->imported));
    }
  }
  co_return std::move(imported);
}

}  // namespace

const std::string& StagedSyncItem::id() const {
  return std::visit([](const auto& b) -> const std::string& { return b.summary().id; }, bundle);
}

const std::filesystem::path& StagedSyncItem::staging_path() const {
  return std::visit([](const auto& b) -> const fs::path& { return b.path(); }, bundle);
}

void StagedSyncItem::cleanup_staging() const { detail::remove_staging_dir(staging_path()); }

std::string_view VerifiedPackageImportError::reason() const {
  switch (kind_) {
    case Kind::Import:
      return "cloud_realtime_import_failed";
    case Kind::KeyContextMissing:
      return "cloud_realtime_key_context_missing";
    case Kind::KeyContextMismatch:
      return "cloud_realtime_key_context_mismatch";
  }
  return "cloud_realtime_import_failed";
}

std::string VerifiedPackageImportError::to_string() const {
  if (error_) return error_->to_string();
  return std::string(reason());
}

Task<ImportedItem> ClipHistoryManager::import_staged(std::optional<std::int64_t> change_time,
                                                     StagedSyncItem item) const {
  return history::import_staged(shared_from_this(), change_time, std::move(item));
}

Task<std::vector<ImportedItem>> ClipHistoryManager::import_cloud_files(
    std::vector<sync::LocalFile> files) const {
  return history::import_cloud_files(shared_from_this(), std::move(files));
}

boost::asio::awaitable<std::expected<ImportOneOutcome, VerifiedPackageImportError>>
ClipHistoryManager::finish_cloud_import(std::optional<std::int64_t> change_time,
                                        StagedSyncItem item, bool tombstoned) const {
  return history::finish_cloud_import(shared_from_this(), change_time, std::move(item), tombstoned);
}

Task<file::bundle::ClipBundle> ClipHistoryManager::canonicalize_cloud_clip_bundle(
    file::bundle::ClipBundle bundle) const {
  return canonicalize(shared_from_this(), std::move(bundle));
}

}  // namespace vantorel::kit::history
