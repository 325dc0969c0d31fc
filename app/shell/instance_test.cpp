#include "app/shell/instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>

namespace vantorel::app::shell {
namespace {

namespace fs = std::filesystem;

platform::EnvironmentReader env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("vt-inst-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Binds a Unix socket at `path` and returns its descriptor.
int bind_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(InstancePaths, LiveInTheRuntimeDirectory) {
  auto paths = instance_paths(env({{"XDG_RUNTIME_DIR", "/run/user/1000"}}));
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->directory, fs::path("/run/user/1000/vantorel"));
  EXPECT_EQ(paths->socket, fs::path("/run/user/1000/vantorel/shell.sock"));
  EXPECT_EQ(paths->lock, fs::path("/run/user/1000/vantorel/instance.lock"));
}

TEST(InstancePaths, FallBackToAPrivateTmpDirectory) {
  const auto expected = fs::path("/tmp") / ("vantorel-" + std::to_string(::geteuid()));
  for (auto vars : {std::map<std::string, std::string>{},
                    std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", ""}},
                    std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", "relative"}}}) {
    auto paths = instance_paths(env(vars));
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->directory, expected);
  }
}

TEST(InstancePaths, RefuseASocketPathTooLongForAnAddress) {
  auto paths = instance_paths(env({{"XDG_RUNTIME_DIR", "/" + std::string(100, 'x')}}));
  ASSERT_FALSE(paths);
  EXPECT_NE(paths.error().to_string().find("longer than a socket address allows"),
            std::string::npos);
}

TEST(PrepareDirectory, CreatesAPrivateDirectoryAndTightensAnOpenOne) {
  TempDir tmp;
  auto paths = *instance_paths(env({{"XDG_RUNTIME_DIR", tmp.path().string()}}));
  ASSERT_TRUE(prepare_directory(paths));
  EXPECT_EQ(mode_of(paths.directory), 0700u);
  ::chmod(paths.directory.c_str(), 0755);
  ASSERT_TRUE(prepare_directory(paths));
  EXPECT_EQ(mode_of(paths.directory), 0700u);
}

TEST(PrepareDirectory, RefusesLinksFilesAndMissingParents) {
  TempDir tmp;
  auto paths = *instance_paths(env({{"XDG_RUNTIME_DIR", tmp.path().string()}}));
  fs::create_directory(tmp.path() / "elsewhere");
  fs::create_directory_symlink(tmp.path() / "elsewhere", paths.directory);
  auto linked = prepare_directory(paths);
  ASSERT_FALSE(linked);
  EXPECT_NE(linked.error().to_string().find("symbolic link"), std::string::npos);
  fs::remove(paths.directory);
  { std::ofstream(paths.directory.string()) << "x"; }
  EXPECT_FALSE(prepare_directory(paths));
  auto missing = *instance_paths(env({{"XDG_RUNTIME_DIR", (tmp.path() / "no" / "such").string()}}));
  EXPECT_FALSE(prepare_directory(missing));
}

TEST(PrepareDirectory, RefusesAnotherUsersDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a directory to another user";
  TempDir tmp;
  auto paths = *instance_paths(env({{"XDG_RUNTIME_DIR", tmp.path().string()}}));
  fs::create_directory(paths.directory);
  ASSERT_EQ(::chown(paths.directory.c_str(), 65534, 65534), 0);
  auto result = prepare_directory(paths);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("owned by user 65534"), std::string::npos);
}

TEST(InstanceLockTest, OneHolderAtATime) {
  TempDir tmp;
  const auto lock_path = tmp.path() / "instance.lock";
  auto first = InstanceLock::try_acquire(lock_path);
  ASSERT_TRUE(first && *first);
  auto second = InstanceLock::try_acquire(lock_path);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  first->reset();
  auto third = InstanceLock::try_acquire(lock_path);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
  EXPECT_EQ(mode_of(lock_path), 0600u);
}

TEST(InstanceLockTest, RefusesALinkedLockFile) {
  TempDir tmp;
  { std::ofstream((tmp.path() / "target").string()) << ""; }
  fs::create_symlink(tmp.path() / "target", tmp.path() / "instance.lock");
  EXPECT_FALSE(InstanceLock::try_acquire(tmp.path() / "instance.lock"));
}

TEST(StaleSocket, OnlyOurOwnSocketIsRemoved) {
  TempDir tmp;
  const auto socket = tmp.path() / "shell.sock";
  EXPECT_TRUE(remove_stale_socket(socket));  // nothing there
  const int fd = bind_socket(socket);
  ::close(fd);
  EXPECT_TRUE(check_socket(socket));
  EXPECT_TRUE(remove_stale_socket(socket));
  EXPECT_FALSE(fs::exists(socket));
  { std::ofstream(socket.string()) << "not a socket"; }
  auto refused = remove_stale_socket(socket);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().to_string().find("something other than a socket"), std::string::npos);
  EXPECT_TRUE(fs::exists(socket));
  EXPECT_NE(check_socket(socket).error().to_string().find("not a socket"), std::string::npos);
}

TEST(StaleSocket, AnotherUsersSocketIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a socket to another user";
  TempDir tmp;
  const auto socket = tmp.path() / "shell.sock";
  ::close(bind_socket(socket));
  ASSERT_EQ(::lchown(socket.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(remove_stale_socket(socket));
  EXPECT_FALSE(check_socket(socket));
  EXPECT_TRUE(fs::exists(socket));
}

TEST(CheckSocket, MissingSocketMeansNoInstance) {
  TempDir tmp;
  auto result = check_socket(tmp.path() / "shell.sock");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("no instance is running"), std::string::npos);
}

TEST(CheckPeer, AcceptsThisUser) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_TRUE(check_peer(fds[0]));
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(check_peer(-1));
}

}  // namespace
}  // namespace vantorel::app::shell
