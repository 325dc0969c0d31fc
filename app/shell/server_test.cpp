#include "app/shell/server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>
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
using namespace std::chrono_literals;

// Never ends by itself: waits on a timer that only cancellation stops.
asio::awaitable<commands::Reply> wait_until_cancelled() {
  asio::steady_timer timer(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  co_await timer.async_wait(asio::use_awaitable);
  co_return commands::Reply::failure("released");
}

// Waits (briefly, polling) until `done` holds; false after a few seconds.
template <class Condition>
bool eventually(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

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
    // Answers only when the test says so: a command that takes its time. The test answers
    // through the held copy; the command's own task waits until shutdown cancels it.
    commands::Command held{"answer_when_told", commands::CommandKind::Async, {}, {}};
    held.async = [this](const commands::Invocation& call, const commands::Caller&)
        -> std::variant<commands::Reply, asio::awaitable<commands::Reply>> {
      std::lock_guard lock(held_mutex_);
      held_.push_back(call.answer());
      return wait_until_cancelled();
    };
    ASSERT_TRUE(table_.add(std::move(held)));
    dispatcher_ = std::make_unique<commands::Dispatcher>(table_, *runtime_);
    host_ = std::make_unique<HeadlessHost>(platform_, *dispatcher_,
                                           platform::AppPaths{dir_, dir_, dir_, dir_}, socket_);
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

  // Moves only when a test says so, so no connection goes idle by itself.
  std::shared_ptr<base::ManualClock> clock_ = std::make_shared<base::ManualClock>();
  fs::path dir_;
  fs::path socket_;
  platform::headless::Platform platform_;
  platform::headless::LoopThread loop_{platform_.loop};
  std::unique_ptr<base::Runtime> runtime_ = std::make_unique<base::Runtime>(
      base::RuntimeOptions{.worker_threads = 2, .blocking_threads = 1, .name = "srv"});
  commands::CommandTable table_;
  std::unique_ptr<commands::Dispatcher> dispatcher_;
  std::unique_ptr<HeadlessHost> host_;
  // Small limits, so that tests reach them with little data.
  ServerOptions options_{.max_connections = 4,
                         .max_request_bytes = 4096,
                         .request_bytes_per_connection = 1024,
                         .max_request_bytes_in_flight = 4096,
                         .max_pending_output_bytes = 64 << 10,
                         .idle_timeout = 10s,
                         .clock = clock_};
  std::unique_ptr<ShellServer> server_;
  std::mutex held_mutex_;
  std::vector<commands::Answer> held_;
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
  // A client that sends its request right away gets the refusal as the answer to it.
  auto another = connect();
  auto refused = another.call({{"op", "ping"}});
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused,
            (Json{{"id", nullptr}, {"ok", false}, {"error", "too many connections (at most 4)"}}));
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

TEST_F(ShellServerTest, LineWithANulByteIsRefusedWhole) {
  auto client = connect();
  ASSERT_TRUE(client.send_raw(std::string("{\"id\":1,\"op\":\"ping\"}\0{\"op\":\"quit\"}\n", 35)));
  auto answer = client.receive();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, (Json{{"id", nullptr},
                           {"ok", false},
                           {"error", "malformed request: the line contains a NUL byte"}}));
  EXPECT_EQ((*client.call({{"op", "ping"}}))["ok"], true);
}

TEST_F(ShellServerTest, LastRequestWithoutALineFeedIsAnswered) {
  struct Case {
    std::string bytes;
    Json answer;
  };
  const std::vector<Case> cases = {
      {"{\"id\":5,\"op\":\"invoke\",\"command\":\"echo_later\",\"args\":{\"text\":\"end\"}}",
       Json{{"id", 5}, {"ok", true}, {"result", "end"}}},
      {"{\"id\":6,\"op\":",
       Json{{"id", nullptr}, {"ok", false}, {"error", "malformed request: not JSON"}}},
  };
  for (const auto& c : cases) {
    auto client = connect();
    ASSERT_TRUE(client.send_raw(c.bytes));
    ASSERT_TRUE(client.finish_sending());
    auto answer = client.receive();
    ASSERT_TRUE(answer) << c.bytes << ": " << answer.error();
    EXPECT_EQ(*answer, c.answer) << c.bytes;
    EXPECT_EQ(client.receive().error(), "connection closed");
  }
}

TEST_F(ShellServerTest, ClientThatDoesNotReadIsDisconnectedAtItsOutputBudget) {
  // Each answer is about 80 KiB: the pasteboard's text, in base64 and as text.
  platform::PasteboardItem item;
  item.set_string("public.utf8-plain-text", std::string(34 << 10, 'p'));
  host_->pasteboard_write(PasteboardWriteRequest{{item}});
  auto client = connect();
  std::string requests;
  constexpr int kRequests = 200;  // 16 MiB of answers, far beyond what sockets buffer
  for (int i = 0; i < kRequests; ++i) requests += "{\"op\":\"pasteboard_read\"}\n";
  ASSERT_TRUE(client.send_raw(requests));
  int answers = 0;
  std::string end;
  for (;;) {
    auto message = client.receive();
    if (!message) {
      end = message.error();
      break;
    }
    ++answers;
  }
  EXPECT_EQ(end, "connection closed");
  EXPECT_LT(answers, kRequests);
  EXPECT_TRUE(connect().call({{"op", "ping"}}));  // the server itself is fine
}

TEST_F(ShellServerTest, OneAnswerLargerThanTheOutputBudgetIsStillWritten) {
  platform::PasteboardItem item;
  item.set_string("public.utf8-plain-text", std::string(200 << 10, 'p'));
  host_->pasteboard_write(PasteboardWriteRequest{{item}});
  auto client = connect();
  auto answer = client.call({{"op", "pasteboard_read"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["result"]["items"][0][0]["text"].get<std::string>().size(), 200u << 10);
}

TEST_F(ShellServerTest, LargeRequestsShareOneBudgetAndGiveItBack) {
  // A large request on its way holds 3 KiB beyond its connection's allowance of 1 KiB.
  auto first = connect();
  ASSERT_TRUE(first.send_raw("{\"id\":1,\"op\":\"ping\",\"pad\":\"" + std::string(3000, 'x')));
  ASSERT_TRUE(eventually([&] { return server_->request_bytes_in_flight() == 3072; }));
  // A second one does not fit the 4 KiB the server lends out in all.
  auto second = connect();
  ASSERT_TRUE(second.send_raw(std::string(3000, 'y')));
  auto busy = second.receive();
  ASSERT_TRUE(busy) << busy.error();
  EXPECT_EQ((*busy)["error"],
            "server busy: requests in progress hold more than 4096 bytes; try again later");
  EXPECT_EQ(second.receive().error(), "connection closed");
  // The first one completes, and once handled gives back what it held.
  ASSERT_TRUE(first.send_raw("\"}\n"));
  auto answer = first.receive();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["id"], 1);
  EXPECT_EQ((*answer)["ok"], true);
  EXPECT_TRUE(eventually([&] { return server_->request_bytes_in_flight() == 0; }));
  auto third = connect();
  auto large = third.call({{"op", "ping"}, {"pad", std::string(3000, 'z')}});
  ASSERT_TRUE(large) << large.error();
  EXPECT_EQ((*large)["ok"], true);
}

class ShellServerIdleTest : public ShellServerTest {
 protected:
  ShellServerIdleTest() { options_.max_connections = 8; }

  // Lets the idle sweep run once at the clock's new time.
  void advance(std::chrono::seconds by) {
    ASSERT_TRUE(eventually([&] { return clock_->sleepers() == 1; }));
    clock_->advance(by);
  }
};

TEST_F(ShellServerIdleTest, ConnectionsWithoutRequestsAreClosedOthersStay) {
  auto silent = connect();
  auto unfinished = connect();
  ASSERT_TRUE(unfinished.send_raw("{\"op\":"));
  auto subscriber = connect();
  ASSERT_EQ((*subscriber.call({{"op", "subscribe"}}))["ok"], true);
  auto waiting = connect();
  ASSERT_TRUE(waiting.send({{"id", 1}, {"op", "invoke"}, {"command", "answer_when_told"}}));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(held_mutex_);
    return held_.size() == 1;
  }));
  auto active = connect();
  ASSERT_TRUE(eventually([&] { return server_->connections() == 5; }));

  ASSERT_NO_FATAL_FAILURE(advance(6s));
  EXPECT_EQ((*active.call({{"op", "ping"}}))["ok"], true);  // 6 s after the others' last request
  ASSERT_NO_FATAL_FAILURE(advance(6s));

  EXPECT_EQ(silent.receive().error(), "connection closed");
  EXPECT_EQ(unfinished.receive().error(), "connection closed");
  ASSERT_TRUE(eventually([&] { return server_->connections() == 3; }));
  EXPECT_EQ((*active.call({{"op", "ping"}}))["ok"], true);
  ASSERT_TRUE(platform_.events.emit_to("main", "vantorel://main_win_unfocused", nullptr));
  auto event = subscriber.receive();
  ASSERT_TRUE(event) << event.error();
  EXPECT_EQ((*event)["event"], "vantorel://main_win_unfocused");
  held_[0].send(commands::Reply{true, "\"done\""});
  auto answer = waiting.receive();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["result"], "done");
}

TEST_F(ShellServerIdleTest, IdleClientsNoLongerLockOthersOut) {
  std::vector<Client> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(connect());
  ASSERT_TRUE(eventually([&] { return server_->connections() == 8; }));
  auto refused = connect().call({{"op", "ping"}});
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ((*refused)["error"], "too many connections (at most 8)");
  ASSERT_NO_FATAL_FAILURE(advance(10s));
  for (auto& client : idle) EXPECT_EQ(client.receive().error(), "connection closed");
  ASSERT_TRUE(eventually([&] { return server_->connections() == 0; }));
  EXPECT_EQ((*connect().call({{"op", "ping"}}))["ok"], true);
}

}  // namespace
}  // namespace vantorel::app::shell
