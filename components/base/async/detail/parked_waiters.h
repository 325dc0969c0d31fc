#pragma once

#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

namespace vantorel::base::detail {

// Lets a cancellation of `slot` take the parked `waiter` out of `waiters` (guarded by `mutex`)
// and resume it with operation_aborted, unless it has been let through already and so owns
// what it waited for. Does nothing when the slot is not connected. `mutex` and `waiters` must
// outlive the slot's handler; `Waiter` has a `resume` (a Resume).
template <class Slot, class Waiter>
void remove_on_cancel(Slot& slot, std::mutex& mutex, std::deque<std::shared_ptr<Waiter>>& waiters,
                      const std::shared_ptr<Waiter>& waiter) {
  if (!slot.is_connected()) return;
  slot.assign(
      [&mutex, &waiters, weak = std::weak_ptr<Waiter>(waiter)](boost::asio::cancellation_type) {
        auto w = weak.lock();
        if (!w) return;
        std::unique_lock lock(mutex);
        auto it = std::find(waiters.begin(), waiters.end(), w);
        if (it == waiters.end()) return;  // already let through
        waiters.erase(it);
        lock.unlock();
        w->resume(boost::asio::error::operation_aborted);
      });
}

}  // namespace vantorel::base::detail
