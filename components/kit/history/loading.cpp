// Loading: the read operations that turn an id into what is stored for it: a clip's summary, the
// clip behind any history id, the clip of a doc's current snapshot, the summaries of every doc
// and template bundle, an opened doc bundle, a template, a doc's preview type and a doc's
// timeline item. Nothing here writes.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/base/text/utf8.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/bundle/error.h"
#include "components/kit/file/doc/error.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/remote_item_support.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history {

namespace {

using namespace detail;  // NOLINT(google-build-using-namespace): the names the history shares

std::int64_t signed_millis(std::uint64_t ms) {
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(ms, std::numeric_limits<std::int64_t>::max()));
}

// The log form of a bundle directory: the short form of its name without the extension, "-" when
// that name is not UTF-8.
std::string bundle_log_id(const fs::path& path) {
  const std::string stem = path.stem().native();
  if (!base::text::is_valid_utf8(stem)) return "-";
  return std::string(file::bundle::short_id(stem));
}

void log_preview_type_failed(std::string_view reason, std::string_view doc_id,
                             const std::string& error) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "preview_type.failed"},
                   {"reason", reason},
                   {"clip", file::bundle::short_id(doc_id)},
                   {"error", error}},
                  "");
}

// The bundles of one kind under the data root: every directory entry with the kind's extension
// that is a directory, read by `read` (a summary or the kind's error). A missing directory gives
// nothing; a listing that fails gives Io. Blocks.
template <class Summary, class Read>
std::expected<std::vector<Summary>, Error> read_summaries(const fs::path& dir,
                                                          std::string_view extension,
                                                          std::string_view kind,
                                                          std::string_view consequence, Read read) {
  std::vector<Summary> out;
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (ec || !fs::exists(status)) return out;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::unexpected(io_error(ec));
  const std::string wanted = "." + std::string(extension);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(io_error(ec));
    const fs::path path = it->path();
    if (path.extension().native() != wanted) continue;
    std::error_code kind_ec;
    if (!fs::is_directory(path, kind_ec) || kind_ec) continue;
    auto summary = read(path);
    if (summary) {
      out.push_back(std::move(*summary));
      continue;
    }
    if (base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "bundle.load_failed"},
                       {"kind", kind},
                       {"clip", bundle_log_id(path)},
                       {"error", foundation::logging::error_text(summary.error())}},
                      "{}", consequence);
    }
  }
  // The last increment may itself have failed.
  if (ec) return std::unexpected(io_error(ec));
  return out;
}

// The opened doc bundle of `doc_id` under `root`. Blocks. Errors: Doc.
std::expected<file::doc::ClipDocBundle, Error> open_doc_bundle(const fs::path& root,
                                                               std::string_view doc_id) {
  // An id that is not one plain name could lead out of the docs directory.
  if (!is_plain_item_id(doc_id)) {
    return std::unexpected(file::doc::to_kit_error(
        file::doc::Error::invalid_doc_bundle("Invalid doc id: " + std::string(doc_id))));
  }
  auto bundle = file::doc::ClipDocBundle::try_from(doc_bundle_path(root, doc_id));
  if (!bundle) return std::unexpected(file::doc::to_kit_error(bundle.error()));
  return std::move(*bundle);
}

// The clip of the doc's current snapshot. Blocks.
std::expected<clip::Clip, Error> current_clip_of(const fs::path& root, std::string_view doc_id) {
  auto bundle = open_doc_bundle(root, doc_id);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  auto doc = bundle->load_doc();
  if (!doc) return std::unexpected(file::doc::to_kit_error(doc.error()));
  auto snapshot = bundle->current_snapshot_bundle(*doc);
  if (!snapshot) return std::unexpected(file::doc::to_kit_error(snapshot.error()));
  auto clip = file::bundle::load_from_path(snapshot->path(), snapshot->summary());
  if (!clip) return std::unexpected(file::bundle::to_kit_error(clip.error()));
  return std::move(*clip);
}

Task<std::optional<clip::Clip>> clip_for_id_task(Manager self, base::Runtime& runtime,
                                                 std::string id) {
  auto kind = co_await self->db().clips().query_history_kind(id);
  if (!kind) co_return std::unexpected(db::to_kit_error(kind.error()));
  if (*kind == db::HistoryIndexType::Clip) {
    auto record = co_await self->service()->query_summary_by_id(std::move(id));
    if (!record) co_return std::unexpected(std::move(record.error()));
    if (!*record) co_return std::optional<clip::Clip>{};
    auto clip = co_await self->service()->load_clip_by_summary(std::move(**record));
    if (!clip) co_return std::unexpected(std::move(clip.error()));
    co_return std::optional<clip::Clip>(std::move(*clip));
  }
  if (*kind == db::HistoryIndexType::Doc) {
    const fs::path root = self->data_root();
    auto clip =
        co_await base::run_blocking(runtime, [&root, &id] { return current_clip_of(root, id); });
    if (!clip) co_return std::unexpected(std::move(clip.error()));
    co_return std::optional<clip::Clip>(std::move(*clip));
  }
  // Templates have no clip; neither has an id without a row.
  co_return std::optional<clip::Clip>{};
}

Task<clip::Clip> doc_current_clip_task(Manager self, base::Runtime& runtime, std::string doc_id) {
  const fs::path root = self->data_root();
  co_return co_await base::run_blocking(runtime,
                                        [&root, &doc_id] { return current_clip_of(root, doc_id); });
}

Task<std::vector<file::doc::ClipDocSummary>> doc_summaries_task(Manager self,
                                                                base::Runtime& runtime) {
  const fs::path dir = self->data_root() / kDocsDir;
  co_return co_await base::run_blocking(runtime, [&dir] {
    return read_summaries<file::doc::ClipDocSummary>(
        dir, file::doc::kDocBundleExt, "doc", "doc left out of the list",
        [](const fs::path& p) { return file::doc::load_summary_from_dir(p); });
  });
}

Task<std::vector<file::template_::ClipTemplateSummary>> template_summaries_task(
    Manager self, base::Runtime& runtime) {
  const fs::path dir = self->data_root() / kTemplatesDir;
  co_return co_await base::run_blocking(runtime, [&dir] {
    return read_summaries<file::template_::ClipTemplateSummary>(
        dir, file::template_::kTemplateBundleExt, "template", "template left out of the list",
        [](const fs::path& p)
            -> std::expected<file::template_::ClipTemplateSummary, file::template_::TemplateError> {
          auto bundle = file::template_::ClipTemplateBundle::try_from(p);
          if (!bundle) return std::unexpected(std::move(bundle.error()));
          return bundle->summary();
        });
  });
}

Task<file::doc::ClipDocBundle> doc_bundle_task(Manager self, base::Runtime& runtime,
                                               std::string doc_id) {
  const fs::path root = self->data_root();
  co_return co_await base::run_blocking(runtime,
                                        [&root, &doc_id] { return open_doc_bundle(root, doc_id); });
}

}  // namespace

Task<std::optional<db::ClipSummaryRecord>> ClipHistoryManager::query_summary_by_id(
    std::string id) const {
  return service_->query_summary_by_id(std::move(id));
}

Task<std::optional<clip::Clip>> ClipHistoryManager::clip_for_id(std::string id) const {
  return clip_for_id_task(shared_from_this(), *runtime_, std::move(id));
}

Task<clip::Clip> ClipHistoryManager::doc_current_clip(std::string doc_id) const {
  return doc_current_clip_task(shared_from_this(), *runtime_, std::move(doc_id));
}

Task<std::vector<file::doc::ClipDocSummary>> ClipHistoryManager::query_all_doc_summaries() const {
  return doc_summaries_task(shared_from_this(), *runtime_);
}

Task<std::vector<file::template_::ClipTemplateSummary>>
ClipHistoryManager::query_all_template_summaries() const {
  return template_summaries_task(shared_from_this(), *runtime_);
}

Task<file::doc::ClipDocBundle> ClipHistoryManager::try_load_doc_bundle_by_id(
    std::string doc_id) const {
  return doc_bundle_task(shared_from_this(), *runtime_, std::move(doc_id));
}

std::expected<file::template_::Template, file::template_::TemplateError>
ClipHistoryManager::load_template(std::string_view id) const {
  return detail::load_local_template(data_root(), id, local_device_.id);
}

std::optional<std::string> ClipHistoryManager::doc_bundle_preview_type(
    const file::doc::ClipDocBundle& bundle) const {
  return detail::doc_preview_type(bundle);
}

namespace detail {

std::expected<file::template_::Template, file::template_::TemplateError> load_local_template(
    const std::filesystem::path& root, std::string_view id, std::string_view device_id) {
  // An id that is not one plain name could lead out of the templates directory.
  if (!is_plain_item_id(id)) {
    return std::unexpected(
        file::template_::TemplateError::other("Invalid template id: " + std::string(id)));
  }
  auto bundle = file::template_::ClipTemplateBundle::try_from(template_bundle_path(root, id));
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  auto loaded = bundle->load_template();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!device_id.empty()) loaded->set_local_device_id(std::string(device_id));
  return std::move(*loaded);
}

std::optional<std::string> doc_preview_type(const file::doc::ClipDocBundle& bundle) {
  const std::string& doc_id = bundle.summary().id;
  auto doc = bundle.load_doc();
  if (!doc) {
    log_preview_type_failed("doc_load", doc_id, foundation::logging::error_text(doc.error()));
    return std::nullopt;
  }
  if (!doc->current_snapshot_id) return std::nullopt;
  const std::string& snapshot_id = *doc->current_snapshot_id;
  // A snapshot id that is not one plain name could lead out of the snapshots directory.
  if (!is_plain_item_id(snapshot_id)) {
    log_preview_type_failed(
        "snapshot_load", doc_id,
        foundation::logging::error_text(file::doc::Error::invalid_snapshot(snapshot_id)));
    return std::nullopt;
  }
  auto snapshot = file::bundle::ClipBundle::try_from(bundle.snapshot_bundle_path(snapshot_id));
  if (!snapshot) {
    log_preview_type_failed("snapshot_load", doc_id,
                            foundation::logging::error_text(snapshot.error()));
    return std::nullopt;
  }
  auto clip = file::bundle::load_from_path(snapshot->path(), snapshot->summary());
  if (!clip) {
    log_preview_type_failed("clip_load", doc_id, foundation::logging::error_text(clip.error()));
    return std::nullopt;
  }
  const auto previews = preview::ClipPreviewItem::from_content(std::move(clip->content));
  if (previews.empty()) return std::nullopt;
  return std::string(clip_service::preview_type_name(previews.front()));
}

}  // namespace detail

std::expected<HistoryItem, Error> ClipHistoryManager::load_doc_history_item_by_id(
    std::string_view doc_id) const {
  if (!doc_bundle_exists(doc_id)) {
    return std::unexpected(Error::unknown("Doc bundle not found: " + std::string(doc_id)));
  }
  const fs::path path = doc_bundle_path(doc_id);
  auto summary = file::doc::load_summary_from_dir(path);
  if (!summary) return std::unexpected(file::doc::to_kit_error(summary.error()));
  if (!summary->current_snapshot_id) {
    return std::unexpected(
        file::doc::to_kit_error(file::doc::Error::invalid_doc_bundle("Missing current snapshot")));
  }
  const std::string& snapshot_id = *summary->current_snapshot_id;
  auto bundle = file::doc::ClipDocBundle::try_from(path);
  if (!bundle) return std::unexpected(file::doc::to_kit_error(bundle.error()));
  if (!is_plain_item_id(snapshot_id)) {
    return std::unexpected(
        file::doc::to_kit_error(file::doc::Error::invalid_snapshot(snapshot_id)));
  }
  auto snapshot = file::bundle::ClipBundle::try_from(bundle->snapshot_bundle_path(snapshot_id));
  if (!snapshot) {
    return std::unexpected(file::doc::to_kit_error(file::doc::Error(std::move(snapshot.error()))));
  }
  auto clip = file::bundle::load_from_path(snapshot->path(), snapshot->summary());
  if (!clip) return std::unexpected(file::bundle::to_kit_error(clip.error()));

  ClipDocHistoryItem item;
  item.previews = preview::ClipPreviewItem::from_content(clip->content);
  item.created_at = signed_millis(summary->created_at);
  item.updated_at = signed_millis(summary->updated_at);
  item.summary = std::move(*summary);
  return HistoryItem(std::move(item));
}

}  // namespace vantorel::kit::history
