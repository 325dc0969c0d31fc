#include "components/kit/history/bundle_listings.h"

#include <system_error>
#include <utility>

#include "components/base/log/log.h"
#include "components/base/text/utf8.h"
#include "components/clip/error.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/clip_service.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/preview/clip_preview.h"

namespace vantorel::kit::history {

namespace {

namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;

Error io_error(const std::error_code& ec) {
  return Error::wrap<ErrorKind::Io>(clip::IoError::from_errno(ec.value()));
}

// The short id of a bundle directory: its name without the extension, "-" when not UTF-8.
std::string bundle_log_id(const fs::path& path) {
  const std::string stem = path.stem().string();
  if (!base::text::is_valid_utf8(stem)) return "-";
  return std::string(file::bundle::short_id(stem));
}

void log_left_out(std::string_view kind, const fs::path& path, const std::string& error,
                  std::string_view message) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "bundle.load_failed"},
                   {"kind", kind},
                   {"clip", bundle_log_id(path)},
                   {"error", error}},
                  "{}", message);
}

// Calls `read` with every "*.<ext>" directory of `<root>/<dir>`, in listing order.
template <class Read>
std::expected<void, Error> for_each_bundle(const fs::path& root, std::string_view dir,
                                           std::string_view ext, Read read) {
  const fs::path parent = root / dir;
  std::error_code ec;
  if (!fs::exists(parent, ec) || ec) return {};
  fs::directory_iterator it(parent, ec);
  if (ec) return std::unexpected(io_error(ec));
  const std::string dot_ext = "." + std::string(ext);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(io_error(ec));
    const fs::path path = it->path();
    if (path.extension() != dot_ext) continue;
    std::error_code kind_ec;
    if (!fs::is_directory(path, kind_ec) || kind_ec) continue;
    read(path);
  }
  if (ec) return std::unexpected(io_error(ec));
  return {};
}

void log_preview_failed(std::string_view reason, std::string_view id, const std::string& error) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "preview_type.failed"},
                   {"reason", reason},
                   {"clip", file::bundle::short_id(id)},
                   {"error", error}},
                  "");
}

}  // namespace

std::expected<std::vector<file::doc::ClipDocSummary>, Error> list_doc_summaries(
    const fs::path& root) {
  std::vector<file::doc::ClipDocSummary> out;
  auto listed = for_each_bundle(root, kDocsDir, file::doc::kDocBundleExt, [&out](const fs::path& p) {
    auto summary = file::doc::load_summary_from_dir(p);
    if (!summary) {
      log_left_out("doc", p, foundation::logging::error_text(summary.error()),
                   "doc left out of the list");
      return;
    }
    out.push_back(std::move(*summary));
  });
  if (!listed) return std::unexpected(std::move(listed.error()));
  return out;
}

std::expected<std::vector<file::template_::ClipTemplateSummary>, Error> list_template_summaries(
    const fs::path& root) {
  std::vector<file::template_::ClipTemplateSummary> out;
  auto listed = for_each_bundle(root, kTemplatesDir, file::template_::kTemplateBundleExt, [&out](const fs::path& p) {
    auto bundle = file::template_::ClipTemplateBundle::try_from(p);
    if (!bundle) {
      log_left_out("template", p, foundation::logging::error_text(bundle.error()),
                   "template left out of the list");
      return;
    }
    out.push_back(bundle->summary());
  });
  if (!listed) return std::unexpected(std::move(listed.error()));
  return out;
}

std::expected<file::template_::Template, file::template_::TemplateError> load_template_at(
    const fs::path& path, std::string_view device_id) {
  auto bundle = file::template_::ClipTemplateBundle::try_from(path);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  auto loaded = bundle->load_template();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!device_id.empty()) loaded->set_local_device_id(std::string(device_id));
  return std::move(*loaded);
}

std::optional<std::string> doc_preview_type(const file::doc::ClipDocBundle& bundle) {
  const std::string& id = bundle.summary().id;
  auto doc = bundle.load_doc();
  if (!doc) {
    log_preview_failed("doc_load", id, foundation::logging::error_text(doc.error()));
    return std::nullopt;
  }
  if (!doc->current_snapshot_id) return std::nullopt;
  // A snapshot id that would lead out of "snapshots/" names no bundle of this doc.
  if (!is_plain_item_id(*doc->current_snapshot_id)) {
    log_preview_failed("snapshot_load", id, "invalid snapshot id");
    return std::nullopt;
  }
  auto snapshot = file::bundle::ClipBundle::try_from(
      bundle.snapshot_bundle_path(*doc->current_snapshot_id));
  if (!snapshot) {
    log_preview_failed("snapshot_load", id, foundation::logging::error_text(snapshot.error()));
    return std::nullopt;
  }
  auto clip = file::bundle::load_from_path(snapshot->path(), snapshot->summary());
  if (!clip) {
    log_preview_failed("clip_load", id, foundation::logging::error_text(clip.error()));
    return std::nullopt;
  }
  const auto previews = preview::ClipPreviewItem::from_content(std::move(clip->content));
  if (previews.empty()) return std::nullopt;
  return std::string(clip_service::preview_type_name(previews.front()));
}

}  // namespace vantorel::kit::history
