#include "components/base/async/mutex.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include "components/base/async/detail/parked_waiters.h"
#include "components/base/async/detail/resume.h"

namespace vantorel::base {

namespace asio = boost::asio;

// A parked lock() call. Ownership passes to it directly on unlock, so a newcomer can never
// overtake a waiter.
struct AsyncMutex::Waiter {
  detail::Resume resume;
};

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    unlock();
    mutex_ = std::exchange(other.mutex_, nullptr);
  }
  return *this;
}

void AsyncMutex::Guard::unlock() {
  if (auto* m = std::exchange(mutex_, nullptr)) m->unlock();
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  // A free lock is taken without suspending: nobody can be waiting while it is free.
  if (auto guard = try_lock()) co_return std::move(*guard);
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      [this](auto handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        std::unique_lock lock(mutex_);
        if (!locked_) {
          locked_ = true;
          lock.unlock();
          detail::make_resume(std::move(handler))({});
          return;
        }
        auto waiter = std::make_shared<Waiter>();
        detail::remove_on_cancel(slot, mutex_, waiters_, waiter);
        waiter->resume = detail::make_resume(std::move(handler));
        waiters_.push_back(std::move(waiter));
      },
      asio::use_awaitable);
  co_return Guard(this);
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  std::lock_guard lock(mutex_);
  if (locked_) return std::nullopt;
  locked_ = true;
  return Guard(this);
}

bool AsyncMutex::is_locked() const {
  std::lock_guard lock(mutex_);
  return locked_;
}

std::size_t AsyncMutex::waiters() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

void AsyncMutex::unlock() {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lock(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  next->resume({});
}

}  // namespace vantorel::base
