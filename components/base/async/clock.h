#pragma once

// Injectable time. Everything whose behaviour depends on time takes a Clock, so tests can drive
// time by hand (ManualClock) instead of sleeping. Both clocks are thread-safe.

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vantorel::base {

class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using Duration = std::chrono::nanoseconds;

  virtual ~Clock() = default;

  // Wall-clock time (may jump).
  virtual WallTime now() const = 0;
  // Monotonic time for intervals and deadlines.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
  // Suspends the calling coroutine for `d` of this clock's time. Cancellation of the awaiting
  // coroutine ends the wait early with operation_aborted.
  virtual boost::asio::awaitable<void> sleep_for(Duration d) = 0;

  // Milliseconds since the Unix epoch.
  std::int64_t now_millis() const;
};

// The operating system's clocks and Asio timers.
class SystemClock final : public Clock {
 public:
  static std::shared_ptr<SystemClock> instance();

  WallTime now() const override;
  std::chrono::steady_clock::time_point steady_now() const override;
  boost::asio::awaitable<void> sleep_for(Duration d) override;
};

// A clock that moves only when a test calls advance(); sleepers wake when their deadline passes.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime start = WallTime{std::chrono::milliseconds(1'700'000'000'000)});

  WallTime now() const override;
  std::chrono::steady_clock::time_point steady_now() const override;
  boost::asio::awaitable<void> sleep_for(Duration d) override;

  // Moves both clocks forward and wakes every sleeper whose deadline is reached.
  void advance(Duration d);
  // Sets the wall clock only (the monotonic clock never goes back).
  void set_wall(WallTime t);
  // Number of coroutines currently sleeping on this clock.
  std::size_t sleepers() const;

 private:
  struct Sleeper;
  mutable std::mutex mutex_;
  WallTime wall_;
  std::chrono::steady_clock::time_point steady_;
  std::vector<std::shared_ptr<Sleeper>> sleepers_;
};

}  // namespace vantorel::base
