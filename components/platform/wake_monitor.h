#pragma once

// Notice of the machine waking from sleep.

#include <functional>

#include "components/platform/subscription.h"

namespace vantorel::platform {

// Thread-safe. Observers run one at a time, in order, on a thread of the monitor's own serial
// queue (never the main thread); a slow observer delays the later notices.
class WakeMonitor {
 public:
  virtual ~WakeMonitor() = default;

  virtual Subscription observe_wake(std::function<void()> observer) = 0;
};

}  // namespace vantorel::platform
