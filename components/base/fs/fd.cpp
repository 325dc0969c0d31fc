#include "components/base/fs/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vantorel::base {

namespace {

// Reads into the spare room at the end of `out`, growing it only when there is none.
template <class Buffer>
bool read_to_end_into(int fd, Buffer& out) {
  constexpr std::size_t kChunk = 64 * 1024;
  // Sized up front, a regular file is read without growing `out` again, so no copy of what was
  // read is left behind in freed memory (the content may be a secret).
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(out.size() + static_cast<std::size_t>(st.st_size) + 1);
  }
  for (;;) {
    const std::size_t used = out.size();
    const std::size_t room = out.capacity() > used ? out.capacity() - used : kChunk;
    out.resize(used + room);
    const ssize_t n = ::read(fd, out.data() + used, room);
    out.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() { return std::exchange(fd_, -1); }

bool UniqueFd::close() {
  if (fd_ < 0) return true;
  return ::close(release()) == 0;
}

bool write_all(int fd, ByteView data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool read_to_end(int fd, Bytes& out) { return read_to_end_into(fd, out); }
bool read_to_end(int fd, std::string& out) { return read_to_end_into(fd, out); }

bool sync_fully(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
  return ::fsync(fd) == 0;
}

void sync_directory(const std::filesystem::path& dir) {
  UniqueFd d(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.valid()) (void)sync_fully(d.get());
}

}  // namespace vantorel::base
