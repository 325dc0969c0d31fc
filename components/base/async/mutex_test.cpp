#include "components/base/async/mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "components/base/async/task.h"

namespace vantorel::base {
namespace {

class AsyncMutexTest : public ::testing::Test {
 protected:
  Runtime runtime_{{.worker_threads = 4, .blocking_threads = 1, .name = "mutex"}};
};

template <class Pred>
void wait_until(Pred pred) {
  while (!pred()) std::this_thread::yield();
}

TEST_F(AsyncMutexTest, TryLockFailsWhileHeldAndSucceedsAfterRelease) {
  AsyncMutex mutex;
  auto guard = mutex.try_lock();
  ASSERT_TRUE(guard);
  EXPECT_TRUE(mutex.is_locked());
  EXPECT_FALSE(mutex.try_lock());
  guard->unlock();
  EXPECT_FALSE(mutex.is_locked());
  EXPECT_TRUE(mutex.try_lock());
}

TEST_F(AsyncMutexTest, WaitersAreAdmittedInArrivalOrder) {
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<TaskHandle<void>> tasks;
  for (int i = 0; i < 3; ++i) {
    tasks.push_back(spawn(runtime_,
                          [](AsyncMutex& m, std::mutex& om, std::vector<int>& order,
                             int id) -> asio::awaitable<void> {
                            auto guard = co_await m.lock();
                            std::lock_guard lock(om);
                            order.push_back(id);
                          }(mutex, order_mutex, order, i)));
    // Each waiter is queued before the next one starts.
    wait_until([&] { return mutex.waiters() == static_cast<std::size_t>(i + 1); });
  }
  held->unlock();
  for (auto& t : tasks) ASSERT_TRUE(t.join());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(mutex.is_locked());
}

TEST_F(AsyncMutexTest, CriticalSectionsNeverOverlap) {
  AsyncMutex mutex;
  std::atomic<int> inside = 0;
  std::atomic<int> most_inside = 0;
  int counter = 0;  // guarded by `mutex` only
  std::vector<TaskHandle<void>> tasks;
  for (int i = 0; i < 64; ++i) {
    tasks.push_back(spawn(runtime_,
                          [](AsyncMutex& m, std::atomic<int>& inside, std::atomic<int>& most,
                             int& counter) -> asio::awaitable<void> {
                            for (int round = 0; round < 20; ++round) {
                              auto guard = co_await m.lock();
                              const int now = ++inside;
                              int seen = most.load();
                              while (now > seen && !most.compare_exchange_weak(seen, now)) {
                              }
                              ++counter;
                              --inside;
                            }
                          }(mutex, inside, most_inside, counter)));
  }
  for (auto& t : tasks) ASSERT_TRUE(t.join());
  EXPECT_EQ(most_inside.load(), 1);
  EXPECT_EQ(counter, 64 * 20);
}

TEST_F(AsyncMutexTest, AbortedWaiterLeavesTheQueue) {
  AsyncMutex mutex;
  auto held = mutex.try_lock();
  std::atomic<bool> got_lock = false;
  auto waiter = spawn(runtime_, [](AsyncMutex& m, std::atomic<bool>& got) -> asio::awaitable<void> {
    auto guard = co_await m.lock();
    got = true;
  }(mutex, got_lock));
  wait_until([&] { return mutex.waiters() == 1; });
  waiter.abort();
  auto result = waiter.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, TaskError::Kind::Aborted);
  EXPECT_EQ(mutex.waiters(), 0u);
  held->unlock();
  EXPECT_FALSE(got_lock);
  // The lock is free again rather than handed to the aborted waiter.
  EXPECT_TRUE(mutex.try_lock());
}

}  // namespace
}  // namespace vantorel::base
