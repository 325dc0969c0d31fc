#include "components/kit/file/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "components/base/fs/fd.h"
#include "components/kit/file/bundle/storage.h"

namespace vantorel::kit::file {

namespace fs = std::filesystem;
using clip::IoError;

namespace {

bool stat_following(const fs::path& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool is_directory_at(const fs::path& path) {
  struct stat st {};
  return stat_following(path, st) && S_ISDIR(st.st_mode);
}

bool is_regular_file_at(const fs::path& path) {
  struct stat st {};
  return stat_following(path, st) && S_ISREG(st.st_mode);
}

bool exists_at(const fs::path& path) {
  struct stat st {};
  return stat_following(path, st);
}

bool names_one_entry(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

std::optional<std::string> missing_bundle_entry(const fs::path& dir, std::string_view summary_file,
                                                std::string_view record_file,
                                                std::string_view record_label) {
  if (!is_directory_at(dir)) return "Not a directory";
  if (!is_regular_file_at(dir / summary_file)) return "Missing summary file";
  if (!is_regular_file_at(dir / record_file))
    return "Missing " + std::string(record_label) + " file";
  return std::nullopt;
}

std::expected<std::string, IoError> read_whole_file(const fs::path& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(IoError::from_errno(errno));
  std::string text;
  if (!base::read_to_end(fd.get(), text)) return std::unexpected(IoError::from_errno(errno));
  return text;
}

std::expected<void, IoError> create_dir_all(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return std::unexpected(IoError::from_errno(ec.value()));
  return {};
}

std::expected<void, IoError> replace_record_file(const fs::path& path, std::string_view text) {
  auto written = bundle::write_atomic(path, base::as_bytes(text));
  if (written) return {};
  if (const IoError* io = written.error().io_error()) return std::unexpected(*io);
  return std::unexpected(
      IoError::custom(clip::IoErrorKind::kInvalidInput, written.error().to_string()));
}

}  // namespace vantorel::kit::file
