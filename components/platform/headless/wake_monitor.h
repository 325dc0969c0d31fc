#pragma once

// A headless wake monitor: a test (or the shell) announces a wake, and the observers hear it on
// the monitor's own serial thread, in order. Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "components/platform/headless/observer_list.h"
#include "components/platform/wake_monitor.h"

namespace vantorel::platform::headless {

class WakeMonitor final : public platform::WakeMonitor {
 public:
  WakeMonitor();
  // Stops the serial thread; wakes not yet delivered are dropped.
  ~WakeMonitor() override;

  Subscription observe_wake(std::function<void()> observer) override;

  // The machine wakes from sleep.
  void wake();
  // Blocks until every announced wake has been delivered.
  void wait_until_idle();
  std::uint64_t wakes_delivered() const;

 private:
  void serve();

  ObserverList<> observers_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t pending_ = 0;
  std::uint64_t delivered_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantorel::platform::headless
