#include "components/platform/headless/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "components/platform/headless/loop_thread.h"

namespace vantorel::platform::headless {
namespace {

TEST(HeadlessEventLoop, RunsJobsInOrderOnTheMainThread) {
  EventLoop loop;
  std::vector<int> order;
  bool on_main = false;
  ASSERT_TRUE(loop.post([&] { order.push_back(1); }));  // posted before the loop runs
  LoopThread thread(loop);
  ASSERT_TRUE(loop.post([&] { order.push_back(2); }));
  ASSERT_TRUE(loop.post([&] { on_main = loop.is_main_thread(); }));
  ASSERT_TRUE(thread.flush());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(on_main);
  EXPECT_FALSE(loop.is_main_thread());
}

TEST(HeadlessEventLoop, ExitRequestIsDeliveredThenExitAndPostingStops) {
  EventLoop loop;
  LoopThread thread(loop);
  EXPECT_EQ(thread.stop(3), 3);
  auto events = thread.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Ready>(events[0]));
  ASSERT_TRUE(std::holds_alternative<ExitRequested>(events[1]));
  EXPECT_EQ(std::get<ExitRequested>(events[1]).code, 3);
  ASSERT_TRUE(std::holds_alternative<Exit>(events[2]));
  EXPECT_EQ(std::get<Exit>(events[2]).code, 3);
  EXPECT_TRUE(loop.ended());
  EXPECT_FALSE(loop.post([] {}));
  EXPECT_FALSE(loop.deliver(Reopen{}));
}

TEST(HeadlessEventLoop, SecondExitRequestIsIgnored) {
  EventLoop loop;
  std::atomic<int> exit_requests = 0;
  LoopThread thread(loop, [&](RunEvent& e) {
    if (std::holds_alternative<ExitRequested>(e)) ++exit_requests;
  });
  loop.request_exit(1);
  loop.request_exit(2);
  EXPECT_EQ(thread.stop(5), 1);
  EXPECT_EQ(exit_requests, 1);
}

TEST(HeadlessEventLoop, DeliveredEventsReachTheCallbackAndThenTheirContinuation) {
  EventLoop loop;
  LoopThread thread(loop, [](RunEvent& e) {
    if (auto* w = std::get_if<WindowEvent>(&e)) std::get<CloseRequested>(w->event).prevent();
  });
  bool prevented = false;
  ASSERT_TRUE(loop.deliver(WindowEvent{"main", CloseRequested{}}, [&](const RunEvent& e) {
    prevented = std::get<CloseRequested>(std::get<WindowEvent>(e).event).prevented;
  }));
  ASSERT_TRUE(thread.flush());
  EXPECT_TRUE(prevented);
}

TEST(HeadlessEventLoop, JobsLeftAfterExitAreDroppedUnrun) {
  EventLoop loop;
  std::atomic<bool> ran = false;
  std::promise<void> release;
  auto released = release.get_future().share();
  LoopThread thread(loop);
  ASSERT_TRUE(loop.post([released] { released.wait(); }));
  loop.request_exit(0);
  ASSERT_TRUE(loop.post([&] { ran = true; }));  // queued behind the exit request
  release.set_value();
  thread.stop(0);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vantorel::platform::headless
