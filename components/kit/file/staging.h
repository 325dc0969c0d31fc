#pragma once

// A directory prepared beside its destination and swapped into place by renames: whatever stood
// at the destination is set aside until the swap has worked, and put back when it has not. The
// staging and backup directories are hidden siblings of the destination, so every rename stays
// on one file system. Synchronous; one owner at a time.

#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "components/clip/error.h"

namespace vantorel::kit::file {

// Why a publication failed.
class PublishError {
 public:
  struct DestinationPreserved {
    clip::IoError error;
  };
  struct RollbackFailed {
    std::filesystem::path backup;  // the previous contents, kept; never shown in texts
    clip::IoError publish_error;
    clip::IoError rollback_error;
  };

  explicit PublishError(DestinationPreserved v) : value_(std::move(v)) {}
  explicit PublishError(RollbackFailed v) : value_(std::move(v)) {}

  const std::variant<DestinationPreserved, RollbackFailed>& value() const { return value_; }
  // "publication failed, destination preserved: {error}" or the rollback text.
  std::string to_string() const;
  // As an I/O error: the carried error itself, or one of kind other with the rollback text.
  clip::IoError to_io_error() const;

 private:
  std::variant<DestinationPreserved, RollbackFailed> value_;
};

class StagingDir {
 public:
  // Makes `.vn-staging-XXXXXX/<name>` beside `destination`, `<name>` being its last component.
  // Errors: creating the parent or the directories; kind other for a destination without a
  // last component (nothing stays on disk then).
  static std::expected<StagingDir, clip::IoError> create_beside(
      const std::filesystem::path& destination);

  StagingDir(StagingDir&& other) noexcept;
  StagingDir& operator=(StagingDir&&) = delete;
  StagingDir(const StagingDir&) = delete;
  // Discarding an unpublished staging directory removes it with its contents.
  ~StagingDir();

  // The directory the caller fills.
  const std::filesystem::path& path() const { return path_; }

  // Moves the filled directory to `destination`, replacing what stands there only once the move
  // has worked. The staging directory is gone afterwards, whatever the outcome.
  std::expected<void, PublishError> publish(const std::filesystem::path& destination) &&;

 private:
  StagingDir(std::filesystem::path temp, std::filesystem::path path)
      : temp_(std::move(temp)), path_(std::move(path)) {}
  std::filesystem::path temp_;
  std::filesystem::path path_;
};

}  // namespace vantorel::kit::file
