#pragma once

// A clip on disk: the bundle directory `<content id>.clipbundle` with "info.clipsummary" (written
// last, so a bundle whose summary parses is complete), "items/" (data files named by content,
// "<data id>.<ext>", and file references "<file id>.clipfile"), "files/" (files moved or copied
// into the bundle) and "icon.png". Saving writes each file through a temporary file and a
// rename; loading refers to the bundle's files without reading their data. Every operation is
// synchronous and blocks on the file system; run it on the blocking pool. No locks: two saves
// into one bundle at once are not coordinated (each file is replaced whole by its rename).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "components/base/bytes.h"
#include "components/clip/clip.h"
#include "components/kit/clip_summary/clip_summary.h"
#include "components/kit/file/bundle/error.h"

namespace vantorel::kit::file::bundle {

using clip_summary::ClipContentSummary;
using clip_summary::ClipDataSummary;
using clip_summary::ClipFileSummary;
using clip_summary::ClipItemSummary;
using clip_summary::ClipSummary;

inline constexpr std::string_view kSummaryFile = "info.clipsummary";
inline constexpr std::string_view kItemsDir = "items";
inline constexpr std::string_view kFilesDir = "files";
inline constexpr std::string_view kIconFile = "icon.png";
inline constexpr std::string_view kBundleExt = "clipbundle";

// What a save does with a file a file entry references: None and Link leave the reference as it
// is; Move and Copy place the file in "files/" and refer to the copy.
enum class FileAction : std::uint8_t { None = 0, Move = 1, Copy = 2, Link = 3 };

// An opened clip bundle: its summary and its directory.
class ClipBundle {
 public:
  ClipBundle(std::filesystem::path path, ClipSummary summary)
      : path_(std::move(path)), summary_(std::move(summary)) {}

  // Opens the bundle at `path`: reads and parses its summary and attaches "icon.png" as the
  // app's icon when there is an app and the file is there. Errors: InvalidPath (NotDir), Io
  // (no or unreadable summary), Json.
  static std::expected<ClipBundle, Error> try_from(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }
  const ClipSummary& summary() const { return summary_; }
  ClipSummary& summary() { return summary_; }

  // Writes the summary to "info.clipsummary" again. Errors: Json, Io, Persist.
  std::expected<void, Error> persist_summary() const;

 private:
  std::filesystem::path path_;
  ClipSummary summary_;
};

// Saves `clip` as `<parent>/<content id>.clipbundle` (created or reused). Errors: those of
// save_to_path, Io.
std::expected<ClipBundle, Error> save_as_bundle(const clip::Clip& clip,
                                                const std::filesystem::path& parent,
                                                FileAction action);

// Writes `clip` into the existing bundle directory `dir` and returns its summary: items and
// files first, the icon, then the summary. Errors: InvalidPath (NotDir, NoFileName, NotExists),
// Io, Persist, Json, Clipboard. A failure leaves what was written so far and no new summary.
std::expected<ClipSummary, Error> save_to_path(const clip::Clip& clip,
                                               const std::filesystem::path& dir, FileAction action);
std::expected<ClipContentSummary, Error> save_to_path(const clip::ClipContent& content,
                                                      const std::filesystem::path& dir,
                                                      FileAction action);
std::expected<ClipItemSummary, Error> save_to_path(const clip::ClipItem& item,
                                                   const std::filesystem::path& dir,
                                                   FileAction action);
// A data file is written only when no regular file already stands at its name.
std::expected<ClipDataSummary, Error> save_to_path(const clip::ClipData& data,
                                                   const std::filesystem::path& dir);
std::expected<ClipFileSummary, Error> save_to_path(const clip::ClipFile& file,
                                                   const std::filesystem::path& dir,
                                                   FileAction action);

// The clip a bundle holds, its data referring to the bundle's files. Errors: InvalidPath
// (NotDir, NoFileName), InvalidFileAsset (a data file missing), Io and Json (a reference file).
std::expected<clip::Clip, Error> load_from_path(const std::filesystem::path& dir,
                                                const ClipSummary& summary);
std::expected<clip::ClipContent, Error> load_from_path(const std::filesystem::path& dir,
                                                       const ClipContentSummary& summary);
std::expected<clip::ClipItem, Error> load_from_path(const std::filesystem::path& dir,
                                                    const ClipItemSummary& summary);
std::expected<clip::ClipData, Error> load_from_path(const std::filesystem::path& dir,
                                                    const ClipDataSummary& summary);
// A lost referenced file is no error (a warning is logged).
std::expected<clip::ClipFile, Error> load_from_path(const std::filesystem::path& dir,
                                                    const ClipFileSummary& summary);

// Writes `bytes` to `path` through a hidden temporary file beside it (mode 0600) and a rename.
// Errors: InvalidPath (NoParent), Io, Persist.
std::expected<void, Error> write_atomic(const std::filesystem::path& path, base::ByteView bytes);
// The same with the content of the file `source`, read 8 KiB at a time.
std::expected<void, Error> copy_atomic(const std::filesystem::path& source,
                                       const std::filesystem::path& destination);
// Copies a file, or a directory tree (links to files copied as files, other links skipped),
// in place; a failed tree copy removes what it wrote. Errors: Io.
std::expected<void, Error> copy_path(const std::filesystem::path& source,
                                     const std::filesystem::path& destination);

// Removes a bundle directory with everything in it; nothing to do when it is not there.
struct AssetManager {
  std::filesystem::path root;
  std::expected<void, Error> delete_all_assets() const;
};

// The bytes of an app's icon (read from its file when stored on disk), or none.
std::optional<base::Bytes> asset_data(const clip::ClipApp& app);

// The first filename extension the type table lists for `type`, else "clipdata".
std::string data_file_extension(std::string_view type);

// The id for log fields: its first 8 bytes when a character ends there, else all of it.
std::string_view short_id(std::string_view id);

}  // namespace vantorel::kit::file::bundle
