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

asio::awaitable<Result<ConnectionPool::Lease>> ConnectionPool::acquire() {
  auto waiter = std::make_shared<Waiter>();
  waiter->pool = weak_from_this();
  auto initiate = [this, waiter](auto handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    std::unique_lock lock(mutex_);
    if (!idle_.empty()) {
      waiter->conn = std::move(idle_.front());
      idle_.pop_front();
    } else if (size_ < max_size_) {
      ++size_;
      waiter->may_open = true;
    } else {
      base::detail::remove_on_cancel(slot, mutex_, waiters_, waiter);
      waiter->resume = base::detail::make_resume(std::move(handler));
      waiters_.push_back(waiter);
      return;
    }
    lock.unlock();
    base::detail::make_resume(std::move(handler))({});
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      std::move(initiate), asio::use_awaitable);

  if (waiter->conn) {
    Lease lease(shared_from_this(), std::move(waiter->conn));
    co_return lease;
  }
  waiter->may_open = false;  // this request now owns the place
  const Opener* opener = &opener_;
  auto job = [opener]() noexcept { return (*opener)(); };
  auto opened = co_await base::run_blocking(runtime_, std::move(job));
  if (!opened) {
    release_slot();
    co_return std::unexpected(std::move(opened.error()));
  }
  Lease lease(shared_from_this(), std::move(*opened));
  co_return lease;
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
