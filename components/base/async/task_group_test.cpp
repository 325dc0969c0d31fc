#include "components/base/async/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "components/base/async/cancellation.h"
#include "components/base/async/clock.h"
#include "components/base/async/task.h"

namespace vantorel::base {
namespace {

using namespace std::chrono_literals;

class TaskGroupTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1, .name = "group"}};
};

TEST_F(TaskGroupTest, ShutdownAbortsWaitingTasksAndWaitsForThem) {
  ManualClock clock;
  std::atomic<int> woke = 0;
  std::atomic<int> unwound = 0;
  TaskGroup group(runtime_);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(group.spawn([](ManualClock& clock, std::atomic<int>& woke,
                               std::atomic<int>& unwound) -> asio::awaitable<void> {
      struct Unwind {
        std::atomic<int>& n;
        ~Unwind() { ++n; }
      } unwind{unwound};
      co_await clock.sleep_for(1h);
      ++woke;
    }(clock, woke, unwound)));
  }
  while (clock.sleepers() < 3) std::this_thread::yield();
  EXPECT_EQ(group.running(), 3u);
  group.shutdown();
  EXPECT_EQ(group.running(), 0u);
  EXPECT_EQ(unwound, 3);
  EXPECT_EQ(woke, 0);
}

TEST_F(TaskGroupTest, ShutdownWaitsForATaskThatFinishesItsLastStep) {
  CancellationToken may_finish;
  std::atomic<bool> finished = false;
  TaskGroup group(runtime_);
  // The blocking pool does not see the abort: the task ends only when its blocking step does.
  ASSERT_TRUE(group.spawn([](Runtime& runtime, CancellationToken may_finish,
                             std::atomic<bool>& finished) -> asio::awaitable<void> {
    auto until_released = [&may_finish] {
      while (!may_finish.is_cancelled()) std::this_thread::yield();
    };
    co_await run_blocking(runtime, until_released);
    finished = true;
  }(runtime_, may_finish, finished)));
  // Released a moment later, so that shutdown is (most likely) already waiting.
  std::thread release([&] {
    std::this_thread::sleep_for(20ms);
    may_finish.cancel();
  });
  group.shutdown();
  EXPECT_TRUE(finished);
  release.join();
}

TEST_F(TaskGroupTest, EndedTasksLeaveTheGroup) {
  TaskGroup group(runtime_);
  std::atomic<int> ran = 0;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(group.spawn([](std::atomic<int>& ran) -> asio::awaitable<void> {
      ++ran;
      co_return;
    }(ran)));
  }
  ASSERT_TRUE(group.spawn([]() -> asio::awaitable<void> {
    throw std::runtime_error("boom");
    co_return;
  }()));
  while (group.running() != 0) std::this_thread::yield();
  EXPECT_EQ(ran, 50);
}

TEST_F(TaskGroupTest, TasksSpawnedFromAWorkerThatEndAtOnceLeaveTheGroup) {
  TaskGroup group(runtime_);
  // Spawned on a worker, a task may run to its end before spawn returns.
  auto spawner = spawn(runtime_, [](TaskGroup& group) -> asio::awaitable<void> {
    for (int i = 0; i < 20; ++i) {
      group.spawn([]() -> asio::awaitable<void> { co_return; }());
    }
    co_return;
  }(group));
  ASSERT_TRUE(spawner.join());
  while (group.running() != 0) std::this_thread::yield();
  group.shutdown();
}

TEST_F(TaskGroupTest, AShutDownGroupStartsNothing) {
  TaskGroup group(runtime_);
  group.shutdown();
  std::atomic<bool> ran = false;
  EXPECT_FALSE(group.spawn([](std::atomic<bool>& ran) -> asio::awaitable<void> {
    ran = true;
    co_return;
  }(ran)));
  group.shutdown();
  EXPECT_EQ(group.running(), 0u);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vantorel::base
