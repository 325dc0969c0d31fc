// Drives the real `vantorel` program: one headless instance per test, in a temporary runtime and
// data directory, reached through its socket and through the command line.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "app/shell/client.h"
#include "app/shell/protocol.h"
#include "tests/support/subprocess.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using app::shell::Client;
using app::shell::Json;
using testing::ChildProcess;
using namespace std::chrono_literals;

// Every program runs with a home, XDG directories and runtime directory of its own under the
// test's temporary root, and without the session bus: whatever the user's session has set, no
// test may reach the user's directories, bus or running instance. Helpers that fail end the
// test (callers wrap them in ASSERT_NO_FATAL_FAILURE or check what they return).
class ShellIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("vt-int-" + std::to_string(rd()));
    runtime_dir_ = root_ / "run";
    data_dir_ = root_ / "data";
    const auto home = root_ / "home";
    fs::create_directories(runtime_dir_);
    fs::permissions(runtime_dir_, fs::perms::owner_all);
    socket_ = runtime_dir_ / "vantorel" / "shell.sock";
    env_ = {"XDG_RUNTIME_DIR=" + runtime_dir_.string(),
            "HOME=" + home.string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "XDG_STATE_HOME=" + (home / "state").string()};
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

  std::vector<std::string> child_environment() const {
    return testing::environment_with(
        env_, {"DBUS_SESSION_BUS_ADDRESS", "VANTOREL_LOG", "VANTOREL_NO_BLUR_DISMISS"});
  }

  // Starts the program with `args`; its standard output is read with read_line() unless it goes
  // to `stdout_file`, its standard error goes to stderr_file().
  std::optional<ChildProcess> spawn(std::vector<std::string> args,
                                    std::optional<fs::path> stdout_file = std::nullopt) {
    args.insert(args.begin(), VANTOREL_EXECUTABLE);
    auto child = ChildProcess::start({.argv = std::move(args),
                                      .env = child_environment(),
                                      .stdout_file = std::move(stdout_file),
                                      .stderr_file = stderr_file()});
    if (!child) {
      ADD_FAILURE() << child.error();
      return std::nullopt;
    }
    return std::move(*child);
  }

  // Starts the instance and waits until it answers on its socket.
  void start() {
    // Its standard output carries log lines: into a file, so that nothing has to read it.
    instance_ = spawn({"run", "--data-dir", data_dir_.string()}, stdout_file());
    ASSERT_TRUE(instance_);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (auto client = Client::connect(socket_); client && client->call({{"op", "ping"}})) return;
      ASSERT_FALSE(instance_->wait(0ms)) << "the instance ended early";
      std::this_thread::sleep_for(20ms);
    }
    FAIL() << "the instance did not start listening";
  }

  std::expected<Client, std::string> connect() { return Client::connect(socket_); }

  // The response to `request`; a response that says why when the exchange itself fails.
  static Json call(Client& client, Json request) {
    auto response = client.call(std::move(request));
    if (!response) {
      ADD_FAILURE() << "the exchange failed: " << response.error();
      return Json{{"ok", nullptr}, {"exchange_failed", response.error()}};
    }
    return *response;
  }

  Json state() {
    auto client = connect();
    if (!client) {
      ADD_FAILURE() << client.error();
      return Json::object();
    }
    return call(*client, {{"op", "state"}})["result"];
  }

  // Runs the program with `args` to its end; standard error is folded into the output.
  testing::ProcessResult cli(const std::vector<std::string>& args) {
    std::string command = "exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i) command += " \"$" + std::to_string(i + 1) + "\"";
    command += " 2>&1";
    std::vector<std::string> argv{"sh", "-c", command, VANTOREL_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = ChildProcess::start({.argv = argv, .env = child_environment()});
    if (!child) {
      ADD_FAILURE() << child.error();
      return {};
    }
    return child->communicate({});
  }

  fs::path root_, runtime_dir_, data_dir_, socket_;
  std::vector<std::string> env_;
  std::optional<ChildProcess> instance_;
};

TEST_F(ShellIntegrationTest, RuntimeDirectoryAndSocketArePrivate) {
  ASSERT_NO_FATAL_FAILURE(start());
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
  ASSERT_NO_FATAL_FAILURE(start());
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
  ASSERT_NO_FATAL_FAILURE(start());
  auto events = spawn({"events"});
  ASSERT_TRUE(events);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (state()["event_listeners"] == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  auto client = connect();
  ASSERT_TRUE(client) << client.error();
  ASSERT_EQ(call(*client, {{"op", "emit"},
                           {"event", "vantorel://on_clip_refresh"},
                           {"payload", {{"count", 2}}}})["ok"],
            true);
  ASSERT_EQ(
      call(*client,
           {{"op", "emit"}, {"event", "vantorel://main_win_unfocused"}, {"target", "main"}})["ok"],
      true);
  auto first = events->read_line();
  ASSERT_TRUE(first);
  EXPECT_EQ(Json::parse(*first), (Json{{"event", "vantorel://on_clip_refresh"},
                                       {"payload", {{"count", 2}}},
                                       {"target", nullptr}}));
  auto second = events->read_line();
  ASSERT_TRUE(second);
  EXPECT_EQ(Json::parse(*second)["target"], "main");
  // When the instance ends, the listener sees the end of the stream and ends too.
  ::kill(instance_->pid(), SIGTERM);
  EXPECT_EQ(instance_->wait(), 0);
  EXPECT_EQ(events->wait(), 0);
}

TEST_F(ShellIntegrationTest, SecondLaunchHandsItsArgumentsOverAndExits) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto second = spawn({"run", "--data-dir", data_dir_.string(), "vantorel:///settings?page=about"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->wait(), 0);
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
  ASSERT_NO_FATAL_FAILURE(start());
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
  ASSERT_NO_FATAL_FAILURE(start());
  auto client = connect();
  ASSERT_TRUE(client) << client.error();
  struct Case {
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{\"id\":1,\"op\":\"teleport\"}\n", "unknown op: teleport"},
      {"{\"op\":\"invoke\",\"command\":\n", "malformed request: not JSON"},
      {"\x01\xff\xfe\xfd garbage\n", "malformed request: not JSON"},
      {std::string("\x00\x01\xff\xfe\xfd garbage\n", 15),
       "malformed request: the line contains a NUL byte"},
      // Not a ping followed by a quit: one line, refused whole.
      {std::string("{\"op\":\"ping\"}\0{\"op\":\"quit\"}\n", 28),
       "malformed request: the line contains a NUL byte"},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
       "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\n",
       "request nested deeper than 128 levels"},
      {"{\"id\":2,\"op\":\"invoke\",\"command\":\"no_such_command\"}\n",
       "command no_such_command not found"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(client->send_raw(c.bytes));
    auto answer = client->receive();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["ok"], false);
    EXPECT_EQ((*answer)["error"], c.error);
  }
  // A request larger than the limit is answered and ends that connection only.
  auto big = connect();
  ASSERT_TRUE(big) << big.error();
  ASSERT_TRUE(big->send_raw(std::string(app::shell::kMaxRequestBytes + 10, 'x')));
  auto answer = big->receive();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["error"], "request too large (more than 8388608 bytes)");
  EXPECT_EQ(big->receive().error(), "connection closed");
  // A last request without its line feed is answered all the same.
  auto last = connect();
  ASSERT_TRUE(last) << last.error();
  ASSERT_TRUE(last->send_raw("{\"id\":9,\"op\":\"ping\"}"));
  ASSERT_TRUE(last->finish_sending());
  auto last_answer = last->receive();
  ASSERT_TRUE(last_answer) << last_answer.error();
  EXPECT_EQ((*last_answer)["id"], 9);
  EXPECT_EQ((*last_answer)["ok"], true);
  EXPECT_EQ(call(*client, {{"op", "ping"}})["ok"], true);
  EXPECT_EQ(state()["pid"], instance_->pid());
}

TEST_F(ShellIntegrationTest, CommandLineReportsThatConnectionsRanOut) {
  ASSERT_NO_FATAL_FAILURE(start());
  std::vector<Client> idle;
  for (int i = 0; i < 64; ++i) {
    auto client = connect();
    ASSERT_TRUE(client) << client.error();
    idle.push_back(std::move(*client));
  }
  auto invoke = cli({"invoke", "open_input_monitoring_settings"});
  EXPECT_EQ(invoke.exit_code, 1);
  EXPECT_EQ(invoke.out, "too many connections (at most 64)\n");
  auto second = cli({"run", "--data-dir", data_dir_.string()});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.out,
            "vantorel: the running instance refused the hand-over: \"too many connections (at "
            "most 64)\"\n");
}

TEST_F(ShellIntegrationTest, TerminationSignalCleansUpAndAllowsARestart) {
  ASSERT_NO_FATAL_FAILURE(start());
  ::kill(instance_->pid(), SIGTERM);
  EXPECT_EQ(instance_->wait(), 0);
  EXPECT_FALSE(fs::exists(socket_));
  ASSERT_NO_FATAL_FAILURE(start());  // the lock was released and nothing stale is in the way
  auto client = connect();
  ASSERT_TRUE(client) << client.error();
  ASSERT_EQ(call(*client, {{"op", "quit"}})["ok"], true);
  EXPECT_EQ(instance_->wait(), 0);
}

TEST_F(ShellIntegrationTest, InterruptAlsoEndsCleanly) {
  ASSERT_NO_FATAL_FAILURE(start());
  ::kill(instance_->pid(), SIGINT);
  EXPECT_EQ(instance_->wait(), 0);
  EXPECT_FALSE(fs::exists(socket_));
}

TEST_F(ShellIntegrationTest, AKilledInstanceLeavesNothingThatBlocksTheNext) {
  ASSERT_NO_FATAL_FAILURE(start());
  ::kill(instance_->pid(), SIGKILL);
  EXPECT_EQ(instance_->wait(), 128 + SIGKILL);
  EXPECT_TRUE(fs::exists(socket_));  // left behind
  ASSERT_NO_FATAL_FAILURE(start());
  auto client = connect();
  ASSERT_TRUE(client) << client.error();
  EXPECT_EQ(call(*client, {{"op", "ping"}})["ok"], true);
}

TEST_F(ShellIntegrationTest, LogsToStandardOutputAndItsLogFile) {
  ASSERT_NO_FATAL_FAILURE(start());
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
  ASSERT_NO_FATAL_FAILURE(start());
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
