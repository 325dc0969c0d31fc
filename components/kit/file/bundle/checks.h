#pragma once

// Looking at a clip bundle as a whole: whether it still matches its summary, opening the bundle
// of a known summary only when it is sound, reading a summary file by itself, whether a file
// entry's file lies inside its bundle, bringing outside files into the bundle before it leaves
// the device, and maps of files by their file-system identity. Synchronous; no locks.

#include <expected>
#include <filesystem>
#include <map>
#include <string>

#include "components/kit/file/bundle/storage.h"

namespace vantorel::kit::file::bundle {

// Errors: InvalidSummaryFiled (empty id, then empty descriptor), InvalidPath NotExists (no data
// file, or a ".clipdata" file whose size differs from the summary's), the load's errors.
std::expected<void, Error> validate(const ClipDataSummary& data, const std::filesystem::path& dir);
// Errors: InvalidSummaryFiled, InvalidPath NotExists (no ".clipfile", neither copy nor
// referenced file, or a size other than the summary's), the load's errors.
std::expected<void, Error> validate(const ClipFileSummary& file, const std::filesystem::path& dir);

// Whether the bundle's directory exists and every entry of its summary checks out.
bool is_valid(const ClipBundle& bundle);

// The bundle `<root>/<id>.clipbundle` of `summary`, when it is there and sound. Errors:
// InvalidPath NotDir (missing), InvalidBundle with the clip id (unsound), the opening's errors.
std::expected<ClipBundle, Error> try_load_exist_bundle(const ClipSummary& summary,
                                                       const std::filesystem::path& root);

// The summary in the summary file at `path` (no icon attached). Errors: InvalidPath NotFile, Io,
// Json.
std::expected<ClipSummary, Error> summary_try_from(const std::filesystem::path& path);

// Whether the entry's actual file (the copy in the bundle, else the referenced file) resolves to
// a path inside the bundle; false when neither exists. Errors: Io (resolving).
std::expected<bool, Error> is_in_bundle(const clip::ClipFile& file, const ClipBundle& bundle);

// Moves or copies into "files/" every referenced file that lies outside the bundle (None and
// Link change nothing). Reference files and the summary stay as they are: loading finds the
// files by name. Stops at the first failure; what was placed before stays.
std::expected<void, Error> make_self_contained(const ClipBundle& bundle, FileAction action);

// Regular files by file-system identity ("inode-<device>-<inode>") to their absolute paths.
class PathMap {
 public:
  // The file at `path`, or every regular file below the directory at `path` (hidden entries,
  // links and unreadable entries passed over). Errors: InvalidPath NotAbsolute, NotFileOrDir;
  // Io.
  static std::expected<PathMap, Error> try_from(const std::filesystem::path& path);

  const std::map<std::string, std::filesystem::path>& files() const { return files_; }

 private:
  std::map<std::string, std::filesystem::path> files_;
  friend std::expected<void, Error> add_tree(PathMap&, const std::filesystem::path&, bool);
};

}  // namespace vantorel::kit::file::bundle
