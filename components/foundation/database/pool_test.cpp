#include "components/foundation/database/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "components/base/async/mutex.h"
#include "components/base/async/task.h"
#include "tests/support/wait.h"

namespace vantorel::foundation::database {
namespace {

namespace asio = boost::asio;

template <class Pred>
void wait_until(Pred pred) {
  while (!pred()) std::this_thread::yield();
}

class ConnectionPoolTest : public ::testing::Test {
 protected:
  // Starts a task that takes the pool's one connection and keeps it until `gate` opens; returns
  // once the connection is taken.
  base::TaskHandle<void> hold_the_connection(base::AsyncMutex& gate) {
    std::atomic<bool> holding = false;
    auto holder = base::spawn(runtime_,
                              [](ConnectionPool& pool, base::AsyncMutex& gate,
                                 std::atomic<bool>& holding) -> asio::awaitable<void> {
                                auto lease = co_await pool.acquire();
                                holding = lease.has_value();
                                auto open = co_await gate.lock();
                              }(*pool_, gate, holding));
    wait_until([&] { return holding.load(); });
    return holder;
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1, .name = "pool"}};
  std::shared_ptr<ConnectionPool> pool_ =
      ConnectionPool::create(runtime_, 1, [] { return Connection::open(":memory:"); });
};

TEST_F(ConnectionPoolTest, AbortedWaiterLeavesTheQueueAndTheConnectionGoesIdle) {
  base::AsyncMutex gate;
  auto closed = gate.try_lock();
  auto holder = hold_the_connection(gate);

  std::atomic<bool> served = false;
  auto waiter = base::spawn(
      runtime_, [](ConnectionPool& pool, std::atomic<bool>& served) -> asio::awaitable<void> {
        auto lease = co_await pool.acquire();
        served = true;
      }(*pool_, served));
  wait_until([&] { return pool_->status().waiting == 1; });
  waiter.abort();
  auto result = waiter.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, base::TaskError::Kind::Aborted);
  EXPECT_EQ(pool_->status().waiting, 0u);

  closed->unlock();
  ASSERT_TRUE(holder.join());
  EXPECT_FALSE(served);
  // The connection came back to the pool rather than to the aborted request.
  const auto status = pool_->status();
  EXPECT_EQ(status.size, 1u);
  EXPECT_EQ(status.idle, 1u);
}

TEST_F(ConnectionPoolTest, WaitersAreServedInArrivalOrder) {
  base::AsyncMutex gate;
  auto closed = gate.try_lock();
  auto holder = hold_the_connection(gate);

  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<base::TaskHandle<void>> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.push_back(base::spawn(
        runtime_, [](ConnectionPool& pool, std::mutex& m, std::vector<int>& order,
                     int i) -> asio::awaitable<void> {
          auto lease = co_await pool.acquire();
          std::lock_guard lock(m);
          order.push_back(lease ? i : -1);
        }(*pool_, order_mutex, order, i)));
    // The next request arrives only once this one is queued.
    wait_until([&] { return pool_->status().waiting == static_cast<std::size_t>(i) + 1; });
  }
  closed->unlock();
  ASSERT_TRUE(holder.join());
  for (auto& w : waiters) ASSERT_TRUE(w.join());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ConnectionPool, IdleConnectionsAreHandedOutInTheOrderTheyCameBack) {
  base::Runtime runtime{{.worker_threads = 1, .blocking_threads = 1, .name = "pool"}};
  auto pool = ConnectionPool::create(runtime, 3, [] { return Connection::open(":memory:"); });
  auto order = testing::wait_for(
      runtime, [](ConnectionPool& pool) -> asio::awaitable<std::vector<int>> {
        std::vector<std::optional<ConnectionPool::Lease>> leases;
        std::vector<const Connection*> opened;
        for (int i = 0; i < 3; ++i) {
          auto lease = co_await pool.acquire();
          if (!lease) co_return std::vector<int>{};
          opened.push_back(&**lease);
          leases.emplace_back(std::move(*lease));
        }
        for (int i : {1, 2, 0}) leases[i].reset();
        std::vector<int> handed_out;
        std::vector<ConnectionPool::Lease> again;
        for (int i = 0; i < 3; ++i) {
          auto lease = co_await pool.acquire();
          if (!lease) co_return std::vector<int>{};
          handed_out.push_back(static_cast<int>(
              std::find(opened.begin(), opened.end(), &**lease) - opened.begin()));
          again.push_back(std::move(*lease));
        }
        co_return handed_out;
      }(*pool));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));
}

}  // namespace
}  // namespace vantorel::foundation::database
