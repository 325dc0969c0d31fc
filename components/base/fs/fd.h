#pragma once

// Owned POSIX file descriptors and the loops around read(2), write(2) and fsync(2) that every
// component touching files needs: interrupted calls are retried and short transfers continued.

#include <filesystem>
#include <string>

#include "components/base/bytes.h"

namespace vantorel::base {

// Owns one file descriptor and closes it when destroyed; -1 means none. Move-only; not
// thread-safe (one owner uses it at a time).
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor to the caller, who closes it from now on.
  [[nodiscard]] int release();
  // Closes the descriptor now (true when there is none). False, with errno set, when close(2)
  // reports an error, which for a written file can be the first sign that data did not reach it;
  // the descriptor is released either way.
  bool close();

 private:
  int fd_ = -1;
};

// Writes all of `data`, continuing after short writes and retrying interrupted ones. False, with
// errno set, when a write fails; part of the data may have been written then.
[[nodiscard]] bool write_all(int fd, ByteView data);

// Appends everything from the current position to the end of the file to `out`, retrying
// interrupted reads. It reads straight into `out`, sized up front for a regular file, so no other
// buffer keeps a copy of what was read (the caller can wipe a secret completely). False, with
// errno set, when a read fails; `out` then holds what was read before.
[[nodiscard]] bool read_to_end(int fd, Bytes& out);
[[nodiscard]] bool read_to_end(int fd, std::string& out);

// Flushes the file's data and metadata to stable storage: F_FULLFSYNC where the platform has it
// (on macOS plain fsync only reaches the drive's cache), fsync otherwise. False, with errno set,
// on failure.
[[nodiscard]] bool sync_fully(int fd);

// Flushes the directory `dir` ("" for the current one) so that entries created or renamed in it
// survive a crash. Best effort: a failure is not reported, since the caller could do nothing
// about it.
void sync_directory(const std::filesystem::path& dir);

}  // namespace vantorel::base
