#include "components/base/async/clock.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "components/base/async/detail/resume.h"

namespace vantorel::base {

namespace asio = boost::asio;

std::int64_t Clock::now_millis() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

std::shared_ptr<SystemClock> SystemClock::instance() {
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

Clock::WallTime SystemClock::now() const { return std::chrono::system_clock::now(); }

std::chrono::steady_clock::time_point SystemClock::steady_now() const {
  return std::chrono::steady_clock::now();
}

asio::awaitable<void> SystemClock::sleep_for(Duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

// A sleeping coroutine's completion handler waits here until advance() passes its deadline or
// the coroutine is cancelled; whichever comes first takes the handler out under the mutex.
struct ManualClock::Sleeper {
  std::chrono::steady_clock::time_point deadline;
  detail::Resume resume;
};

ManualClock::ManualClock(WallTime start) : wall_(start), steady_(std::chrono::hours(1)) {}

Clock::WallTime ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return wall_;
}

std::chrono::steady_clock::time_point ManualClock::steady_now() const {
  std::lock_guard lock(mutex_);
  return steady_;
}

asio::awaitable<void> ManualClock::sleep_for(Duration d) {
  auto park = [this, d](auto handler) {
    auto slot = asio::get_associated_cancellation_slot(handler);
    std::unique_lock lock(mutex_);
    if (d <= Duration::zero()) {
      lock.unlock();
      detail::make_resume(std::move(handler))({});
      return;
    }
    auto sleeper = std::make_shared<Sleeper>();
    sleeper->deadline = steady_ + d;
    if (slot.is_connected()) {
      slot.assign([this, weak = std::weak_ptr<Sleeper>(sleeper)](asio::cancellation_type) {
        auto s = weak.lock();
        if (!s) return;
        std::unique_lock lock(mutex_);
        if (std::erase(sleepers_, s) == 0) return;  // already woken
        lock.unlock();
        s->resume(asio::error::operation_aborted);
      });
    }
    sleeper->resume = detail::make_resume(std::move(handler));
    sleepers_.push_back(std::move(sleeper));
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      std::move(park), asio::use_awaitable);
}

void ManualClock::advance(Duration d) {
  std::vector<std::shared_ptr<Sleeper>> due;
  {
    std::lock_guard lock(mutex_);
    wall_ += std::chrono::duration_cast<WallTime::duration>(d);
    steady_ += d;
    std::erase_if(sleepers_, [&](const std::shared_ptr<Sleeper>& s) {
      if (s->deadline > steady_) return false;
      due.push_back(s);
      return true;
    });
  }
  // Earliest deadline first, so chained sleepers observe a sensible order.
  std::stable_sort(due.begin(), due.end(),
                   [](auto& a, auto& b) { return a->deadline < b->deadline; });
  for (auto& s : due) s->resume({});
}

void ManualClock::set_wall(WallTime t) {
  std::lock_guard lock(mutex_);
  wall_ = t;
}

std::size_t ManualClock::sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_.size();
}

}  // namespace vantorel::base
