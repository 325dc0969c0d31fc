#include "app/commands/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "app/commands/command.h"
#include "app/commands/dispatcher_commands.h"
#include "components/base/async/cancellation.h"

namespace vantorel::app::commands {
namespace {

namespace asio = boost::asio;
namespace bj = base::json;

// Collects the replies of calls, by call.
class Replies {
 public:
  Answer answer_for(std::string command) {
    auto promise = std::make_shared<std::promise<Reply>>();
    futures_.push_back(promise->get_future());
    return Answer(std::move(command), [promise](Reply r) { promise->set_value(std::move(r)); });
  }
  Reply get(std::size_t i) { return futures_.at(i).get(); }
  bool ready(std::size_t i) {
    return futures_.at(i).wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

 private:
  std::vector<std::future<Reply>> futures_;
};

struct Collection {
  std::string id;
  std::string name;
  std::optional<std::string> color;
  static const auto& json_form() {
    static const auto form =
        bj::record<Collection>("Collection", bj::field("id", &Collection::id, bj::read_string),
                               bj::field("name", &Collection::name, bj::read_string),
                               bj::field("color", &Collection::color, bj::optional(bj::read_string),
                                         bj::Presence::kOptional));
    return form;
  }
};

struct EchoArgs {
  std::string clip_id;
  std::optional<std::uint32_t> limit;
  std::optional<Collection> collection;
  static const auto& json_form() {
    static const auto form = arguments<EchoArgs>(
        arg("clipId", &EchoArgs::clip_id, bj::read_string),
        optional_arg("limit", &EchoArgs::limit, bj::read_u32),
        optional_arg("collection", &EchoArgs::collection, bj::ref(Collection::json_form())));
    return form;
  }
};

struct Echoed {
  std::string clip_id;
  std::optional<std::uint32_t> limit;
  std::vector<std::string> tags;
  static const auto& json_form() {
    static const auto form = bj::record<Echoed>(
        "Echoed", bj::field("clipId", &Echoed::clip_id, bj::read_string),
        bj::field("limit", &Echoed::limit, bj::optional(bj::read_u32), bj::Presence::kOptional),
        bj::field("tags", &Echoed::tags, bj::vec(bj::read_string)));
    return form;
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(table_.add_all({
        command<EchoArgs, Echoed>("echo_clip_id",
                                  [](EchoArgs args) -> Outcome<Echoed> {
                                    return Echoed{args.clip_id, args.limit, {"a", "b\"c"}};
                                  }),
        command<NoArgs, void>("always_failing",
                              []() -> Outcome<void> {
                                return std::unexpected(
                                    Error::with_text<Error::Kind::Mutex>("poisoned"));
                              }),
    }));
  }

  Invocation call(std::string command, Payload payload, std::string webview = "main") {
    return Invocation(command, std::move(payload), replies_.answer_for(command),
                      std::move(webview));
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1, .name = "disp"}};
  CommandTable table_;
  Dispatcher dispatcher_{table_, runtime_};
  Replies replies_;
};

TEST_F(DispatcherTest, SyncCommandHasAnsweredWithItsResultWhenDispatchReturns) {
  ASSERT_TRUE(dispatcher_.dispatch_command(call("echo_clip_id", Json{{"clipId", "c1"}})));
  ASSERT_TRUE(replies_.ready(0));
  auto reply = replies_.get(0);
  EXPECT_TRUE(reply.ok);
  // Compact, members in declared order, null for no value.
  EXPECT_EQ(reply.json, R"({"clipId":"c1","limit":null,"tags":["a","b\"c"]})");
}

TEST_F(DispatcherTest, ApplicationErrorIsAnsweredAsItsDisplayText) {
  ASSERT_TRUE(dispatcher_.dispatch_command(call("always_failing", Json::object())));
  auto reply = replies_.get(0);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"("Mutex: poisoned")");
}

TEST_F(DispatcherTest, UnknownNamesAreLeftUnansweredForTheFramework) {
  for (const std::string& name :
       std::vector<std::string>{"Echo_clip_id", "echo_clip_id ", "echo_clip_i", "abcde",
                                std::string(41, 'a'), std::string(39, 'a')}) {
    auto invocation = call(name, Json::object());
    EXPECT_FALSE(dispatcher_.dispatch_command(std::move(invocation))) << name;
    EXPECT_FALSE(invocation.answer().answered()) << name;
  }
  EXPECT_EQ(command_not_found_text("nope_nope"), "command nope_nope not found");
}

struct ArgCase {
  Json payload;
  std::string error;
};

TEST_F(DispatcherTest, ArgumentErrorsNameTheKeyTheCommandAndTheReadersReason) {
  const std::string missing =
      "invalid args `clipId` for command `echo_clip_id`: command echo_clip_id missing required "
      "key clipId";
  const std::vector<ArgCase> cases = {
      {Json::object(), missing},
      {Json{{"clip_id", "c1"}}, missing},
      {Json::array({"c1"}), missing},
      {Json{{"clipId", 7}},
       "invalid args `clipId` for command `echo_clip_id`: invalid type: integer `7`, expected a "
       "string"},
      {Json{{"clipId", nullptr}},
       "invalid args `clipId` for command `echo_clip_id`: invalid type: null, expected a string"},
      {Json{{"clipId", "c1"}, {"limit", "ten"}},
       "invalid args `limit` for command `echo_clip_id`: invalid type: string \"ten\", expected "
       "u32"},
      {Json{{"clipId", "c1"}, {"limit", 5000000000}},
       "invalid args `limit` for command `echo_clip_id`: invalid value: integer `5000000000`, "
       "expected u32"},
      {Json{{"clipId", "c1"}, {"collection", {{"id", "k"}}}},
       "invalid args `collection` for command `echo_clip_id`: missing field `name`"},
      {Json{{"clipId", "c1"}, {"collection", Json::array({"k", "n"})}},
       "invalid args `collection` for command `echo_clip_id`: invalid length 2, expected struct "
       "Collection with 3 elements"},
      // Declared order decides which argument is reported, not the payload's order.
      {Json{{"limit", -1}, {"clipId", 1}},
       "invalid args `clipId` for command `echo_clip_id`: invalid type: integer `1`, expected a "
       "string"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(dispatcher_.dispatch_command(call("echo_clip_id", cases[i].payload)));
    auto reply = replies_.get(i);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, Json(cases[i].error).dump()) << cases[i].payload.dump();
  }
}

TEST_F(DispatcherTest, OptionalArgumentsAreEmptyWhenAbsentOrNull) {
  ASSERT_TRUE(dispatcher_.dispatch_command(
      call("echo_clip_id", Json{{"clipId", "c"}, {"limit", nullptr}, {"collection", nullptr}})));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("echo_clip_id", Json{{"clipId", "c"}})));
  ASSERT_TRUE(
      dispatcher_.dispatch_command(call("echo_clip_id", Json{{"clipId", "c"}, {"limit", 3}})));
  const std::string none = R"({"clipId":"c","limit":null,"tags":["a","b\"c"]})";
  EXPECT_EQ(replies_.get(0).json, none);
  EXPECT_EQ(replies_.get(1).json, none);
  EXPECT_EQ(replies_.get(2).json, R"({"clipId":"c","limit":3,"tags":["a","b\"c"]})");
}

TEST_F(DispatcherTest, BytesPayloadFailsTheFirstKeyedArgumentOnly) {
  ASSERT_TRUE(dispatcher_.dispatch_command(call("echo_clip_id", base::Bytes{1, 2, 3})));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("always_failing", base::Bytes{1})));
  EXPECT_EQ(replies_.get(0).json,
            Json("invalid args `clipId` for command `echo_clip_id`: command echo_clip_id expected "
                 "a value for key clipId but the IPC call used a bytes payload")
                .dump());
  // A command without arguments reads no key, so bytes do not stop it.
  EXPECT_EQ(replies_.get(1).json, R"("Mutex: poisoned")");
}

TEST_F(DispatcherTest, AsyncCommandsRunAsTasksAndMayAnswerOutOfOrder) {
  base::CancellationToken first_may_finish;
  ASSERT_TRUE(table_.add_all({
      command<NoArgs, std::string>("slow_first",
                                   [first_may_finish]() -> Task<std::string> {
                                     co_await first_may_finish.wait();
                                     co_return "first";
                                   }),
      command<NoArgs, std::string>("quick_second",
                                   []() -> Task<std::string> { co_return "second"; }),
  }));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("slow_first", Json::object())));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("quick_second", Json::object())));
  EXPECT_EQ(replies_.get(1).json, R"("second")");
  EXPECT_FALSE(replies_.ready(0));
  first_may_finish.cancel();
  EXPECT_EQ(replies_.get(0).json, R"("first")");
}

TEST_F(DispatcherTest, AsyncCommandsReadTheirArgumentsInsideTheTask) {
  ASSERT_TRUE(table_.add(command<EchoArgs, std::optional<std::uint32_t>>(
      "async_limit",
      [](EchoArgs args) -> Task<std::optional<std::uint32_t>> { co_return args.limit; })));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("async_limit", Json{{"clipId", "c"}})));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("async_limit", Json{{"limit", 2}})));
  EXPECT_EQ(replies_.get(0).json, "null");
  EXPECT_EQ(replies_.get(1).json,
            Json("invalid args `clipId` for command `async_limit`: command async_limit missing "
                 "required key clipId")
                .dump());
}

TEST_F(DispatcherTest, CommandsMayAskWhichWindowCalled) {
  base::CancellationToken go_on;
  ASSERT_TRUE(table_.add_all({
      command<NoArgs, std::string>(
          "which_window",
          [](const Caller& caller) -> Outcome<std::string> { return caller.webview; }),
      // The caller and the captures are still there after the task has waited.
      command<EchoArgs, std::string>(
          "which_window_later",
          [go_on](EchoArgs args, const Caller& caller) -> Task<std::string> {
            co_await go_on.wait();
            co_return caller.webview + "/" + args.clip_id;
          }),
  }));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("which_window", Json::object(), "quick-input")));
  ASSERT_TRUE(dispatcher_.dispatch_command(
      call("which_window_later", Json{{"clipId", "c9"}}, "float-preview")));
  EXPECT_EQ(replies_.get(0).json, R"("quick-input")");
  EXPECT_FALSE(replies_.ready(1));
  go_on.cancel();
  EXPECT_EQ(replies_.get(1).json, R"("float-preview/c9")");
}

TEST_F(DispatcherTest, EscapingExceptionsAreAnsweredAsFailures) {
  ASSERT_TRUE(table_.add_all({
      command<NoArgs, void>("throwing_sync",
                            []() -> Outcome<void> { throw std::runtime_error("boom"); }),
      command<NoArgs, void>("throwing_async",
                            []() -> Task<void> {
                              throw std::runtime_error("bang");
                              co_return Outcome<void>{};
                            }),
  }));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("throwing_sync", Json::object())));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("throwing_async", Json::object())));
  EXPECT_EQ(replies_.get(0).json, R"("command throwing_sync failed: boom")");
  EXPECT_EQ(replies_.get(1).json, R"("command throwing_async failed: bang")");
}

TEST_F(DispatcherTest, ShutdownCancelsRunningCommandsAndAnswersThem) {
  base::CancellationToken never;
  ASSERT_TRUE(table_.add(command<NoArgs, void>("wait_forever", [never]() -> Task<void> {
    co_await never.wait();
    co_return Outcome<void>{};
  })));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("wait_forever", Json::object())));
  ASSERT_TRUE(dispatcher_.dispatch_command(call("wait_forever", Json::object())));
  while (dispatcher_.running() != 2) std::this_thread::yield();
  dispatcher_.shutdown();
  EXPECT_EQ(dispatcher_.running(), 0u);
  const std::string cancelled =
      R"("command wait_forever cancelled: the application is shutting down")";
  EXPECT_EQ(replies_.get(0).json, cancelled);
  EXPECT_EQ(replies_.get(1).json, cancelled);
  // Later calls are not started.
  ASSERT_TRUE(dispatcher_.dispatch_command(call("wait_forever", Json::object())));
  EXPECT_EQ(replies_.get(2).json, cancelled);
}

TEST_F(DispatcherTest, ACallNobodyAnswersIsAnsweredWhenAbandoned) {
  Replies replies;
  { Answer answer = replies.answer_for("forgetful"); }
  auto reply = replies.get(0);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"("command forgetful ended without an answer")");
}

TEST_F(DispatcherTest, OnlyTheFirstAnswerCounts) {
  Replies replies;
  Answer answer = replies.answer_for("x");
  EXPECT_TRUE(answer.send(Reply{true, "1"}));
  EXPECT_FALSE(answer.send(Reply::failure("late")));
  EXPECT_TRUE(replies.get(0).ok);
}

TEST(CommandTable, NamesFollowTheRules) {
  CommandTable table;
  auto noop = [](std::string name) {
    return command<NoArgs, void>(std::move(name), []() -> Outcome<void> { return {}; });
  };
  EXPECT_TRUE(table.add(noop("pin_clip")));
  EXPECT_EQ(table.add(noop("pin_clip")).error().to_string(),
            "cannot add command `pin_clip`: already added");
  EXPECT_EQ(table.add(noop("short")).error().to_string(),
            "cannot add command `short`: a name has 6 to 40 bytes");
  EXPECT_TRUE(table.add(noop(std::string(39, 'a'))));
  EXPECT_TRUE(table.add(noop(std::string(40, 'a'))));
  EXPECT_FALSE(table.add(noop(std::string(41, 'a'))));
  EXPECT_FALSE(table.add(noop("PinClip")));
  EXPECT_FALSE(table.add(noop("pin-clip")));
  EXPECT_FALSE(table.add(noop("9_lives")));
  EXPECT_FALSE(table.add(Command{"no_handler", CommandKind::Async, {}, {}}));
  EXPECT_EQ(table.size(), 3u);
  EXPECT_NE(table.find("pin_clip"), nullptr);
  EXPECT_EQ(table.find("pin_cli"), nullptr);
}

TEST_F(DispatcherTest, InputMonitoringSettingsAnswersNullWhateverHappens) {
  int opened = 0;
  ASSERT_TRUE(
      add_dispatcher_commands(table_, {.open_input_monitoring_settings = [&] { ++opened; }}));
  ASSERT_TRUE(
      dispatcher_.dispatch_command(call("open_input_monitoring_settings", base::Bytes{1, 2})));
  auto reply = replies_.get(0);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "null");
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(add_dispatcher_commands(table_, {}));  // already there
}

}  // namespace
}  // namespace vantorel::app::commands
