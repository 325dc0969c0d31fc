#pragma once

// An asynchronous mutual-exclusion lock for coroutines: a waiter suspends (no thread blocks) and
// waiters are admitted in arrival order. The lock protects no data of its own; its holder keeps a
// Guard for the length of its critical work and the lock is released when the Guard ends. Not
// re-entrant: a holder that asks again waits for itself forever. Thread-safe.

#include <boost/asio/awaitable.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vantorel::base {

class AsyncMutex {
 public:
  // Proof of holding the lock; releases it when destroyed (or by unlock()). Move-only.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { unlock(); }

    // Releases the lock now; the Guard then holds nothing.
    void unlock();
    bool owns_lock() const { return mutex_ != nullptr; }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    AsyncMutex* mutex_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;
  // Must not be destroyed while held or waited for.
  ~AsyncMutex() = default;

  // Takes the lock, at once when it is free, else after waiting for it. Cancelling the waiting
  // coroutine ends the wait with operation_aborted (thrown as boost::system::system_error) and
  // leaves the queue.
  boost::asio::awaitable<Guard> lock();
  // Takes the lock when it is free and nobody waits; nullopt otherwise.
  std::optional<Guard> try_lock();

  bool is_locked() const;
  // Coroutines currently waiting.
  std::size_t waiters() const;

 private:
  struct Waiter;
  void unlock();

  mutable std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace vantorel::base
