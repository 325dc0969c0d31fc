#include "components/foundation/database/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "components/base/async/mutex.h"
#include "components/base/async/task.h"

namespace vantorel::foundation::database {
namespace {

namespace asio = boost::asio;

template <class Pred>
void wait_until(Pred pred) {
  while (!pred()) std::this_thread::yield();
}

class ConnectionPoolTest : public ::testing::Test {
 protected:
  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 1, .name = "pool"}};
  std::shared_ptr<ConnectionPool> pool_ =
      ConnectionPool::create(runtime_, 1, [] { return Connection::open(":memory:"); });
};

TEST_F(ConnectionPoolTest, AbortedWaiterLeavesTheQueueAndTheConnectionGoesIdle) {
  // The holder keeps the pool's one connection until the gate opens.
  base::AsyncMutex gate;
  auto closed = gate.try_lock();
  std::atomic<bool> holding = false;
  auto holder = base::spawn(runtime_,
                            [](ConnectionPool& pool, base::AsyncMutex& gate,
                               std::atomic<bool>& holding) -> asio::awaitable<void> {
                              auto lease = co_await pool.acquire();
                              holding = lease.has_value();
                              auto open = co_await gate.lock();
                            }(*pool_, gate, holding));
  wait_until([&] { return holding.load(); });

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

}  // namespace
}  // namespace vantorel::foundation::database
