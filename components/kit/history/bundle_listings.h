#pragma once

// Reads of the doc and template bundles under a data root that the index rebuild and the
// preview-type backfill share: the summaries of every readable bundle, a template loaded and
// stamped with this device, and the preview type of a doc. All block on the file system (run
// them on the blocking pool) and write nothing. Stateless; thread-safe.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/foundation/errors/error.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/file/template/template.h"

namespace vantorel::kit::history {

// The summaries of the doc bundles in `<root>/docs` ("*.clipdocbundle" directories), in listing
// order. A missing directory gives an empty list; entries of another extension or that are not
// directories are passed over silently; a bundle whose summary does not read is logged
// ("bundle.load_failed", "doc left out of the list") and left out. Errors: Io when the directory
// (or an entry of it) cannot be read; nothing is returned then.
std::expected<std::vector<file::doc::ClipDocSummary>, foundation::errors::Error>
list_doc_summaries(const std::filesystem::path& root);

// The same for the template bundles in `<root>/templates` ("*.cliptplbundle"), opened with
// ClipTemplateBundle::try_from ("template left out of the list").
std::expected<std::vector<file::template_::ClipTemplateSummary>, foundation::errors::Error>
list_template_summaries(const std::filesystem::path& root);

// The template of the bundle at `path`, stamped with `device_id` when that is not empty.
// Errors: those of opening the bundle and of reading its template file.
std::expected<file::template_::Template, file::template_::TemplateError> load_template_at(
    const std::filesystem::path& path, std::string_view device_id);

// The kind name of the first preview of the clip of the doc's current snapshot; none when the
// doc has no current snapshot or the clip no preview, and none with a warning
// ("preview_type.failed", reason "doc_load", "snapshot_load" or "clip_load") when a step fails.
std::optional<std::string> doc_preview_type(const file::doc::ClipDocBundle& bundle);

}  // namespace vantorel::kit::history
