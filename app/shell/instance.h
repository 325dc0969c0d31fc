#pragma once

// Where the running instance listens and how one instance is told from another: a private
// directory in $XDG_RUNTIME_DIR (or, without one, /tmp/vantorel-<uid>) holding the instance
// lock and the command socket. Only the user who owns the directory may use it: a directory,
// lock or socket that belongs to someone else, or that is a symbolic link, is refused.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "components/base/fs/fd.h"
#include "components/platform/app_paths.h"

namespace vantorel::app::shell {

struct InstanceError {
  std::string detail;

  std::string to_string() const { return detail; }
};

struct InstancePaths {
  std::filesystem::path directory;
  std::filesystem::path lock;    // held by the running instance for its whole life
  std::filesystem::path socket;  // the command socket
};

// The paths, from the environment. $XDG_RUNTIME_DIR counts only when it is an absolute path.
// Errors: the socket path would not fit a socket address.
[[nodiscard]] std::expected<InstancePaths, InstanceError> instance_paths(
    const platform::EnvironmentReader& environment);

// Creates the directory (mode 0700) when missing and checks it: a real directory, owned by
// this user; group and other permissions are taken away if present. Errors: any refusal.
[[nodiscard]] std::expected<void, InstanceError> prepare_directory(const InstancePaths& paths);

// The lock that makes one process the running instance. Released when destroyed. Move-only;
// not thread-safe.
class InstanceLock {
 public:
  // Takes the lock without waiting. nullopt when another process holds it. Errors: the lock
  // file cannot be opened or is not this user's regular file.
  [[nodiscard]] static std::expected<std::optional<InstanceLock>, InstanceError> try_acquire(
      const std::filesystem::path& path);

  InstanceLock(InstanceLock&&) noexcept = default;
  InstanceLock& operator=(InstanceLock&&) noexcept = default;

 private:
  explicit InstanceLock(base::UniqueFd fd) : fd_(std::move(fd)) {}
  base::UniqueFd fd_;  // closing the descriptor releases the lock
};

// Removes a socket left behind by an instance that ended without cleaning up. Only a socket
// owned by this user is removed; a missing one is fine. Errors: something else is there.
[[nodiscard]] std::expected<void, InstanceError> remove_stale_socket(
    const std::filesystem::path& socket);

// Checks the socket before connecting: it exists, is a socket and belongs to this user.
[[nodiscard]] std::expected<void, InstanceError> check_socket(const std::filesystem::path& socket);

// Checks the process at the other end of a connected Unix socket: it runs as this user.
[[nodiscard]] std::expected<void, InstanceError> check_peer(int fd);

}  // namespace vantorel::app::shell
