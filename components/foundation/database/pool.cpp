#include "components/foundation/database/pool.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "components/base/async/detail/parked_waiters.h"
#include "components/base/async/detail/resume.h"
#include "components/base/async/task.h"

namespace vantorel::foundation::database {

namespace asio = boost::asio;

// A request parked until a connection comes back (`conn`) or a place to open one frees up
// (`may_open`). Whatever it was given but never took goes back to the pool when it ends, so a
// request abandoned at shutdown does not shrink the pool.
struct ConnectionPool::Waiter {
  std::weak_ptr<ConnectionPool> pool;
  base::detail::Resume resume;
  std::unique_ptr<Connection> conn;
  bool may_open = false;

  ~Waiter() {
    auto p = pool.lock();
    if (!p) return;
    if (conn) p->give_back(std::move(conn));
    if (may_open) p->release_slot();
  }
};

ConnectionPool::Lease& ConnectionPool::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    if (conn_ && pool_) pool_->give_back(std::move(conn_));
    pool_ = std::move(other.pool_);
    conn_ = std::move(other.conn_);
  }
  return *this;
}

ConnectionPool::Lease::~Lease() {
  if (conn_ && pool_) pool_->give_back(std::move(conn_));
}

std::shared_ptr<ConnectionPool> ConnectionPool::create(base::Runtime& runtime, std::size_t max_size,
                                                       Opener opener) {
  return std::shared_ptr<ConnectionPool>(
      new ConnectionPool(runtime, std::max<std::size_t>(1, max_size), std::move(opener)));
}

asio::awaitable<Result<ConnectionPool::Lease>> ConnectionPool::acquire_from(
    std::shared_ptr<ConnectionPool> pool) {
  {
    std::unique_lock lock(pool->mutex_);
    if (!pool->idle_.empty()) {
      auto conn = std::move(pool->idle_.front());
      pool->idle_.pop_front();
      lock.unlock();
      co_return Lease(std::move(pool), std::move(conn));
    }
    if (pool->size_ < pool->max_size_) {
      ++pool->size_;
      lock.unlock();
      auto opened = co_await open_new(std::move(pool));
      co_return opened;
    }
  }
  auto served = co_await wait_for_turn(std::move(pool));
  co_return served;
}

// Parks the request until a connection comes back or a place to open one frees up.
asio::awaitable<Result<ConnectionPool::Lease>> ConnectionPool::wait_for_turn(
    std::shared_ptr<ConnectionPool> pool) {
  auto waiter = std::make_shared<Waiter>();
  waiter->pool = pool;
  ConnectionPool* self = pool.get();
  auto initiate = [self, waiter](auto handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    std::unique_lock lock(self->mutex_);
    // Things may have changed since the caller looked.
    if (!self->idle_.empty()) {
      waiter->conn = std::move(self->idle_.front());
      self->idle_.pop_front();
    } else if (self->size_ < self->max_size_) {
      ++self->size_;
      waiter->may_open = true;
    } else {
      base::detail::remove_on_cancel(slot, self->mutex_, self->waiters_, waiter);
      waiter->resume = base::detail::make_resume(std::move(handler));
      self->waiters_.push_back(waiter);
      return;
    }
    lock.unlock();
    base::detail::make_resume(std::move(handler))({});
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      std::move(initiate), asio::use_awaitable);

  if (waiter->conn) co_return Lease(std::move(pool), std::move(waiter->conn));
  waiter->may_open = false;  // this request now owns the place
  auto opened = co_await open_new(std::move(pool));
  co_return opened;
}

// Opens a connection in a place the caller has taken; gives the place up when that fails.
asio::awaitable<Result<ConnectionPool::Lease>> ConnectionPool::open_new(
    std::shared_ptr<ConnectionPool> pool) {
  const Opener* opener = &pool->opener_;
  auto job = [opener]() noexcept { return (*opener)(); };
  auto opened = co_await base::run_blocking(pool->runtime_, std::move(job));
  if (!opened) {
    pool->release_slot();
    co_return std::unexpected(std::move(opened.error()));
  }
  co_return Lease(std::move(pool), std::move(*opened));
}

void ConnectionPool::give_back(std::unique_ptr<Connection> conn) {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      idle_.push_back(std::move(conn));
      return;
    }
    next = std::move(waiters_.front());
    waiters_.pop_front();
    next->conn = std::move(conn);
  }
  next->resume({});
}

void ConnectionPool::release_slot() {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      --size_;
      return;
    }
    next = std::move(waiters_.front());
    waiters_.pop_front();
    next->may_open = true;
  }
  next->resume({});
}

ConnectionPool::Status ConnectionPool::status() const {
  std::lock_guard lock(mutex_);
  return {size_, idle_.size(), waiters_.size()};
}

}  // namespace vantorel::foundation::database
