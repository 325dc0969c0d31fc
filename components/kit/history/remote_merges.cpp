// The merges of docs and templates that another device changed.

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
using file::doc::ClipDoc;
using file::doc::ClipDocBundle;
using file::template_::ClipTemplateBundle;
using file::template_::Template;

void warn_index_failed(std::string_view event, std::string_view id, const Error& error) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", event},
                   {"clip", file::bundle::short_id(id)},
                   {"error", foundation::logging::error_text(error)}},
                  "search index not updated");
}

// Clears the item's mark once its entry is written; a failure only leaves the mark for the sweep.
boost::asio::awaitable<void> clear_mark(Manager self, std::string id, std::uint64_t generation) {
  auto cleared = co_await self->clear_reindex_dirty_if_generation(id, generation);
  if (!cleared && base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
    base::log::warn(kHistoryLogTarget,
                    {{"event", "dirty.clear_failed"},
                     {"clip", file::bundle::short_id(id)},
                     {"error", foundation::logging::error_text(cleared.error())}},
                    "");
  }
}

// The decision of a doc merge, read on the blocking pool.
struct DocDecision {
  sync::DocMergeResult result;
};

std::expected<DocDecision, Error> decide_doc(const ClipDocBundle& remote, const fs::path& root,
                                             const std::string& device_id) {
  auto remote_doc = remote.load_doc();
  if (!remote_doc) return std::unexpected(file::doc::to_kit_error(remote_doc.error()));
  if (!doc_bundle_exists(root, remote_doc->id)) {
    return DocDecision{{sync::DocMergeResult::Kind::UseRemote, std::move(*remote_doc)}};
  }
  auto local_bundle = ClipDocBundle::try_from(doc_bundle_path(root, remote_doc->id));
  if (!local_bundle) return std::unexpected(file::doc::to_kit_error(local_bundle.error()));
  auto local_doc = local_bundle->load_doc();
  if (!local_doc) return std::unexpected(file::doc::to_kit_error(local_doc.error()));
  local_doc->set_local_device_id(device_id);
  return DocDecision{sync::DocMerger::merge(std::move(*local_doc), std::move(*remote_doc))};
}

// The new local bundle of a doc, with the values its timeline row records.
struct WrittenDoc {
  ClipDocBundle bundle;
  std::optional<std::string> preview_type;
  std::uint64_t byte_size = 0;
};

std::expected<WrittenDoc, Error> write_doc_bundle(const ClipDoc& doc, const ClipDocBundle& remote,
                                                  const fs::path& root) {
  // The snapshot bundles the staged bundle holds; those already in the local bundle stay.
  file::doc::SnapshotSources sources;
  for (const auto& snapshot : doc.snapshots) {
    fs::path path = remote.snapshot_bundle_path(snapshot.bundle_id);
    std::error_code ec;
    if (fs::exists(path, ec)) sources.emplace(snapshot.bundle_id, std::move(path));
  }
  const fs::path dir = root / kDocsDir;
  if (auto made = make_dir(dir); !made) return std::unexpected(std::move(made.error()));
  auto saved =
      file::doc::save_doc_as_bundle_internal(doc, dir, file::bundle::FileAction::Copy, &sources);
  if (!saved) return std::unexpected(file::doc::to_kit_error(saved.error()));
  std::optional<std::string> preview_type = detail::doc_preview_type(*saved);
  const std::uint64_t size = data_manager::dir_size(saved->path());
  return WrittenDoc{std::move(*saved), std::move(preview_type), size};
}

std::int64_t stored_size(std::uint64_t size) {
  return size > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(size);
}

std::int64_t stored_time(std::uint64_t time) { return stored_size(time); }

Task<sync::DocMergeResult> merge_remote_doc(Manager self, ClipDocBundle remote) {
  if (auto writable = self->ensure_writable(); !writable) {
    co_return std::unexpected(std::move(writable.error()));
  }
  const fs::path root = self->data_root();
  const std::string device_id = self->local_device().id;
  auto decide = [&remote, &root, &device_id] { return decide_doc(remote, root, device_id); };
  auto decided = co_await base::run_blocking(self->runtime(), std::move(decide));
  if (!decided) co_return std::unexpected(std::move(decided.error()));
  sync::DocMergeResult result = std::move(decided->result);
  const std::string id = result.doc.id;

  if (base::log::enabled(base::log::Level::Debug, kHistoryLogTarget)) {
    base::log::debug(kHistoryLogTarget,
                     {{"event", "doc_merge.completed"},
                      {"clip", file::bundle::short_id(id)},
                      {"result", sync::doc_merge_kind_name(result.kind)},
                      {"saved", result.saves()}},
                     "");
  }
  if (!result.saves()) co_return std::move(result);

  // Dirty from before the first write until the entry is rewritten, so that a crash in between
  // leaves the item to the reindex sweep.
  auto generation = co_await self->mark_reindex_dirty(id);
  if (!generation) co_return std::unexpected(std::move(generation.error()));

  const ClipDoc& doc = result.doc;
  auto write = [&doc, &remote, &root] { return write_doc_bundle(doc, remote, root); };
  auto written = co_await base::run_blocking(self->runtime(), std::move(write));
  if (!written) co_return std::unexpected(std::move(written.error()));

  auto stored = co_await self->db().docs().upsert_doc_tx(
      result.doc, self->local_device(), written->preview_type, stored_size(written->byte_size),
      db::SyncIntent::Managed);
  if (!stored) co_return std::unexpected(db::to_kit_error(stored.error()));

  const std::int64_t time = co_await self->hi_time_for(id, stored_time(result.doc.updated_at));
  auto folder = co_await self->current_folder_for(id);
  auto pinned_at = co_await self->current_pinned_at_for(id);
  auto indexed = co_await self->searcher().index_doc_bundle(std::move(written->bundle), time,
                                                            std::move(folder), pinned_at);
  if (!indexed) {
    warn_index_failed("doc.index_failed", id, indexed.error());
    co_return std::move(result);
  }
  co_await clear_mark(self, id, *generation);
  co_return std::move(result);
}

// The decision of a template merge, read on the blocking pool.
std::expected<sync::TemplateMergeResult, Error> decide_template(const ClipTemplateBundle& remote,
                                                                const fs::path& root,
                                                                const std::string& device_id) {
  auto remote_template = remote.load_template();
  if (!remote_template) {
    return std::unexpected(file::template_::to_kit_error(remote_template.error()));
  }
  if (!template_bundle_exists(root, remote_template->id)) {
    return sync::TemplateMergeResult{sync::TemplateMergeResult::Kind::UseRemote,
                                     std::move(*remote_template)};
  }
  auto local = detail::load_local_template(root, remote_template->id, device_id);
  if (!local) return std::unexpected(file::template_::to_kit_error(local.error()));
  return sync::TemplateMerger::merge(std::move(*local), std::move(*remote_template));
}

struct WrittenTemplate {
  std::uint64_t byte_size = 0;
  db::TemplateRecord record;
};

std::expected<WrittenTemplate, Error> write_template_bundle(const Template& t,
                                                            const fs::path& root) {
  const fs::path dir = root / kTemplatesDir;
  if (auto made = make_dir(dir); !made) return std::unexpected(std::move(made.error()));
  auto saved = file::template_::save_as_template_bundle(t, dir);
  if (!saved) return std::unexpected(file::template_::to_kit_error(saved.error()));
  const std::uint64_t size = data_manager::dir_size(template_bundle_path(root, t.id));
  auto record = t.to_db_record();
  if (!record) return std::unexpected(file::template_::to_kit_error(record.error()));
  return WrittenTemplate{size, std::move(*record)};
}

// Updates the template's row when it has one, else inserts it.
boost::asio::awaitable<db::Result<db::TemplateRecord>> store_template(db::TemplateStore templates,
                                                                      bool exists,
                                                                      clip::ClipDevice device,
                                                                      db::TemplateRecord record,
                                                                      std::int64_t size) {
  if (exists) {
    co_return co_await templates.update_template(std::move(device), std::move(record), size,
                                                 db::SyncIntent::Managed);
  }
  co_return co_await templates.insert_template(std::move(device), std::move(record), size,
                                               db::SyncIntent::Managed);
}

Task<sync::TemplateMergeResult> merge_remote_template(Manager self, ClipTemplateBundle remote) {
  if (auto writable = self->ensure_writable(); !writable) {
    co_return std::unexpected(std::move(writable.error()));
  }
  const fs::path root = self->data_root();
  const std::string device_id = self->local_device().id;
  auto decide = [&remote, &root, &device_id] { return decide_template(remote, root, device_id); };
  auto decided = co_await base::run_blocking(self->runtime(), std::move(decide));
  if (!decided) co_return std::unexpected(std::move(decided.error()));
  sync::TemplateMergeResult result = std::move(*decided);
  if (!result.saves()) co_return std::move(result);

  const Template& t = *result.template_;
  const std::string id = t.id;
  auto generation = co_await self->mark_reindex_dirty(id);
  if (!generation) co_return std::unexpected(std::move(generation.error()));

  auto write = [&t, &root] { return write_template_bundle(t, root); };
  auto written = co_await base::run_blocking(self->runtime(), std::move(write));
  if (!written) co_return std::unexpected(std::move(written.error()));

  const db::TemplateStore templates = self->db().templates();
  auto existing = co_await templates.query_template_by_id(id);
  if (!existing) co_return std::unexpected(db::to_kit_error(existing.error()));
  const std::int64_t size = stored_size(written->byte_size);
  auto stored = co_await store_template(templates, existing->has_value(), self->local_device(),
                                        written->record, size);
  if (!stored) co_return std::unexpected(db::to_kit_error(stored.error()));

  auto folder = co_await self->current_folder_for(id);
  auto pinned_at = co_await self->current_pinned_at_for(id);
  const std::int64_t time = co_await self->hi_time_for(id, stored_time(t.updated_at));
  auto indexed = co_await self->searcher().index_template(t, time, std::move(folder), pinned_at);
  if (!indexed) {
    warn_index_failed("template.index_failed", id, indexed.error());
    co_return std::move(result);
  }
  co_await clear_mark(self, id, *generation);
  co_return std::move(result);
}

}  // namespace

Task<sync::DocMergeResult> ClipHistoryManager::merge_remote_doc(ClipDocBundle remote) const {
  return history::merge_remote_doc(shared_from_this(), std::move(remote));
}

Task<sync::TemplateMergeResult> ClipHistoryManager::merge_remote_template(
    ClipTemplateBundle remote) const {
  return history::merge_remote_template(shared_from_this(), std::move(remote));
}

}  // namespace vantorel::kit::history
