#include "components/base/async/clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "components/base/async/task.h"

namespace vantorel::base {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, WallAndSteadyMoveOnlyOnAdvance) {
  ManualClock clock(Clock::WallTime{std::chrono::milliseconds(1000)});
  auto steady = clock.steady_now();
  EXPECT_EQ(clock.now_millis(), 1000);
  clock.advance(250ms);
  EXPECT_EQ(clock.now_millis(), 1250);
  EXPECT_EQ(clock.steady_now() - steady, 250ms);
  clock.set_wall(Clock::WallTime{std::chrono::milliseconds(10)});
  EXPECT_EQ(clock.now_millis(), 10);
  EXPECT_EQ(clock.steady_now() - steady, 250ms);
}

TEST(ManualClock, SleepersWakeInDeadlineOrderOnlyWhenReached) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  ManualClock clock;
  std::mutex m;
  std::vector<int> woke;
  auto sleeper = [&](int id, std::chrono::seconds d) -> asio::awaitable<void> {
    co_await clock.sleep_for(d);
    std::lock_guard lock(m);
    woke.push_back(id);
  };
  auto a = spawn(runtime, sleeper(3, 3s));
  auto b = spawn(runtime, sleeper(1, 1s));
  auto c = spawn(runtime, sleeper(2, 2s));
  while (clock.sleepers() < 3) std::this_thread::yield();

  clock.advance(1500ms);
  ASSERT_TRUE(b.join());
  EXPECT_EQ(clock.sleepers(), 2u);
  clock.advance(10s);
  ASSERT_TRUE(a.join());
  ASSERT_TRUE(c.join());
  EXPECT_EQ(woke.front(), 1);
  EXPECT_EQ(woke.size(), 3u);
}

TEST(ManualClock, ZeroSleepReturnsAtOnce) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  ManualClock clock;
  ASSERT_TRUE(spawn_and_wait(runtime, clock.sleep_for(0s)));
  EXPECT_EQ(clock.sleepers(), 0u);
}

TEST(SystemClock, SleepsForRealTime) {
  Runtime runtime({.worker_threads = 1, .blocking_threads = 1});
  auto clock = SystemClock::instance();
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(spawn_and_wait(runtime, clock->sleep_for(5ms)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 5ms);
}

}  // namespace
}  // namespace vantorel::base
