// Drives the real `vantorel` program: one headless instance per test, in a temporary runtime and
// data directory, reached through its socket and through the command line.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "app/shell/client.h"
#include "app/shell/protocol.h"
#include "tests/support/subprocess.h"

extern char** environ;

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using app::shell::Client;
using app::shell::Json;
using namespace std::chrono_literals;

// A child process with its standard output readable line by line (standard error goes to a
// file, for failure messages).
class Child {
 public:
  // With `stdout_file`, standard output goes there instead of to read_line().
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
        const fs::path& stderr_file, const std::optional<fs::path>& stdout_file = std::nullopt) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_file) {
      posix_spawn_file_actions_addopen(&actions, 1, stdout_file->c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0600);
    } else {
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> env_storage;
    for (char** e = environ; *e; ++e) env_storage.emplace_back(*e);
    for (const auto& e : extra_env) env_storage.push_back(e);
    std::vector<char*> env;
    for (auto& e : env_storage) env.push_back(e.data());
    env.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  pid_t pid() const { return pid_; }

  // The next line of standard output; nullopt on end of output or after `timeout`.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Waits for the process to end; its exit status, or 128 + the signal that ended it, or
  // nullopt after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string buffer_;
};

class ShellIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("vt-int-" + std::to_string(rd()));
    runtime_dir_ = root_ / "run";
    data_dir_ = root_ / "data";
    fs::create_directories(runtime_dir_);
    fs::permissions(runtime_dir_, fs::perms::owner_all);
    socket_ = runtime_dir_ / "vantorel" / "shell.sock";
    env_ = {"XDG_RUNTIME_DIR=" + runtime_dir_.string()};
  }

  void TearDown() override {
    instance_.reset();
    if (HasFailure()) {
      std::cerr << "--- vantorel standard error ---\n" << read(stderr_file()) << "\n";
      std::cerr << "--- vantorel standard output ---\n" << read(stdout_file()) << "\n";
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path stderr_file() const { return root_ / "stderr.log"; }
  fs::path stdout_file() const { return root_ / "stdout.log"; }
  fs::path log_file() const { return data_dir_ / "logs" / "linux-app.log"; }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Starts the instance and waits until it answers on its socket.
  void start() {
    // Its standard output carries log lines: into a file, so that nothing has to read it.
    instance_ = std::make_unique<Child>(
        std::vector<std::string>{VANTOREL_EXECUTABLE, "run", "--data-dir", data_dir_.string()},
        env_, stderr_file(), stdout_file());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto client = Client::connect(socket_); client && client->call({{"op", "ping"}})) return;
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "the instance did not start listening";
  }

  Client connect() {
    auto client = Client::connect(socket_);
    EXPECT_TRUE(client) << client.error();
    return std::move(*client);
  }

  Json state() {
    auto client = connect();
    auto response = client.call({{"op", "state"}});
    EXPECT_TRUE(response);
    return (*response)["result"];
  }

  // Runs the program with `args`; standard error is folded into the output.
  testing::ProcessResult cli(const std::vector<std::string>& args, const std::string& input = {}) {
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    command += " 2>&1";
    std::vector<std::string> argv{"sh", "-c", command, VANTOREL_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = testing::run_process(argv, input, env_);
    EXPECT_TRUE(result);
    return result.value_or(testing::ProcessResult{});
  }

  fs::path root_, runtime_dir_, data_dir_, socket_;
  std::vector<std::string> env_;
  std::unique_ptr<Child> instance_;
};

TEST_F(ShellIntegrationTest, RuntimeDirectoryAndSocketArePrivate) {
  start();
  struct stat st {};
  ASSERT_EQ(::stat(socket_.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(socket_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto s = state();
  EXPECT_EQ(s["pid"], instance_->pid());
  EXPECT_EQ(s["paths"]["data"], data_dir_.string());
  EXPECT_EQ(s["paths"]["logs"], (data_dir_ / "logs").string());
  std::vector<std::string> labels;
  for (const auto& w : s["windows"]) labels.push_back(w["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"main", "quickInputCode", "quickInputEdgePanel",
                                              "quickInputFloatingWindow"}));
}

TEST_F(ShellIntegrationTest, InvokePrintsTheAnswerOrTheErrorText) {
  start();
  auto ok = cli({"invoke", "open_input_monitoring_settings"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "null\n");
  auto opened = state()["workspace_requests"];
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["subjects"][0],
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent");

  auto unknown = cli({"invoke", "no_such_command"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.out, "command no_such_command not found\n");

  auto malformed = cli({"invoke", "open_input_monitoring_settings", "{not json"});
  EXPECT_EQ(malformed.exit_code, 2);
  EXPECT_EQ(malformed.out, "vantorel: the arguments are not valid JSON\n");
}

TEST_F(ShellIntegrationTest, InvokeWithoutAnInstanceFails) {
  auto result = cli({"invoke", "open_input_monitoring_settings"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("no instance is running"), std::string::npos) << result.out;
}

TEST_F(ShellIntegrationTest, EventsArePrintedAsJsonLines) {
  start();
  Child events({VANTOREL_EXECUTABLE, "events"}, env_, stderr_file());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (state()["event_listeners"] == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  auto client = connect();
  ASSERT_EQ((*client.call({{"op", "emit"},
                           {"event", "vantorel://on_clip_refresh"},
                           {"payload", {{"count", 2}}}}))["ok"],
            true);
  ASSERT_EQ(
      (*client.call(
          {{"op", "emit"}, {"event", "vantorel://main_win_unfocused"}, {"target", "main"}}))["ok"],
      true);
  auto first = events.read_line();
  ASSERT_TRUE(first);
  EXPECT_EQ(Json::parse(*first), (Json{{"event", "vantorel://on_clip_refresh"},
                                       {"payload", {{"count", 2}}},
                                       {"target", nullptr}}));
  auto second = events.read_line();
  ASSERT_TRUE(second);
  EXPECT_EQ(Json::parse(*second)["target"], "main");
  // When the instance ends, the listener sees the end of the stream and ends too.
  ::kill(instance_->pid(), SIGTERM);
  EXPECT_EQ(instance_->wait(), 0);
  EXPECT_EQ(events.wait(), 0);
}

TEST_F(ShellIntegrationTest, SecondLaunchHandsItsArgumentsOverAndExits) {
  start();
  Child second({VANTOREL_EXECUTABLE, "run", "--data-dir", data_dir_.string(),
                "vantorel:///settings?page=about"},
               env_, stderr_file());
  EXPECT_EQ(second.wait(), 0);
  auto launches = state()["second_launches"];
  ASSERT_EQ(launches.size(), 1u);
  const auto& args = launches[0]["args"];
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], VANTOREL_EXECUTABLE);
  EXPECT_EQ(args[4], "vantorel:///settings?page=about");
  EXPECT_EQ(launches[0]["cwd"], fs::current_path().string());
  EXPECT_EQ(state()["pid"], instance_->pid());  // still the first instance
}

TEST_F(ShellIntegrationTest, PasteboardIsWrittenAsAnotherApplicationAndReadBack) {
  start();
  auto set = cli({"pasteboard", "set", "--source", "com.example.Editor", "public.utf8-plain-text",
                  "copied text"});
  EXPECT_EQ(set.exit_code, 0) << set.out;
  EXPECT_EQ(set.out, "{\"change_count\":1}\n");
  auto listing = cli({"pasteboard", "get"});
  ASSERT_EQ(listing.exit_code, 0);
  auto json = Json::parse(listing.out);
  EXPECT_EQ(json["change_count"], 1);
  ASSERT_EQ(json["items"][0].size(), 2u);
  EXPECT_EQ(json["items"][0][0]["text"], "copied text");
  EXPECT_EQ(json["items"][0][1]["type"], "org.nspasteboard.source");

  const std::string binary("\x89PNG\r\n\x1a\n\0\xff", 10);
  { std::ofstream(root_ / "image.png", std::ios::binary) << binary; }
  auto file = cli({"pasteboard", "set", "public.png", "--file", (root_ / "image.png").string()});
  EXPECT_EQ(file.exit_code, 0) << file.out;
  auto raw = cli({"pasteboard", "get", "public.png"});
  EXPECT_EQ(raw.exit_code, 0);
  EXPECT_EQ(raw.out, binary);
  auto missing = cli({"pasteboard", "get", "public.utf8-plain-text"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "vantorel: the pasteboard has no data of type public.utf8-plain-text\n");
}

TEST_F(ShellIntegrationTest, BadInputGetsErrorsAndNeverHurtsTheInstance) {
  start();
  auto client = connect();
  struct Case {
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{\"id\":1,\"op\":\"teleport\"}\n", "unknown op: teleport"},
      {"{\"op\":\"invoke\",\"command\":\n", "malformed request: not JSON"},
      {std::string("\x00\x01\xff\xfe\xfd garbage\n", 15), "malformed request: not JSON"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\n",
       "request nested deeper than 128 levels"},
      {"{\"id\":2,\"op\":\"invoke\",\"command\":\"no_such_command\"}\n",
       "command no_such_command not found"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(client.send_raw(c.bytes));
    auto answer = client.receive();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["ok"], false);
    EXPECT_EQ((*answer)["error"], c.error);
  }
  // A request larger than the limit is answered and ends that connection only.
  auto big = connect();
  ASSERT_TRUE(big.send_raw(std::string(app::shell::kMaxRequestBytes + 10, 'x')));
  auto answer = big.receive();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["error"], "request too large (more than 33554432 bytes)");
  EXPECT_EQ(big.receive().error(), "connection closed");
  EXPECT_TRUE(client.call({{"op", "ping"}}));
  EXPECT_EQ(state()["pid"], instance_->pid());
}

TEST_F(ShellIntegrationTest, TerminationSignalCleansUpAndAllowsARestart) {
  start();
  ::kill(instance_->pid(), SIGTERM);
  EXPECT_EQ(instance_->wait(), 0);
  EXPECT_FALSE(fs::exists(socket_));
  start();  // the lock was released and nothing stale is in the way
  auto client = connect();
  ASSERT_EQ((*client.call({{"op", "quit"}}))["ok"], true);
  EXPECT_EQ(instance_->wait(), 0);
}

TEST_F(ShellIntegrationTest, InterruptAlsoEndsCleanly) {
  start();
  ::kill(instance_->pid(), SIGINT);
  EXPECT_EQ(instance_->wait(), 0);
  EXPECT_FALSE(fs::exists(socket_));
}

TEST_F(ShellIntegrationTest, AKilledInstanceLeavesNothingThatBlocksTheNext) {
  start();
  ::kill(instance_->pid(), SIGKILL);
  EXPECT_EQ(instance_->wait(), 128 + SIGKILL);
  EXPECT_TRUE(fs::exists(socket_));  // left behind
  start();
  EXPECT_TRUE(connect().call({{"op", "ping"}}));
}

TEST_F(ShellIntegrationTest, LogsToStandardOutputAndItsLogFile) {
  start();
  ::kill(instance_->pid(), SIGTERM);
  ASSERT_EQ(instance_->wait(), 0);
  const auto file = read(log_file());
  EXPECT_EQ(file, read(stdout_file()));
  EXPECT_NE(file.find(" I linux/app Vantorel.lifecycle shell.listening msg="), std::string::npos)
      << file;
  EXPECT_NE(file.find("Vantorel.lifecycle shell.exit_requested"), std::string::npos) << file;
  EXPECT_NE(file.find("Vantorel.lifecycle shell.stopped"), std::string::npos) << file;
}

TEST_F(ShellIntegrationTest, LogLevelOffWritesNothing) {
  env_.push_back("VANTOREL_LOG=off");
  start();
  ::kill(instance_->pid(), SIGTERM);
  ASSERT_EQ(instance_->wait(), 0);
  EXPECT_EQ(read(log_file()), "");
  EXPECT_EQ(read(stdout_file()), "");
}

TEST_F(ShellIntegrationTest, RefusesARuntimeDirectoryOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a directory to another user";
  fs::create_directories(socket_.parent_path());
  ASSERT_EQ(::chown(socket_.parent_path().c_str(), 65534, 65534), 0);
  auto result = cli({"run", "--data-dir", data_dir_.string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("owned by user 65534"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace vantorel
