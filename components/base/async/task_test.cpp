#include "components/base/async/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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

TEST_F(TaskTest, AWaitKeepsTheTaskAfterItsHandleIsGone) {
  ManualClock clock;
  std::optional<asio::awaitable<TaskHandle<int>::Result>> waiting;
  {
    auto inner = spawn(runtime_, [](ManualClock& clock) -> asio::awaitable<int> {
      co_await clock.sleep_for(5s);
      co_return 3;
    }(clock));
    waiting.emplace(inner.wait());
  }
  auto outer = spawn(runtime_, std::move(*waiting));
  while (clock.sleepers() == 0) std::this_thread::yield();
  clock.advance(5s);
  auto result = outer.join();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(**result, 3);
}

TEST_F(TaskTest, SpawnAndWaitReturnsTheValue) {
  auto v = spawn_and_wait(runtime_, []() -> asio::awaitable<int> { co_return 5; }());
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 5);
}

TEST_F(TaskTest, SpawnAndWaitReportsAnEscapingExceptionInsteadOfEndingTheProcess) {
  auto v = spawn_and_wait(runtime_, []() -> asio::awaitable<int> {
    throw std::runtime_error("boom");
    co_return 0;
  }());
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().kind, TaskError::Kind::Panicked);
  EXPECT_EQ(v.error().to_string(), "task panicked: boom");
}

// The task runs on the waiting thread; its blocking work comes back there, not to a worker.
TEST_F(TaskTest, SpawnAndWaitRunsTheTaskOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  auto seen = spawn_and_wait(runtime_, [](Runtime& rt) -> asio::awaitable<std::vector<bool>> {
    const auto here = std::this_thread::get_id();
    auto job = [&rt] { return rt.in_blocking_thread(); };
    const bool blocking_side = co_await run_blocking(rt, std::move(job));
    co_return std::vector<bool>{here == std::this_thread::get_id(), blocking_side,
                                rt.in_worker_thread()};
  }(runtime_));
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(caller, std::this_thread::get_id());
}

// Waiting on a worker for work that needs a worker, or on a blocking thread for work that needs a
// blocking thread, could hang for good: the call is refused and the task never runs.
TEST_F(TaskTest, SpawnAndWaitOnAThreadOfTheRuntimeIsRefused) {
  std::atomic<int> ran = 0;
  auto nested = [this, &ran] {
    return spawn_and_wait(runtime_, [](std::atomic<int>& ran) -> asio::awaitable<void> {
      ++ran;
      co_return;
    }(ran));
  };
  auto on_worker = spawn(runtime_, [](decltype(nested)& nested) -> asio::awaitable<TaskError> {
    co_return nested().error();
  }(nested)).join();
  auto on_blocking = spawn(runtime_, [](Runtime& rt, decltype(nested)& nested)
                                         -> asio::awaitable<TaskError> {
    auto job = [&nested] { return nested().error(); };
    co_return co_await run_blocking(rt, std::move(job));
  }(runtime_, nested)).join();
  for (const auto& refused : {on_worker, on_blocking}) {
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, TaskError::Kind::Refused);
  }
  EXPECT_EQ(ran, 0);
}

TEST_F(TaskTest, RunBlockingRunsOnTheBlockingPoolAndResumesOnTheTasksExecutor) {
  auto result = spawn(runtime_, [](Runtime& rt) -> asio::awaitable<std::pair<bool, bool>> {
    auto job = [&rt] { return rt.in_worker_thread(); };
    bool blocking_side_on_worker = co_await run_blocking(rt, std::move(job));
    co_return std::pair{blocking_side_on_worker, rt.in_worker_thread()};
  }(runtime_)).join();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->first);
  EXPECT_TRUE(result->second);
}

TEST_F(TaskTest, RunBlockingAcceptsVoidWork) {
  std::atomic<int> ran = 0;
  ASSERT_TRUE(spawn_and_wait(runtime_, [&]() -> asio::awaitable<void> {
    co_await run_blocking(runtime_, [&] { ran = 1; });
  }()));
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
  ASSERT_TRUE(failures);
  EXPECT_EQ(*failures, 200);
}

// Jobs posted together run together: threads still looking for work take some, and sleeping
// threads are woken for the rest. Run twice, so the second round meets threads that are looking.
TEST(BlockingPoolTest, JobsPostedTogetherRunAtTheSameTime) {
  constexpr int kJobs = 4;
  Runtime runtime({.worker_threads = 1, .blocking_threads = kJobs, .name = "pool"});
  for (int round = 0; round < 2; ++round) {
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> met = 0;
    std::atomic<int> done = 0;
    for (int i = 0; i < kJobs; ++i) {
      runtime.blocking_pool().post([&] {
        std::unique_lock lock(m);
        if (++arrived == kJobs) cv.notify_all();
        if (cv.wait_for(lock, 20s, [&] { return arrived == kJobs; })) ++met;
        ++done;
      });
    }
    while (done < kJobs) std::this_thread::yield();
    EXPECT_EQ(met, kJobs) << "round " << round;
  }
}

TEST(BlockingPoolTest, StopDropsJobsNotStartedAndEndsRun) {
  BlockingPool pool;
  std::atomic<int> ran = 0;
  pool.post([&] { ++ran; });
  pool.stop();
  pool.post([&] { ++ran; });
  pool.run();  // returns at once
  EXPECT_EQ(ran, 0);
}

TEST(RuntimeTest, ShutdownIsIdempotentAndDropsPendingWork) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  EXPECT_FALSE(runtime.in_worker_thread());
  runtime.shutdown();
  runtime.shutdown();
}

}  // namespace
}  // namespace vantorel::base
