#include "components/base/fs/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "components/base/bytes.h"
#include "components/base/crypto/random.h"

namespace vantorel::base {

namespace fs = std::filesystem;

std::string FileError::to_string() const {
  switch (kind) {
    case Kind::NotFound:
      return "NotFound: " + detail;
    case Kind::Io:
      return "Io: " + detail;
    case Kind::NewerFormat:
      return "NewerFormat: " + detail;
  }
  return detail;
}

namespace {

FileError io_error(const fs::path& path, std::string_view what, int err) {
  return {err == ENOENT ? FileError::Kind::NotFound : FileError::Kind::Io,
          fmt::format("{} {}: {}", what, path.string(), std::strerror(err))};
}

// Closes the descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool write_all(int fd, ByteView data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is durable only once the directory entry itself reaches the disk.
void sync_directory(const fs::path& dir) {
  Fd d(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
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

  const fs::path tmp =
      dir / fmt::format(".{}.tmp-{:016x}", path.filename().string(), random_u64());
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options.mode.value_or(0666)));
  if (fd.get() < 0) return std::unexpected(io_error(tmp, "create", errno));

  auto fail = [&](std::string_view what) {
    int err = errno;
    ::close(fd.release());
    ::unlink(tmp.c_str());
    return std::unexpected(io_error(tmp, what, err));
  };
  // An explicit mode must not be narrowed by the umask.
  if (options.mode && ::fchmod(fd.get(), *options.mode) != 0) return fail("chmod");
  if (!write_all(fd.get(), data)) return fail("write");
  if (::fsync(fd.get()) != 0) return fail("sync");
  if (::close(fd.release()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(io_error(tmp, "close", err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return std::unexpected(io_error(path, "rename onto", err));
  }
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
      return std::unexpected(FileError{
          FileError::Kind::NewerFormat,
          fmt::format("{} has format version {}, newer than {}; left as it is", path.string(),
                      *theirs, our_version)});
    }
  } else if (existing.error().kind != FileError::Kind::NotFound) {
    return std::unexpected(existing.error());
  }
  return write_file_atomic(path, data, options);
}

std::expected<Bytes, FileError> read_file(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(io_error(path, "open", errno));
  Bytes out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(path, "read", errno));
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

}  // namespace vantorel::base
