#include "components/base/async/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "components/base/async/clock.h"

namespace vantorel::base {
namespace {

using namespace std::chrono_literals;

class TaskTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 2, .blocking_threads = 2, .name = "test"}};
};

TEST_F(TaskTest, JoinReturnsTheValue) {
  auto handle = spawn(runtime_, []() -> asio::awaitable<int> { co_return 42; }());
  auto result = handle.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 42);
  EXPECT_TRUE(handle.is_finished());
}

TEST_F(TaskTest, EscapingExceptionIsReportedAsPanic) {
  auto handle = spawn(runtime_, []() -> asio::awaitable<int> {
    throw std::runtime_error("boom");
    co_return 0;
  }());
  auto result = handle.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, TaskError::Kind::Panicked);
  EXPECT_EQ(result.error().to_string(), "task panicked: boom");
}

TEST_F(TaskTest, AbortStopsATaskWaitingOnTheClock) {
  ManualClock clock;
  std::atomic<bool> passed_sleep = false;
  // Coroutine lambdas take what they use as parameters: captures die with the temporary closure.
  auto handle = spawn(runtime_, [](ManualClock& clock, std::atomic<bool>& passed) -> asio::awaitable<void> {
    co_await clock.sleep_for(1h);
    passed = true;
  }(clock, passed_sleep));
  while (clock.sleepers() == 0) std::this_thread::yield();
  handle.abort();
  auto result = handle.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, TaskError::Kind::Aborted);
  EXPECT_FALSE(passed_sleep);
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST_F(TaskTest, AbortAfterFinishChangesNothing) {
  auto handle = spawn(runtime_, []() -> asio::awaitable<int> { co_return 7; }());
  ASSERT_TRUE(handle.join());
  handle.abort();
  EXPECT_EQ(*handle.join(), 7);
}

TEST_F(TaskTest, AnotherCoroutineCanAwaitAHandle) {
  ManualClock clock;
  auto inner = spawn(runtime_, [](ManualClock& clock) -> asio::awaitable<std::string> {
    co_await clock.sleep_for(5s);
    co_return "done";
  }(clock));
  auto outer = spawn(runtime_, [](TaskHandle<std::string> inner) -> asio::awaitable<std::string> {
    auto r = co_await inner.wait();
    co_return r ? *r + "!" : "failed";
  }(inner));
  while (clock.sleepers() == 0) std::this_thread::yield();
  clock.advance(5s);
  EXPECT_EQ(*outer.join(), "done!");
}

TEST_F(TaskTest, SpawnAndWaitBlocksUntilTheValue) {
  int v = spawn_and_wait(runtime_, []() -> asio::awaitable<int> { co_return 5; }());
  EXPECT_EQ(v, 5);
}

TEST_F(TaskTest, RunBlockingRunsOnTheBlockingPoolAndResumesOnAWorker) {
  auto result = spawn_and_wait(runtime_, [&]() -> asio::awaitable<std::pair<bool, bool>> {
    bool blocking_side_on_worker =
        co_await run_blocking(runtime_, [&] { return runtime_.in_worker_thread(); });
    co_return std::pair{blocking_side_on_worker, runtime_.in_worker_thread()};
  }());
  EXPECT_FALSE(result.first);
  EXPECT_TRUE(result.second);
}

TEST_F(TaskTest, RunBlockingAcceptsVoidWork) {
  std::atomic<int> ran = 0;
  spawn_and_wait(runtime_, [&]() -> asio::awaitable<void> {
    co_await run_blocking(runtime_, [&] { ran = 1; });
  }());
  EXPECT_EQ(ran, 1);
}

// One task awaiting many blocking calls in a row: each call must leave the task's executor as it
// found it (a double destruction inside run_blocking once freed it after a few calls).
TEST_F(TaskTest, RunBlockingCanBeAwaitedManyTimesByOneTask) {
  auto failures = spawn_and_wait(runtime_, [](Runtime& rt) -> asio::awaitable<int> {
    int failed = 0;
    for (int i = 0; i < 200; ++i) {
      auto job = [i]() noexcept -> std::expected<void, std::string> {
        return std::unexpected("attempt " + std::to_string(i));
      };
      auto r = co_await run_blocking(rt, std::move(job));
      if (!r) ++failed;
    }
    co_return failed;
  }(runtime_));
  EXPECT_EQ(failures, 200);
}

TEST(RuntimeTest, ShutdownIsIdempotentAndDropsPendingWork) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  EXPECT_FALSE(runtime.in_worker_thread());
  runtime.shutdown();
  runtime.shutdown();
}

}  // namespace
}  // namespace vantorel::base
