#include "components/base/fs/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "components/base/bytes.h"
#include "components/base/crypto/random.h"
#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/fs/fd.h"

namespace vantorel::base {

namespace fs = std::filesystem;

namespace {

constexpr error::KindTable<FileError::Kind, FileError::Kind::NewerFormat> kFileErrorKinds{{
    {FileError::Kind::NotFound, "NotFound"},
    {FileError::Kind::Io, "Io"},
    {FileError::Kind::NewerFormat, "NewerFormat"},
}};

}  // namespace

std::string FileError::to_string() const {
  return error::wrapped_text(kFileErrorKinds.name(kind), detail);
}

std::string FileError::debug_string() const {
  return error::quoted_debug(kFileErrorKinds.name(kind), detail);
}

namespace {

FileError io_error(const fs::path& path, std::string_view what, int err) {
  return {err == ENOENT ? FileError::Kind::NotFound : FileError::Kind::Io,
          fmt::format("{} {}: {}", what, path.string(), std::strerror(err))};
}

}  // namespace

std::expected<void, FileError> write_file_atomic(const fs::path& path, ByteView data,
                                                 const AtomicWriteOptions& options) {
  const fs::path dir = path.parent_path();
  if (options.create_parents && !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(io_error(dir, "create directory", ec.value()));
  }

  const fs::path tmp = dir / fmt::format(".{}.tmp-{:016x}", path.filename().string(), random_u64());
  UniqueFd fd(
      ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode.value_or(0666)));
  if (!fd.valid()) return std::unexpected(io_error(tmp, "create", errno));

  auto fail = [&](std::string_view what) {
    int err = errno;
    fd.close();
    ::unlink(tmp.c_str());
    return std::unexpected(io_error(tmp, what, err));
  };
  // An explicit mode must not be narrowed by the umask.
  if (options.mode && ::fchmod(fd.get(), *options.mode) != 0) return fail("chmod");
  if (!write_all(fd.get(), data)) return fail("write");
  if (!sync_fully(fd.get())) return fail("sync");
  if (!fd.close()) return fail("close");
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(io_error(path, "rename onto", err));
  }
  // The rename is durable only once the directory entry itself reaches the disk.
  sync_directory(dir);
  return {};
}

std::expected<void, FileError> write_versioned_file_atomic(const fs::path& path, ByteView data,
                                                           std::uint64_t our_version,
                                                           const FormatVersionOf& version_of,
                                                           const AtomicWriteOptions& options) {
  auto existing = read_file(path);
  if (existing) {
    if (auto theirs = version_of(*existing); theirs && *theirs > our_version) {
      return std::unexpected(
          FileError{FileError::Kind::NewerFormat,
                    fmt::format("{} has format version {}, newer than {}; left as it is",
                                path.string(), *theirs, our_version)});
    }
  } else if (existing.error().kind != FileError::Kind::NotFound) {
    return std::unexpected(existing.error());
  }
  return write_file_atomic(path, data, options);
}

std::expected<Bytes, FileError> read_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(io_error(path, "open", errno));
  Bytes out;
  if (!read_to_end(fd.get(), out)) return std::unexpected(io_error(path, "read", errno));
  return out;
}

}  // namespace vantorel::base
