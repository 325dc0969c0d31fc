#include "components/foundation/utils/time.h"

#include <algorithm>

#include "components/base/log/log.h"

namespace vantorel::foundation::utils {

Timer::Timer(std::string_view task, std::uint64_t bytes, const base::Clock& clock)
    : task_(task), bytes_(bytes), clock_(clock), start_(clock.steady_now()) {}

Timer::Timer(std::string_view task, std::uint64_t bytes)
    : Timer(task, bytes, *base::SystemClock::instance()) {}

Timer::~Timer() {
  if (!base::log::enabled(base::log::Level::Debug, kTimerLogTarget)) return;
  const auto elapsed = clock_.steady_now() - start_;
  const std::int64_t dur_ms = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  base::log::debug(
      kTimerLogTarget,
      {{"event", "timer.completed"}, {"task", task_}, {"dur_ms", dur_ms}, {"bytes", bytes_}}, "");
}

}  // namespace vantorel::foundation::utils
