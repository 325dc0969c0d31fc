#pragma once

// The plan of a stream pack that is produced while it is uploaded: the tar entries in their final
// order with their sizes, the exact length of the tar stream, every source file held open from
// planning until it has been written, a fingerprint of each open file to tell whether it changed,
// and the temporary directories of the attempt. A plan has one owner at a time and is moved, never
// shared; not thread-safe. Planning reads no file content, only listings and metadata.

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/base/fs/fd.h"
#include "components/clip/error.h"
#include "components/kit/file/pack/error.h"

namespace vantorel::kit::file::pack {

// The path of one entry inside a pack, relative to the bundle root. Built by planning code from
// normal components only; the tar writer checks that again before it writes one. Ordered
// component by component (each compared as bytes), so a directory comes directly before what it
// holds: "a" < "a/b" < "a b". Plain value.
class PackPath {
 public:
  explicit PackPath(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }
  // The path as stored in a tar header: its components joined by '/'.
  const std::string& text() const { return path_.native(); }

  friend std::strong_ordering operator<=>(const PackPath& a, const PackPath& b);
  friend bool operator==(const PackPath& a, const PackPath& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

 private:
  std::filesystem::path path_;
};

// What identifies the state of an open file: size, modification time and identity.
struct SourceFingerprint {
  std::uint64_t len = 0;
  std::optional<std::chrono::system_clock::time_point> modified;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t mtime = 0;
  std::int64_t mtime_nsec = 0;

  // From the metadata of the open `fd` (never its path). Errors: the metadata query.
  static std::expected<SourceFingerprint, clip::IoError> capture(int fd);

  // "SourceFingerprint { len: 5, modified: Some(<secs>.<nanos>), device: .., inode: ..,
  // mtime: .., mtime_nsec: .. }".
  std::string debug() const;

  friend bool operator==(const SourceFingerprint&, const SourceFingerprint&) = default;
};

// One source file of a pack, open read-only since planning. The pack reads it only through
// `file`; destroying the source closes it.
struct PreparedSource {
  std::uint64_t len = 0;  // the size at planning, which the tar header declares
  SourceFingerprint fingerprint;
  base::UniqueFd file;

  // Succeeds when the open file's fingerprint still equals the one taken at planning: moving or
  // replacing the file at its path is no change, writing into it is. Errors: Io (the metadata
  // query), SourceChangedDuringPack "same-handle fingerprint changed: initial={}, final={}".
  std::expected<void, Error> validate_final() const;
};

using PreparedSourceId = std::uint32_t;

// One entry while a bundle is collected: a regular file with its source, or a directory.
struct PreparedEntry {
  PackPath path;
  std::optional<PreparedSource> source;
  bool is_file = false;
};

// Collected entries in pack order; owns the open files.
using CollectedEntries = std::map<PackPath, PreparedEntry>;

// Adds every regular file and directory below `dir`, recursively, keyed by its path relative to
// `root`; symbolic links, and anything neither file nor directory, are skipped. Each regular
// file is opened and fingerprinted now. An entry already in `entries` is replaced. Errors
// (entries added before one stay in `entries`): Io (listing, file type, open, metadata; "invalid
// logical pack path: {}" for a relative path that is empty or not made of normal components),
// StripPrefix (`root` is not a prefix of `dir`).
std::expected<void, Error> collect_root_entries(const std::filesystem::path& dir,
                                                const std::filesystem::path& root,
                                                CollectedEntries& entries);

// One tar entry of the plan: `len` is the file size, 0 for a directory.
struct PackEntry {
  PackPath path;
  std::uint64_t len = 0;
  bool is_file = false;
};

struct PackPlan {
  std::vector<PackEntry> entries;  // in tar order
  std::uint64_t tar_len = 0;       // the exact length of the tar stream the entries make
};

// The tar stream's length for `entries`: per entry a 512-byte header, the data padded to 512
// bytes and, for a path over 100 bytes, a GNU long-name record; then the 1,024-byte end marker.
std::uint64_t planned_tar_len(const std::vector<PackEntry>& entries);

// The temporary directories of one pack attempt, each removed with its contents by cleanup() or,
// ignoring errors, when the list is destroyed. Move-only.
class AttemptArtifacts {
 public:
  AttemptArtifacts() = default;
  AttemptArtifacts(AttemptArtifacts&&) noexcept = default;
  AttemptArtifacts& operator=(AttemptArtifacts&& other) noexcept;
  ~AttemptArtifacts();

  void add(std::filesystem::path dir) { dirs_.push_back(std::move(dir)); }
  const std::vector<std::filesystem::path>& dirs() const { return dirs_; }

  // Removes the directories in order; the first failure stops it and is returned (the rest are
  // then removed ignoring errors).
  std::expected<void, clip::IoError> cleanup() &&;

 private:
  void remove_quietly() noexcept;
  std::vector<std::filesystem::path> dirs_;
};

// A plan ready to be written. Destroying it closes every source and removes the artifacts,
// ignoring removal errors. Move-only.
struct PreparedPack {
  PackPlan plan;
  std::vector<std::optional<PreparedSourceId>> bindings;  // one per plan entry
  std::vector<PreparedSource> sources;                    // in the order of the file entries
  AttemptArtifacts artifacts;

  // Takes the entries in pack order; opens and reads nothing. Errors: Io, "too many prepared pack
  // sources" (2^32 files or more).
  static std::expected<PreparedPack, Error> assemble(CollectedEntries entries);

  // For a plan that will not be written: closes the sources and removes the artifacts. Errors:
  // the first failed removal.
  std::expected<void, clip::IoError> cleanup() &&;
};

}  // namespace vantorel::kit::file::pack
