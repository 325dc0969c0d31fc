#pragma once

// Crash-safe file replacement: the new content goes to a temporary file beside the target, is
// flushed to disk and then renamed over the target, so a reader sees either the old or the new
// file, never a mix. Thread-safe (no shared state).

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "components/base/bytes.h"

namespace vantorel::base {

struct FileError {
  enum class Kind {
    NotFound,     // the file does not exist
    Io,           // the operating system refused (detail holds path and reason)
    NewerFormat,  // the file on disk is in a format newer than this program knows
  };
  Kind kind;
  std::string detail;

  // "Io: <detail>" and the like.
  std::string to_string() const;
  // "Io(\"<detail>\")" and the like.
  std::string debug_string() const;
};

struct AtomicWriteOptions {
  // Permission bits of the new file; by default 0666 filtered by the process umask.
  std::optional<mode_t> mode;
  // Create missing parent directories (mode 0755 filtered by the umask).
  bool create_parents = false;
};

// Replaces `path` with `data`. On failure the old file is untouched and no temporary is left.
[[nodiscard]] std::expected<void, FileError> write_file_atomic(
    const std::filesystem::path& path, ByteView data, const AtomicWriteOptions& options = {});

// Reads the format version a stored file declares; nullopt when it declares none (or cannot be
// read), in which case the file may be replaced.
using FormatVersionOf = std::function<std::optional<std::uint64_t>(ByteView existing)>;

// Like write_file_atomic, but refuses with NewerFormat when the existing file declares a format
// version above `our_version`: a file written by a newer program is never overwritten.
[[nodiscard]] std::expected<void, FileError> write_versioned_file_atomic(
    const std::filesystem::path& path, ByteView data, std::uint64_t our_version,
    const FormatVersionOf& version_of, const AtomicWriteOptions& options = {});

// The whole content of a file; NotFound when it is missing.
[[nodiscard]] std::expected<Bytes, FileError> read_file(const std::filesystem::path& path);

}  // namespace vantorel::base
