#pragma once

// File references of the clip model: the identity of a file (ClipFileId), its kind
// (ClipFileType), its path (OsPath), one reference to a file (ClipFileRef) and the file asset
// that a file entry or an on-disk data blob stands for (ClipFileAsset: the file where it was
// found and, when the system stored one, its copy). Plain value types; thread-compatible. The
// operations that look at the file system block the calling thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/clip/error.h"

namespace vantorel::clip {

// The identity of a file: 64 lower-case hex digits of BLAKE3 over its name, size, kind and
// sampled content, or "local-ref:v1:" and 64 hex digits derived from its absolute path when the
// content could not be read for lack of permission. Texts read from JSON are kept as they are.
struct ClipFileId {
  std::string query;

  // The content identity: reads the path's metadata (following symbolic links) and at most
  // three runs of 1,024 bytes, or one level of a directory's listing. Fails with the I/O error
  // met, "Invalid file path, missing file name" or "Invalid file path, file name is not valid
  // utf-8 string" (kind InvalidInput), or "failed to fill whole buffer" when the file shrank.
  static std::expected<ClipFileId, IoError> from_local_path(const std::filesystem::path& path);
  // The path identity; needs no access to the file.
  static ClipFileId from_inaccessible_path(const std::filesystem::path& path);

  friend bool operator==(const ClipFileId&, const ClipFileId&) = default;
};

enum class ClipFileType : std::uint8_t { kUnknown, kFile, kDirectory, kSymlink };

// A path in the form of its system, held as UTF-8 text.
struct OsPath {
  enum class Kind : std::uint8_t { kUnix, kWindows };
  Kind kind = Kind::kUnix;
  std::string text;

  static OsPath unix_path(std::string text) { return {Kind::kUnix, std::move(text)}; }
  static OsPath windows_path(std::string text) { return {Kind::kWindows, std::move(text)}; }

  // The path resolved through the file system (absolute, links resolved) as a Unix path; the
  // given text, as a Unix path, when it cannot be resolved. Never fails.
  OsPath canonicalize() const;
  // The last non-empty component ("/" for Unix, "\" for Windows); none for an empty, blank or
  // separator-only text. Pure text operation; the view points into `text`.
  std::optional<std::string_view> file_name() const;

  friend bool operator==(const OsPath&, const OsPath&) = default;
};

// One file: its identity, where it is, its kind and its size in bytes (a directory's size is
// the sum of the regular files below it; 0 when unknown).
struct ClipFileRef {
  ClipFileId id;
  OsPath path;
  ClipFileType type = ClipFileType::kUnknown;
  std::uint64_t size = 0;

  // Describes the file at `path` (not made absolute). A file that cannot be examined or read
  // for lack of permission gets a path identity. Fails with Io (metadata, identity or size
  // failures) or InvalidFilename ("File path is not valid UTF-8 for OsPath").
  static Result<ClipFileRef> from_local_path(const std::filesystem::path& path);

  friend bool operator==(const ClipFileRef&, const ClipFileRef&) = default;
};

struct ClipFileAsset {
  ClipFileRef reference;            // the file where it was found
  std::optional<ClipFileRef> file;  // the copy the system stored, if any

  // Builds the reference of a plain path, a file URI or a stored path text, with `file` as the
  // stored copy (unchecked). Fails with the errors of LocalFilePath::from_legacy_path and
  // ClipFileRef::from_local_path.
  static Result<ClipFileAsset> create(std::string_view path, std::optional<ClipFileRef> file);

  // The stored copy when its path exists (links followed), else the reference when its path
  // exists, else nullptr.
  const ClipFileRef* actual_file() const;
  // The text of the chosen path.
  std::optional<std::string> actual_path() const;

  friend bool operator==(const ClipFileAsset&, const ClipFileAsset&) = default;
};

}  // namespace vantorel::clip
