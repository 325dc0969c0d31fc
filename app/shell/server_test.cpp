#include "app/shell/server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <thread>

#include "app/commands/command.h"
#include "app/commands/dispatcher_commands.h"
#include "app/shell/client.h"
#include "app/shell/headless_host.h"
#include "components/base/async/task.h"
#include "components/platform/headless/loop_thread.h"

namespace vantorel::app::shell {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;

struct EchoArgs {
  std::string text;
  static const auto& json_form() {
    static const auto form = commands::arguments<EchoArgs>(
        commands::arg("text", &EchoArgs::text, base::json::read_string));
    return form;
  }
};

class ShellServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("vt-srv-" + std::to_string(rd()));
    fs::create_directories(dir_);
    socket_ = dir_ / "shell.sock";
    ASSERT_TRUE(commands::add_dispatcher_commands(
        table_, {.open_input_monitoring_settings = [this] {
          (void)platform_.workspace.open_url("x-apple.systempreferences:input-monitoring");
        }}));
    ASSERT_TRUE(table_.add(commands::command<EchoArgs, std::string>(
        "echo_later", [](EchoArgs args) -> commands::Task<std::string> { co_return args.text; })));
    dispatcher_ = std::make_unique<commands::Dispatcher>(table_, *runtime_);
    host_ = std::make_unique<HeadlessHost>(platform_, *dispatcher_,
                                           platform::AppPaths{dir_, dir_, dir_, dir_}, socket_);
    options_.max_request_bytes = 4096;
    options_.max_connections = 4;
    auto server = ShellServer::listen(*runtime_, socket_, *host_, options_);
    ASSERT_TRUE(server) << server.error();
    server_ = std::move(*server);
    server_->start();
  }

  void TearDown() override {
    loop_.stop(0);
    server_->stop();
    dispatcher_->shutdown();
    runtime_->shutdown();
    server_.reset();
    runtime_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  Client connect() {
    auto client = Client::connect(socket_);
    EXPECT_TRUE(client) << client.error();
    return std::move(*client);
  }

  fs::path dir_;
  fs::path socket_;
  platform::headless::Platform platform_;
  platform::headless::LoopThread loop_{platform_.loop};
  std::unique_ptr<base::Runtime> runtime_ = std::make_unique<base::Runtime>(
      base::RuntimeOptions{.worker_threads = 2, .blocking_threads = 1, .name = "srv"});
  commands::CommandTable table_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
  std::unique_ptr<HeadlessHost> host_;
  ServerOptions options_;
  std::unique_ptr<ShellServer> server_;
};

TEST_F(ShellServerTest, SocketIsPrivate) {
  struct stat st {};
  ASSERT_EQ(::stat(socket_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ShellServerTest, InvokesKnownAndUnknownCommands) {
  auto client = connect();
  auto ok = client.call({{"op", "invoke"}, {"command", "open_input_monitoring_settings"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)["ok"], true);
  EXPECT_TRUE((*ok)["result"].is_null());
  auto async =
      client.call({{"op", "invoke"}, {"command", "echo_later"}, {"args", {{"text", "hi"}}}});
  EXPECT_EQ((*async)["result"], "hi");
  auto unknown = client.call({{"op", "invoke"}, {"command", "no_such_command"}});
  EXPECT_EQ((*unknown)["ok"], false);
  EXPECT_EQ((*unknown)["error"], "command no_such_command not found");
  auto bad_args =
      client.call({{"op", "invoke"}, {"command", "echo_later"}, {"args", {{"text", 1}}}});
  EXPECT_EQ((*bad_args)["error"],
            "invalid args `text` for command `echo_later`: invalid type: integer `1`, expected a "
            "string");
  auto requests = platform_.workspace.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].action, "open_url");
}

TEST_F(ShellServerTest, SubscribersHearEmittedEvents) {
  auto listener = connect();
  ASSERT_EQ((*listener.call({{"op", "subscribe"}}))["ok"], true);
  auto emitter = connect();
  auto emitted = emitter.call(
      {{"op", "emit"}, {"event", "vantorel://on_clip_refresh"}, {"payload", {{"n", 1}}}});
  ASSERT_EQ((*emitted)["ok"], true);
  ASSERT_TRUE(platform_.events.emit_to("main", "vantorel://main_win_unfocused", nullptr));
  auto first = listener.receive();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (Json{{"event", "vantorel://on_clip_refresh"},
                          {"payload", {{"n", 1}}},
                          {"target", nullptr}}));
  auto second = listener.receive();
  EXPECT_EQ((*second)["target"], "main");
  auto invalid = emitter.call({{"op", "emit"}, {"event", "bad name"}});
  EXPECT_EQ((*invalid)["error"], "InvalidName: bad name");
}

TEST_F(ShellServerTest, SecondLaunchIsHandedToTheSingleInstanceService) {
  std::vector<std::string> heard;
  platform_.single_instance.set_handler(
      [&](std::vector<std::string> args, std::string) { heard = std::move(args); });
  auto client = connect();
  auto result = client.call(
      {{"op", "launch"}, {"args", {"vantorel", "run", "vantorel:///settings"}}, {"cwd", "/"}});
  ASSERT_EQ((*result)["ok"], true);
  EXPECT_EQ(heard, (std::vector<std::string>{"vantorel", "run", "vantorel:///settings"}));
  auto state = client.call({{"op", "state"}});
  EXPECT_EQ((*state)["result"]["second_launches"][0]["cwd"], "/");
}

TEST_F(ShellServerTest, PasteboardWritesAsAnotherApplication) {
  auto client = connect();
  auto written =
      client.call({{"op", "pasteboard_write"},
                   {"items", {{{{"type", "public.utf8-plain-text"}, {"text", "copied"}}}}}});
  ASSERT_EQ((*written)["ok"], true) << written->dump();
  EXPECT_EQ((*written)["result"]["change_count"], 1);
  auto read = client.call({{"op", "pasteboard_read"}});
  EXPECT_EQ((*read)["result"]["items"][0][0]["text"], "copied");
  EXPECT_TRUE(platform_.pasteboard.requests().empty());  // not this application's own request
}

TEST_F(ShellServerTest, BadLinesAreAnsweredAndTheConnectionLives) {
  auto client = connect();
  ASSERT_TRUE(client.send_raw("this is not json\n"));
  auto answer = client.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer,
            (Json{{"id", nullptr}, {"ok", false}, {"error", "malformed request: not JSON"}}));
  ASSERT_TRUE(client.send_raw(std::string("\x00\xff\xfe garbage \x01\n", 14)));
  EXPECT_EQ((*client.receive())["ok"], false);
  ASSERT_TRUE(client.send_raw("\n\r\n"));  // blank lines are skipped
  auto ping = client.call({{"op", "ping"}});
  ASSERT_TRUE(ping);
  EXPECT_EQ((*ping)["result"]["pid"], ::getpid());
}

TEST_F(ShellServerTest, OversizedRequestEndsTheConnectionWithAnError) {
  auto client = connect();
  ASSERT_TRUE(client.send_raw(std::string(10000, 'x')));
  auto answer = client.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["error"], "request too large (more than 4096 bytes)");
  EXPECT_EQ(client.receive().error(), "connection closed");
  auto other = connect();  // the server itself is fine
  EXPECT_TRUE(other.call({{"op", "ping"}}));
}

TEST_F(ShellServerTest, ConnectionsBeyondTheLimitAreRefused) {
  std::vector<Client> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(connect());
    ASSERT_TRUE(clients.back().call({{"op", "ping"}}));
  }
  auto extra = connect();
  auto answer = extra.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["error"], "too many connections (at most 4)");
  EXPECT_EQ(extra.receive().error(), "connection closed");
}

TEST_F(ShellServerTest, ClientThatStopsSendingStillGetsItsAnswers) {
  auto client = connect();
  ASSERT_TRUE(client.send_raw(
      "{\"id\":1,\"op\":\"invoke\",\"command\":\"echo_later\",\"args\":{\"text\":\"late\"}}\n"));
  ASSERT_TRUE(client.finish_sending());
  auto answer = client.receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["result"], "late");
  EXPECT_EQ(client.receive().error(), "connection closed");  // and then the server ends it
}

TEST_F(ShellServerTest, QuitRequestsExit) {
  auto client = connect();
  ASSERT_EQ((*client.call({{"op", "quit"}}))["ok"], true);
  EXPECT_EQ(loop_.stop(9), 0);  // the quit's exit code, not the later one
}

TEST_F(ShellServerTest, StopClosesSubscribersAndRemovesTheSocket) {
  auto listener = connect();
  ASSERT_TRUE(listener.call({{"op", "subscribe"}}));
  server_->stop();
  EXPECT_EQ(listener.receive().error(), "connection closed");
  EXPECT_FALSE(fs::exists(socket_));
  EXPECT_FALSE(Client::connect(socket_));
}

}  // namespace
}  // namespace vantorel::app::shell
