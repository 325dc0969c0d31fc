#pragma once

// A pool of at most `max_size` connections to one database. A connection is opened only when a
// request finds none idle and the pool is below its size; it then goes back to the pool for
// reuse. When all are in use, requests wait (suspending, never blocking a thread) and are served
// first come, first served; there is no time limit on waiting. Idle connections are handed out
// in the order they came back. Thread-safe.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "components/base/async/runtime.h"
#include "components/foundation/database/connection.h"

namespace vantorel::foundation::database {

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
 public:
  // Opens and prepares one new connection; runs on the blocking pool. Its error is handed to the
  // request that needed the connection.
  using Opener = std::function<Result<std::unique_ptr<Connection>>()>;

  // One connection on loan; it goes back to the pool when the lease ends. Move-only.
  class Lease {
   public:
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) noexcept;
    ~Lease();

    Connection& operator*() const { return *conn_; }
    Connection* operator->() const { return conn_.get(); }

   private:
    friend class ConnectionPool;
    Lease(std::shared_ptr<ConnectionPool> pool, std::unique_ptr<Connection> conn)
        : pool_(std::move(pool)), conn_(std::move(conn)) {}
    std::shared_ptr<ConnectionPool> pool_;
    std::unique_ptr<Connection> conn_;
  };

  struct Status {
    std::size_t size = 0;     // connections open (idle or on loan)
    std::size_t idle = 0;     // connections waiting in the pool
    std::size_t waiting = 0;  // requests waiting for a connection
  };

  static std::shared_ptr<ConnectionPool> create(base::Runtime& runtime, std::size_t max_size,
                                                Opener opener);

  // A connection: an idle one, a newly opened one, or the next one given back. The opener's error
  // when a new connection cannot be opened. An idle connection is handed over at once, without
  // suspending (nobody can be waiting while one is idle). Cancelling the waiting coroutine ends
  // the wait with operation_aborted. The request holds the pool itself, so the pointer it was
  // made through may go away meanwhile.
  boost::asio::awaitable<Result<Lease>> acquire() { return acquire_from(shared_from_this()); }

  Status status() const;
  std::size_t max_size() const { return max_size_; }

 private:
  struct Waiter;
  ConnectionPool(base::Runtime& runtime, std::size_t max_size, Opener opener)
      : runtime_(runtime), max_size_(max_size), opener_(std::move(opener)) {}
  static boost::asio::awaitable<Result<Lease>> acquire_from(std::shared_ptr<ConnectionPool> pool);
  static boost::asio::awaitable<Result<Lease>> wait_for_turn(std::shared_ptr<ConnectionPool> pool);
  static boost::asio::awaitable<Result<Lease>> open_new(std::shared_ptr<ConnectionPool> pool);
  void give_back(std::unique_ptr<Connection> conn);
  // A connection could not be opened: its place goes to the next waiter, or is freed.
  void release_slot();

  base::Runtime& runtime_;
  const std::size_t max_size_;
  const Opener opener_;
  mutable std::mutex mutex_;
  std::size_t size_ = 0;
  std::deque<std::unique_ptr<Connection>> idle_;
  std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace vantorel::foundation::database
