#include "app/shell/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

namespace vantorel::app::shell {

namespace {

std::string os_error(int error) { return std::strerror(error); }

InstanceError refuse(const std::filesystem::path& path, std::string_view why) {
  return InstanceError{fmt::format("{}: {}", path.string(), why)};
}

}  // namespace

std::expected<InstancePaths, InstanceError> instance_paths(
    const platform::EnvironmentReader& environment) {
  std::filesystem::path directory;
  auto runtime_dir = environment("XDG_RUNTIME_DIR");
  if (runtime_dir && !runtime_dir->empty() && std::filesystem::path(*runtime_dir).is_absolute()) {
    directory = std::filesystem::path(*runtime_dir) / "vantorel";
  } else {
    // Without a runtime directory, a private directory of our own in /tmp stands in for it.
    directory = std::filesystem::path("/tmp") / fmt::format("vantorel-{}", ::geteuid());
  }
  InstancePaths paths{directory, directory / "instance.lock", directory / "shell.sock"};
  if (paths.socket.string().size() >= sizeof(sockaddr_un::sun_path)) {
    return std::unexpected(InstanceError{
        fmt::format("the socket path {} is longer than a socket address allows ({} bytes)",
                    paths.socket.string(), sizeof(sockaddr_un::sun_path) - 1)});
  }
  return paths;
}

std::expected<void, InstanceError> prepare_directory(const InstancePaths& paths) {
  const auto& dir = paths.directory;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(refuse(dir, "cannot create the directory: " + os_error(errno)));
  }
  // Opened without following links, so the checks and the chmod apply to what is really there.
  const base::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    return std::unexpected(refuse(dir, errno == ELOOP || errno == ENOTDIR
                                           ? "not a directory (or a symbolic link)"
                                           : "cannot open the directory: " + os_error(errno)));
  }
  struct stat st {};
  std::expected<void, InstanceError> result;
  if (::fstat(fd.get(), &st) != 0) {
    result = std::unexpected(refuse(dir, "cannot inspect the directory: " + os_error(errno)));
  } else if (st.st_uid != ::geteuid()) {
    result = std::unexpected(refuse(
        dir, fmt::format("owned by user {}, not by this user ({})", st.st_uid, ::geteuid())));
  } else if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
    result = std::unexpected(refuse(dir, "cannot make the directory private: " + os_error(errno)));
  }
  return result;
}

std::expected<std::optional<InstanceLock>, InstanceError> InstanceLock::try_acquire(
    const std::filesystem::path& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return std::unexpected(refuse(path, "cannot open the lock: " + os_error(errno)));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    return std::unexpected(refuse(path, "the lock is not this user's regular file"));
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
    return std::unexpected(refuse(path, "cannot take the lock: " + os_error(errno)));
  }
  return std::optional<InstanceLock>(InstanceLock(std::move(fd)));
}

std::expected<void, InstanceError> remove_stale_socket(const std::filesystem::path& socket) {
  struct stat st {};
  if (::lstat(socket.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(refuse(socket, "cannot inspect: " + os_error(errno)));
  }
  if (!S_ISSOCK(st.st_mode))
    return std::unexpected(refuse(socket, "something other than a socket is there"));
  if (st.st_uid != ::geteuid())
    return std::unexpected(refuse(socket, "the socket belongs to another user"));
  if (::unlink(socket.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(refuse(socket, "cannot remove the old socket: " + os_error(errno)));
  }
  return {};
}

std::expected<void, InstanceError> check_socket(const std::filesystem::path& socket) {
  struct stat st {};
  if (::lstat(socket.c_str(), &st) != 0) {
    return std::unexpected(refuse(
        socket, errno == ENOENT ? "no instance is running" : "cannot inspect: " + os_error(errno)));
  }
  if (!S_ISSOCK(st.st_mode)) return std::unexpected(refuse(socket, "not a socket"));
  if (st.st_uid != ::geteuid())
    return std::unexpected(refuse(socket, "the socket belongs to another user"));
  return {};
}

std::expected<void, InstanceError> check_peer(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
    return std::unexpected(InstanceError{"cannot read the peer's credentials: " + os_error(errno)});
  }
  if (cred.uid != ::geteuid()) {
    return std::unexpected(
        InstanceError{fmt::format("the peer runs as user {}, not as this user", cred.uid)});
  }
  return {};
}

}  // namespace vantorel::app::shell
