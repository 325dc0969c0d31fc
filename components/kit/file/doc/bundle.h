#pragma once

// A doc on disk: the bundle directory `<id>.clipdocbundle` with "doc.clipdoc" (the whole doc),
// "summary.clipdocsummary" (its summary) and "snapshots/<bundle id>.clipbundle" (the clip bundle
// of every snapshot, or a symbolic link to one). Both record files are pretty-printed JSON; a
// save puts the snapshot bundles in place first, then the doc file, the summary file last, each
// file replaced whole through a rename. Opening and listing read only the summary file. Every
// operation blocks on the file system; run it on the blocking pool. No locks: two saves of one
// doc at once are not coordinated.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/file/doc/error.h"

namespace vantorel::kit::file::doc {

inline constexpr std::string_view kDocFile = "doc.clipdoc";
inline constexpr std::string_view kDocSummaryFile = "summary.clipdocsummary";
inline constexpr std::string_view kSnapshotsDir = "snapshots";
inline constexpr std::string_view kDocBundleExt = "clipdocbundle";

// An opened doc bundle: its summary and its directory. Holds no open file; a plain value,
// thread-compatible.
class ClipDocBundle {
 public:
  // Touches nothing on disk. Bytes of the path that are not UTF-8 become U+FFFD.
  ClipDocBundle(const std::filesystem::path& path, ClipDocSummary summary);

  // Opens the bundle at `path` (links followed) by reading its summary; the doc file must be
  // there but is not read. Errors: InvalidDocBundle "Not a directory", "Missing summary file",
  // "Missing doc file"; Io; Json.
  static std::expected<ClipDocBundle, Error> try_from(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  const ClipDocSummary& summary() const { return summary_; }

  // The doc as stored, once every snapshot's bundle is present. Errors: InvalidDocBundle
  // "Missing doc file" or "Missing snapshot bundle: <bundle id>"; Io; Json; InvalidSnapshot with
  // a bundle id that would lead out of "snapshots/".
  std::expected<ClipDoc, Error> load_doc() const;

  // `<path>/snapshots/<bundle_id>` with its extension set to "clipbundle".
  std::filesystem::path snapshot_bundle_path(std::string_view bundle_id) const;

  // The clip bundle of the doc's current snapshot. Errors: InvalidDocBundle "Missing current
  // snapshot"; InvalidSnapshot with an id that would lead out of "snapshots/"; Bundle when the
  // clip bundle does not open.
  std::expected<bundle::ClipBundle, Error> current_snapshot_bundle(const ClipDoc& doc) const;

 private:
  std::filesystem::path path_;
  ClipDocSummary summary_;
};

// Saves `doc` as `<parent>/<id>.clipdocbundle`: a snapshot whose bundle is not in place yet is
// taken from `sources` (moved, linked, or copied without the symbolic links inside it; None
// copies too), one already in place is never replaced; then the doc file and the summary file.
// Errors: Io; MissingSnapshotSource with the bundle id of a snapshot neither in place nor in
// `sources`; Json. A failure leaves what was done so far (under Move the sources are gone).
// Before anything is written: InvalidDocBundle "Invalid doc id: <id>", InvalidSnapshot with a
// bundle id, for an id that is empty, "." or "..", or holds '/' or NUL.
std::expected<ClipDocBundle, Error> save_doc_as_bundle_internal(const ClipDoc& doc,
                                                                const std::filesystem::path& parent,
                                                                bundle::FileAction action,
                                                                const SnapshotSources* sources);

// The summary in `<dir>/summary.clipdocsummary`, nothing else checked. Errors: Io (a missing file
// included), Json.
std::expected<ClipDocSummary, Error> load_summary_from_dir(const std::filesystem::path& dir);

}  // namespace vantorel::kit::file::doc
