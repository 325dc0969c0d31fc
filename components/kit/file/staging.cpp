#include "components/kit/file/staging.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "components/base/text/display.h"
#include "components/kit/file/temp_names.h"

namespace vantorel::kit::file {
namespace {

namespace fs = std::filesystem;

fs::path parent_of(const fs::path& destination) {
  const fs::path parent = destination.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Creates a fresh hidden directory `<prefix>XXXXXX` in `parent`, never reusing a name.
std::expected<fs::path, clip::IoError> make_unique_dir(const fs::path& parent,
                                                       std::string_view prefix) {
  for (;;) {
    const fs::path dir = parent / random_temp_name(prefix);
    if (::mkdir(dir.c_str(), 0777) == 0) return dir;
    if (errno != EEXIST) return std::unexpected(clip::IoError::from_errno(errno));
  }
}

std::expected<void, clip::IoError> rename_path(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(clip::IoError::from_errno(errno));
  }
  return {};
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

}  // namespace

std::string PublishError::to_string() const {
  if (const auto* preserved = std::get_if<DestinationPreserved>(&value_)) {
    return fmt::format("publication failed, destination preserved: {}",
                       preserved->error.to_string());
  }
  const auto& failed = std::get<RollbackFailed>(value_);
  return fmt::format(
      "publication failed ({}) and rollback also failed ({}); the previous contents are retained "
      "in an owned backup directory (path redacted from logs)",
      failed.publish_error.to_string(), failed.rollback_error.to_string());
}

clip::IoError PublishError::to_io_error() const {
  if (const auto* preserved = std::get_if<DestinationPreserved>(&value_)) return preserved->error;
  return clip::IoError::custom(clip::IoErrorKind::kOther, to_string());
}

std::expected<StagingDir, clip::IoError> StagingDir::create_beside(const fs::path& destination) {
  const fs::path parent = parent_of(destination);
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(clip::IoError::from_errno(ec.value()));
  auto temp = make_unique_dir(parent, ".vn-staging-");
  if (!temp) return std::unexpected(temp.error());
  const fs::path name = destination.filename();
  if (name.empty() || name == "." || name == "..") {
    remove_quietly(*temp);
    return std::unexpected(clip::IoError::custom(
        clip::IoErrorKind::kOther,
        "destination has no file name: " + base::text::debug_text(destination.string())));
  }
  const fs::path path = *temp / name;
  if (::mkdir(path.c_str(), 0777) != 0) {
    const clip::IoError error = clip::IoError::from_errno(errno);
    remove_quietly(*temp);
    return std::unexpected(error);
  }
  return StagingDir(std::move(*temp), path);
}

StagingDir::StagingDir(StagingDir&& other) noexcept
    : temp_(std::move(other.temp_)), path_(std::move(other.path_)) {
  other.temp_.clear();
}

StagingDir::~StagingDir() {
  if (!temp_.empty()) remove_quietly(temp_);
}

std::expected<void, PublishError> StagingDir::publish(const fs::path& destination) && {
  const auto result = [&]() -> std::expected<void, PublishError> {
    struct stat st {};
    if (::lstat(destination.c_str(), &st) != 0) {
      if (auto moved = rename_path(path_, destination); !moved) {
        return std::unexpected(PublishError(PublishError::DestinationPreserved{moved.error()}));
      }
      return {};
    }
    auto backup = make_unique_dir(parent_of(destination), ".vn-backup-");
    if (!backup) {
      return std::unexpected(PublishError(PublishError::DestinationPreserved{backup.error()}));
    }
    const fs::path previous = *backup / "previous";
    if (auto set_aside = rename_path(destination, previous); !set_aside) {
      remove_quietly(*backup);
      return std::unexpected(PublishError(PublishError::DestinationPreserved{set_aside.error()}));
    }
    auto moved = rename_path(path_, destination);
    if (moved) {
      remove_quietly(*backup);
      return {};
    }
    if (auto restored = rename_path(previous, destination); restored) {
      remove_quietly(*backup);
      return std::unexpected(PublishError(PublishError::DestinationPreserved{moved.error()}));
    } else {
      return std::unexpected(
          PublishError(PublishError::RollbackFailed{previous, moved.error(), restored.error()}));
    }
  }();
  remove_quietly(temp_);
  temp_.clear();
  return result;
}

}  // namespace vantorel::kit::file
