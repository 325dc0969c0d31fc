#include "components/platform/headless/wake_monitor.h"

#include <utility>

namespace vantorel::platform::headless {

WakeMonitor::WakeMonitor() : thread_([this] { serve(); }) {}

WakeMonitor::~WakeMonitor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

Subscription WakeMonitor::observe_wake(std::function<void()> observer) {
  return observers_.add(std::move(observer));
}

void WakeMonitor::wake() {
  {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  changed_.notify_all();
}

void WakeMonitor::wait_until_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (pending_ == 0 && !busy_) || stopping_; });
}

std::uint64_t WakeMonitor::wakes_delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

void WakeMonitor::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return pending_ > 0 || stopping_; });
    if (stopping_) return;
    --pending_;
    busy_ = true;
    lock.unlock();
    observers_.notify();
    lock.lock();
    busy_ = false;
    ++delivered_;
    changed_.notify_all();
  }
}

}  // namespace vantorel::platform::headless
