#pragma once

// A scope timer for sync work: made with a task label and a byte count, it logs how long its
// scope took when it ends. Only when debug logging is on for its target: at debug level, target
// "vantorel_kit::utils::time", fields event=timer.completed, task, dur_ms and bytes, no message.
// Not thread-safe (one scope, one thread).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/base/async/clock.h"

namespace vantorel::foundation::utils {

inline constexpr std::string_view kTimerLogTarget = "vantorel_kit::utils::time";

class Timer {
 public:
  // Starts timing now, on `clock`'s monotonic time (the system clock when none is given; the
  // clock must outlive the timer).
  Timer(std::string_view task, std::uint64_t bytes, const base::Clock& clock);
  Timer(std::string_view task, std::uint64_t bytes);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

 private:
  std::string task_;
  std::uint64_t bytes_;
  const base::Clock& clock_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vantorel::foundation::utils
