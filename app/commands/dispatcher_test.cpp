#include "app/commands/dispatcher.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>

#include "app/commands/dispatcher_commands.h"
#include "components/base/async/cancellation.h"

namespace vantorel::app::commands {
namespace {

namespace asio = boost::asio;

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

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(table_.add_sync("echo_clip_id", [](Invocation inv) {
      auto id = inv.arg<std::string>("clipId");
      if (!id) return inv.reject_arg(id.error());
      auto limit = inv.optional_arg<int>("limit");
      if (!limit) return inv.reject_arg(limit.error());
      inv.answer().resolve(Json{{"clipId", *id}, {"limit", limit->value_or(-1)}});
    }));
    ASSERT_TRUE(table_.add_sync(
        "always_failing", [](Invocation inv) { inv.answer().reject(Json("Mutex: poisoned")); }));
  }

  Invocation call(std::string command, Payload payload) {
    return Invocation(command, std::move(payload), replies_.answer_for(command), "main");
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1, .name = "disp"}};
  CommandTable table_;
  Replies replies_;
};

TEST_F(DispatcherTest, SyncCommandHasAnsweredWhenDispatchReturns) {
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("echo_clip_id", Json{{"clipId", "c1"}})));
  ASSERT_TRUE(replies_.ready(0));
  auto reply = replies_.get(0);
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.body, (Json{{"clipId", "c1"}, {"limit", -1}}));
}

TEST_F(DispatcherTest, CommandFailureIsAPlainJsonString) {
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("always_failing", Json::object())));
  auto reply = replies_.get(0);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, Json("Mutex: poisoned"));
}

TEST_F(DispatcherTest, UnknownNamesAreLeftUnansweredForTheFramework) {
  for (const std::string& name :
       std::vector<std::string>{"Echo_clip_id", "echo_clip_id ", "echo_clip_i", "abcde",
                                std::string(41, 'a'), std::string(39, 'a')}) {
    auto invocation = call(name, Json::object());
    EXPECT_FALSE(dispatch_command(table_, runtime_, std::move(invocation))) << name;
    EXPECT_FALSE(invocation.answer().answered()) << name;
  }
  EXPECT_EQ(command_not_found_text("nope_nope"), "command nope_nope not found");
}

struct ArgCase {
  Json payload;
  std::string error;
};

TEST_F(DispatcherTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  const std::vector<ArgCase> cases = {
      {Json::object(),
       "invalid args `clipId` for command `echo_clip_id`: command echo_clip_id missing required "
       "key clipId"},
      {Json{{"clip_id", "c1"}},
       "invalid args `clipId` for command `echo_clip_id`: command echo_clip_id missing required "
       "key clipId"},
      {Json{{"clipId", 7}},
       "invalid args `clipId` for command `echo_clip_id`: [json.exception.type_error.302] type "
       "must be string, but is number"},
      {Json{{"clipId", nullptr}},
       "invalid args `clipId` for command `echo_clip_id`: [json.exception.type_error.302] type "
       "must be string, but is null"},
      {Json{{"clipId", "c1"}, {"limit", "ten"}},
       "invalid args `limit` for command `echo_clip_id`: [json.exception.type_error.302] type "
       "must be number, but is string"},
      {Json::array({"c1"}),
       "invalid args `clipId` for command `echo_clip_id`: command echo_clip_id missing required "
       "key clipId"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(dispatch_command(table_, runtime_, call("echo_clip_id", cases[i].payload)));
    auto reply = replies_.get(i);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.body, Json(cases[i].error)) << cases[i].payload.dump();
  }
}

TEST_F(DispatcherTest, OptionalArgumentNullIsAbsent) {
  ASSERT_TRUE(dispatch_command(table_, runtime_,
                               call("echo_clip_id", Json{{"clipId", "c"}, {"limit", nullptr}})));
  EXPECT_EQ(replies_.get(0).body["limit"], -1);
}

TEST_F(DispatcherTest, BytesPayloadFailsEveryKeyedArgument) {
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("echo_clip_id", base::Bytes{1, 2, 3})));
  EXPECT_EQ(replies_.get(0).body,
            Json("invalid args `clipId` for command `echo_clip_id`: command echo_clip_id expected "
                 "a value for key clipId but the IPC call used a bytes payload"));
}

TEST_F(DispatcherTest, AsyncCommandsRunAsTasksAndMayAnswerOutOfOrder) {
  base::CancellationToken first_may_finish;
  ASSERT_TRUE(
      table_.add_async("slow_first", [first_may_finish](Invocation inv) -> asio::awaitable<void> {
        co_await first_may_finish.wait();
        inv.answer().resolve("first");
      }));
  ASSERT_TRUE(table_.add_async("quick_second", [](Invocation inv) -> asio::awaitable<void> {
    inv.answer().resolve("second");
    co_return;
  }));
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("slow_first", Json::object())));
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("quick_second", Json::object())));
  EXPECT_EQ(replies_.get(1).body, "second");
  EXPECT_FALSE(replies_.ready(0));
  first_may_finish.cancel();
  EXPECT_EQ(replies_.get(0).body, "first");
}

TEST_F(DispatcherTest, EscapingExceptionsAreAnsweredAsFailures) {
  ASSERT_TRUE(
      table_.add_sync("throwing_sync", [](Invocation) { throw std::runtime_error("boom"); }));
  ASSERT_TRUE(table_.add_async("throwing_async", [](Invocation) -> asio::awaitable<void> {
    throw std::runtime_error("bang");
    co_return;
  }));
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("throwing_sync", Json::object())));
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("throwing_async", Json::object())));
  EXPECT_EQ(replies_.get(0).body, "command throwing_sync failed: boom");
  EXPECT_EQ(replies_.get(1).body, "command throwing_async failed: bang");
}

TEST_F(DispatcherTest, ACallNobodyAnswersIsAnsweredWhenAbandoned) {
  ASSERT_TRUE(table_.add_sync("forgetful", [](Invocation) {}));
  ASSERT_TRUE(dispatch_command(table_, runtime_, call("forgetful", Json::object())));
  auto reply = replies_.get(0);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.body, "command forgetful ended without an answer");
}

TEST_F(DispatcherTest, OnlyTheFirstAnswerCounts) {
  Replies replies;
  Answer answer = replies.answer_for("x");
  EXPECT_TRUE(answer.resolve(1));
  EXPECT_FALSE(answer.reject("late"));
  EXPECT_TRUE(replies.get(0).ok);
}

TEST(CommandTable, NamesFollowTheRules) {
  CommandTable table;
  auto noop = [](Invocation) {};
  EXPECT_TRUE(table.add_sync("pin_clip", noop));
  EXPECT_EQ(table.add_sync("pin_clip", noop).error().to_string(),
            "cannot add command `pin_clip`: already added");
  EXPECT_FALSE(table.add_sync("short", noop));
  EXPECT_FALSE(table.add_sync(std::string(39, 'a'), noop));
  EXPECT_TRUE(table.add_sync(std::string(40, 'a'), noop));
  EXPECT_FALSE(table.add_sync(std::string(41, 'a'), noop));
  EXPECT_FALSE(table.add_sync("PinClip", noop));
  EXPECT_FALSE(table.add_sync("pin-clip", noop));
  EXPECT_FALSE(table.add_sync("9_lives", noop));
  EXPECT_FALSE(table.add_sync("no_handler", SyncHandler{}));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_NE(table.find("pin_clip"), nullptr);
  EXPECT_EQ(table.find("pin_cli"), nullptr);
}

TEST_F(DispatcherTest, InputMonitoringSettingsAnswersNullWhateverHappens) {
  int opened = 0;
  ASSERT_TRUE(
      add_dispatcher_commands(table_, {.open_input_monitoring_settings = [&] { ++opened; }}));
  ASSERT_TRUE(
      dispatch_command(table_, runtime_, call("open_input_monitoring_settings", Json::object())));
  auto reply = replies_.get(0);
  EXPECT_TRUE(reply.ok);
  EXPECT_TRUE(reply.body.is_null());
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(add_dispatcher_commands(table_, {}));  // already there
}

}  // namespace
}  // namespace vantorel::app::commands
