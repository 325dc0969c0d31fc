// The upgrade of a clip into a doc whose first snapshot is the clip itself.

#include <system_error>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/data_manager/accounting.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/error.h"
#include "components/kit/file/template/error.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/remote_item_support.h"

namespace vantorel::kit::history {

namespace {

using namespace detail;  // NOLINT(google-build-using-namespace): the names the history shares
using base::log::Level;
using file::bundle::short_id;
using file::doc::ClipDoc;
using file::doc::ClipDocBundle;

bool warn_on() { return base::log::enabled(Level::Warn, kHistoryLogTarget); }

template <class E>
void warn_error(std::string_view event, std::string_view id, const E& error) {
  if (!warn_on()) return;
  base::log::warn(
      kHistoryLogTarget,
      {{"event", event}, {"clip", short_id(id)}, {"error", foundation::logging::error_text(error)}},
      "");
}


// Marks one item dirty; none (logged) when the mark fails.
boost::asio::awaitable<std::optional<std::uint64_t>> mark_logged(Manager self, std::string id) {
  auto generation = co_await self->mark_reindex_dirty(id);
  if (generation) co_return *generation;
  warn_error("dirty.mark_failed", id, generation.error());
  co_return std::nullopt;
}

// Clears one item's mark when it still carries `generation`; a failure is logged.
boost::asio::awaitable<void> clear_logged(Manager self, std::string id,
                                          std::optional<std::uint64_t> generation) {
  if (!generation) co_return;
  auto cleared = co_await self->clear_reindex_dirty_if_generation(id, *generation);
  if (!cleared) warn_error("dirty.clear_failed", id, cleared.error());
}

// After a commit that failed and was rolled back nothing changed, so the marks of both items
// go; while the clip's bundle is not back they stay for whoever repairs it.
boost::asio::awaitable<void> forget_marks(Manager self, fs::path clip_path, std::string doc_id,
                                          std::optional<std::uint64_t> doc_generation,
                                          std::string clip_id,
                                          std::optional<std::uint64_t> clip_generation) {
  std::error_code ec;
  if (!fs::is_directory(clip_path, ec)) co_return;
  co_await clear_logged(self, std::move(doc_id), doc_generation);
  co_await clear_logged(self, std::move(clip_id), clip_generation);
}

// The preparation of an upgrade, on the blocking pool: the doc built in memory over the clip's
// bundle and the docs directory made.
struct Prepared {
  ClipDoc doc;
  fs::path clip_path;  // the clip's own bundle directory
};

std::expected<Prepared, Error> prepare(file::bundle::ClipBundle bundle, const fs::path& root,
                                       const std::string& device_id,
                                       std::optional<std::string> title,
                                       std::vector<std::string> tags,
                                       std::optional<file::doc::ClipDocMetadata> metadata) {
  const std::vector<file::bundle::ClipBundle> bundles{bundle};
  const file::doc::SnapshotSources sources = file::doc::snapshot_sources_from_bundles(bundles);
  ClipDoc doc = ClipDoc::create_auto(std::move(bundle));
  doc.set_local_device_id(device_id);
  if (title) doc.set_title(std::move(title));
  doc.set_tags(std::move(tags));
  if (metadata) doc.metadata = std::move(metadata);

  std::error_code ec;
  fs::create_directories(root / kDocsDir, ec);
  if (ec) return std::unexpected(io_error(ec));
  if (!doc.current_snapshot_id) {
    return std::unexpected(Error::unknown("upgrade_clip_to_doc: missing current_snapshot_id"));
  }
  const auto source = sources.find(*doc.current_snapshot_id);
  if (source == sources.end()) {
    return std::unexpected(Error::unknown("upgrade_clip_to_doc: missing snapshot source"));
  }
  fs::path clip_path = source->second;
  return Prepared{std::move(doc), std::move(clip_path)};
}

// The doc bundle written by moving the clip's bundle into it, with its row values. A failed
// write puts the clip's bundle back.
struct Committed {
  ClipDocBundle bundle;
  std::optional<std::string> preview_type;
  std::int64_t byte_size = 0;
};

std::expected<Committed, Error> write_bundle(const Prepared& prepared, const fs::path& root,
                                             const std::string& clip_id) {
  const ClipDoc& doc = prepared.doc;
  const file::doc::SnapshotSources sources{{*doc.current_snapshot_id, prepared.clip_path}};
  auto saved = file::doc::save_doc_as_bundle_internal(doc, root / kDocsDir,
                                                      file::bundle::FileAction::Move, &sources);
  if (!saved) {
    Error error = file::doc::to_kit_error(saved.error());
    const fs::path doc_dir = doc_bundle_path(root, doc.id);
    const ClipDocBundle unfinished(doc_dir, doc.summary());
    detail::roll_back_upgrade(unfinished.snapshot_bundle_path(*doc.current_snapshot_id),
                              prepared.clip_path, doc_dir, clip_id, doc.id, error);
    return std::unexpected(std::move(error));
  }
  std::optional<std::string> preview_type = detail::doc_preview_type(*saved);
  const std::uint64_t size = data_manager::dir_size(saved->path());
  const std::int64_t stored =
      size > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(size);
  return Committed{std::move(*saved), std::move(preview_type), stored};
}

Task<file::doc::ClipDocSummary> upgrade(Manager self, std::string clip_id,
                                        std::optional<std::string> title,
                                        std::vector<std::string> tags,
                                        std::optional<file::doc::ClipDocMetadata> metadata) {
  if (auto writable = self->ensure_writable(); !writable) {
    co_return std::unexpected(std::move(writable.error()));
  }
  auto alias = co_await self->current_alias_for(clip_id);
  auto folder = co_await self->current_folder_for(clip_id);

  auto record = co_await self->service()->query_summary_by_id(clip_id);
  if (!record) co_return std::unexpected(std::move(record.error()));
  if (!*record) co_return std::unexpected(Error::unknown("Clip not found: " + clip_id));
  auto bundle = co_await self->service()->load_bundle_by_summary(std::move(**record));
  if (!bundle) co_return std::unexpected(std::move(bundle.error()));

  const fs::path root = self->data_root();
  const std::string device_id = self->local_device().id;
  auto build = [&] {
    return prepare(std::move(*bundle), root, device_id, std::move(title), std::move(tags),
                   std::move(metadata));
  };
  auto prepared = co_await base::run_blocking(self->runtime(), std::move(build));
  if (!prepared) co_return std::unexpected(std::move(prepared.error()));
  const ClipDoc& doc = prepared->doc;
  const std::string doc_id = doc.id;

  // Both items stay dirty from before the move until their entries are right, so that a crash
  // anywhere after it leaves them to the reindex sweep.
  auto doc_mark = co_await self->mark_reindex_dirty(doc_id);
  if (!doc_mark) co_return std::unexpected(std::move(doc_mark.error()));
  auto clip_mark = co_await self->mark_reindex_dirty(clip_id);
  if (!clip_mark) co_return std::unexpected(std::move(clip_mark.error()));
  std::optional<std::uint64_t> doc_generation = *doc_mark;
  std::optional<std::uint64_t> clip_generation = *clip_mark;

  // Commit: the bundle moves, then one transaction swaps the rows.
  auto write = [&prepared, &root, &clip_id] { return write_bundle(*prepared, root, clip_id); };
  auto committed = co_await base::run_blocking(self->runtime(), std::move(write));
  if (!committed) {
    co_await forget_marks(self, prepared->clip_path, doc_id, doc_generation, clip_id,
                          clip_generation);
    co_return std::unexpected(std::move(committed.error()));
  }

  auto swapped = co_await self->db().docs().upgrade_clip_to_doc_tx(
      doc, self->local_device(), committed->preview_type, committed->byte_size,
      db::SyncIntent::Managed, clip_id);
  if (!swapped) {
    Error error = db::to_kit_error(swapped.error());
    const fs::path snapshot = committed->bundle.snapshot_bundle_path(*doc.current_snapshot_id);
    const fs::path doc_dir = committed->bundle.path();
    auto roll_back = [&] {
      detail::roll_back_upgrade(snapshot, prepared->clip_path, doc_dir, clip_id, doc_id, error);
    };
    co_await base::run_blocking(self->runtime(), std::move(roll_back));
    co_await forget_marks(self, prepared->clip_path, doc_id, doc_generation, clip_id,
                          clip_generation);
    co_return std::unexpected(std::move(error));
  }

  // Migrations: from here on every failure is only logged.
  auto deleted = co_await self->searcher().delete_id(clip_id);
  if (!deleted) {
    if (warn_on()) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "search.delete_failed"},
                       {"kind", "clip"},
                       {"clip", short_id(clip_id)},
                       {"error", foundation::logging::error_text(deleted.error())}},
                      "old clip may still show in search");
    }
  } else {
    co_await clear_logged(self, clip_id, clip_generation);
  }

  if (alias && self->patterns()) {
    const auto doc_gen = co_await mark_logged(self, doc_id);
    const auto clip_gen = co_await mark_logged(self, clip_id);
    auto bound = co_await self->patterns()->upsert_alias_with_strategy(
        *alias, doc_id, AliasConflictStrategy::Replace);
    if (!bound) {
      if (warn_on()) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "alias_migration.failed"},
                         {"clip", short_id(clip_id)},
                         {"doc", short_id(doc_id)},
                         {"error", foundation::logging::error_text(bound.error())}},
                        "upgrade done, alias left for the dirty-flag sweep");
      }
      doc_generation.reset();  // both marks stay for the sweep
    } else {
      if (doc_gen) doc_generation = doc_gen;
      if (base::log::enabled(Level::Debug, kHistoryLogTarget)) {
        base::log::debug(kHistoryLogTarget,
                         {{"event", "alias_migration.completed"},
                          {"clip", short_id(clip_id)},
                          {"doc", short_id(doc_id)},
                          {"conflict", bound->conflict}},
                         "");
      }
      bool reindexed[2] = {false, false};
      const std::string* ids[2] = {&doc_id, &clip_id};
      for (int i = 0; i < 2; ++i) {
        auto done = co_await self->reindex_entity(*ids[i]);
        reindexed[i] = done.has_value();
        if (!done && warn_on()) {
          base::log::warn(kHistoryLogTarget,
                          {{"event", "reindex.failed"},
                           {"reason", "after_alias_migration"},
                           {"clip", short_id(*ids[i])},
                           {"error", foundation::logging::error_text(done.error())}},
                          "");
        }
      }
      if (reindexed[0]) co_await clear_logged(self, doc_id, doc_gen);
      if (reindexed[1]) co_await clear_logged(self, clip_id, clip_gen);
    }
  }

  if (folder && self->collection()) {
    auto placed = co_await self->collection()->place_item_to_folder(doc_id, *folder);
    if (!placed) {
      if (warn_on()) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "folder_migration.failed"},
                         {"reason", "place"},
                         {"clip", short_id(clip_id)},
                         {"doc", short_id(doc_id)},
                         {"error", foundation::logging::error_text(placed.error())}},
                        "upgrade done, new doc is not in the folder");
      }
    } else {
      auto done = co_await self->reindex_entity(doc_id);
      if (!done && warn_on()) {
        base::log::warn(kHistoryLogTarget,
                        {{"event", "reindex.failed"},
                         {"reason", "after_folder_migration"},
                         {"clip", short_id(doc_id)},
                         {"error", foundation::logging::error_text(done.error())}},
                        "");
      }
      auto removed = co_await self->collection()->remove_item_from_all_folders(clip_id);
      if (!removed) {
        if (warn_on()) {
          base::log::warn(kHistoryLogTarget,
                          {{"event", "folder_migration.failed"},
                           {"reason", "remove_old"},
                           {"clip", short_id(clip_id)},
                           {"doc", short_id(doc_id)},
                           {"error", foundation::logging::error_text(removed.error())}},
                          "upgrade done, old membership left dangling");
        }
      } else if (base::log::enabled(Level::Debug, kHistoryLogTarget)) {
        base::log::debug(kHistoryLogTarget,
                         {{"event", "folder_migration.completed"},
                          {"clip", short_id(clip_id)},
                          {"doc", short_id(doc_id)}},
                         "");
      }
    }
  }

  auto pinned_at = co_await self->current_pinned_at_for(doc_id);
  auto doc_folder = co_await self->current_folder_for(doc_id);
  const std::int64_t time =
      co_await self->hi_time_for(doc_id, static_cast<std::int64_t>(doc.updated_at));
  auto indexed = co_await self->searcher().index_doc_bundle(committed->bundle, time,
                                                            std::move(doc_folder), pinned_at);
  if (indexed) {
    if (base::log::enabled(Level::Info, kHistoryLogTarget)) {
      base::log::info(kHistoryLogTarget,
                      {{"event", "upgrade.completed"},
                       {"clip", short_id(clip_id)},
                       {"doc", short_id(doc_id)},
                       {"indexed", indexed->indexed},
                       {"skipped", indexed->skipped}},
                      "");
    }
    co_await clear_logged(self, doc_id, doc_generation);
  } else if (warn_on()) {
    base::log::warn(kHistoryLogTarget,
                    {{"event", "doc.index_failed"},
                     {"clip", short_id(doc_id)},
                     {"error", foundation::logging::error_text(indexed.error())}},
                    "upgrade done, search index not updated");
  }
  co_return doc.summary();
}

}  // namespace

Task<file::doc::ClipDocSummary> ClipHistoryManager::upgrade_clip_to_doc(
    std::string clip_id, std::optional<std::string> title, std::vector<std::string> tags,
    std::optional<file::doc::ClipDocMetadata> metadata) const {
  return upgrade(shared_from_this(), std::move(clip_id), std::move(title), std::move(tags),
                 std::move(metadata));
}

}  // namespace vantorel::kit::history
