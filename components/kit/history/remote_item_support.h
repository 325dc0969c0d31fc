#pragma once

// Helpers the remote merges, the imports, the loading and the clip-to-doc upgrade share: the
// names they use, I/O errors and directories, the preview type of
// a doc bundle, the local template of an id, the removal of a staging directory and the fields
// of failure logs. Blocking file work; run it on the blocking pool. Stateless; thread-safe.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "components/foundation/errors/error.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/template.h"

namespace vantorel::kit::history {
class ClipHistoryManager;
}  // namespace vantorel::kit::history

namespace vantorel::kit::history::detail {

// The names the history's operation files share.
namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;
// What a running operation holds to keep its manager alive.
using Manager = std::shared_ptr<const ClipHistoryManager>;

// A failed file system call as an Io error.
Error io_error(const std::error_code& ec);

// Creates `dir` and any missing parent. Errors: Io.
std::expected<void, Error> make_dir(const fs::path& dir);

// The kind name of the first preview of the clip of the doc's current snapshot; none when the
// doc has no current snapshot or its clip gives no preview. A failing step (reading the doc,
// opening the snapshot, loading its clip) logs "preview_type.failed" and gives none.
std::optional<std::string> doc_preview_type(const file::doc::ClipDocBundle& bundle);

// The template stored in the bundle of `id` under `root`, stamped with `device_id` when that is
// not empty. Errors: the template error of opening or reading the bundle.
std::expected<file::template_::Template, file::template_::TemplateError> load_local_template(
    const std::filesystem::path& root, std::string_view id, std::string_view device_id);

// Removes the directory at `path` with everything in it; a path that is gone or is not a
// directory is left alone, and a failure is ignored.
void remove_staging_dir(const std::filesystem::path& path);

// The error's stable code for the `code` field of a log record.
std::string_view code_text(const foundation::errors::Error& error);

}  // namespace vantorel::kit::history::detail

namespace vantorel::kit::history::detail {

// Puts a clip's bundle back after a failed upgrade: the snapshot bundle at `snapshot_path`
// (inside the new doc bundle `doc_dir`) is renamed back to `clip_path`, then the doc bundle is
// removed. When the rename fails, the doc bundle, which then holds the only copy of the clip, is
// kept and "upgrade.failed" (rollback_failed) is logged at error level; a rename that worked
// logs it as tx_failed; a failed removal logs "upgrade.cleanup_failed". Nothing is logged for
// the rename when the snapshot was never moved. Returns whether the clip's bundle is in place.
bool roll_back_upgrade(const std::filesystem::path& snapshot_path,
                       const std::filesystem::path& clip_path, const std::filesystem::path& doc_dir,
                       std::string_view clip_id, std::string_view doc_id,
                       const foundation::errors::Error& error);

}  // namespace vantorel::kit::history::detail
