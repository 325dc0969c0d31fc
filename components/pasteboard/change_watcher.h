#pragma once

// Watching the general pasteboard for changes without reading its contents. A dedicated thread
// reads the change count every 200 ms and hands a count that is new to it, and greater than the
// process-wide last known count (ClipboardSequence), to one asynchronous consumer. Writers of the
// process raise the sequence to the count their write returned, so their own changes are never
// reported. The thread's pause comes from a WatcherTicker, so tests step it by hand.

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "components/platform/pasteboard.h"

namespace vantorel::pasteboard::clipboard_sys {

// The platform's signed change count as the system reads it: values below 1 become 0.
std::uint64_t clamp_change_count(std::int64_t count);
// The clamped change count of `pasteboard`. Cannot fail.
std::uint64_t change_count(platform::Pasteboard& pasteboard);

// What the watcher reports: the pasteboard changed, with its newest (clamped) change count.
struct ClipboardEvent {
  std::uint64_t change_count = 0;

  // "Changed(<count>)".
  std::string debug_string() const;
  friend bool operator==(const ClipboardEvent&, const ClipboardEvent&) = default;
};

// The last known change count of the general pasteboard, shared by the watcher and every writer
// of the process. Copies share one value. Plain relaxed atomic loads and stores; thread-safe.
class ClipboardSequence {
 public:
  explicit ClipboardSequence(std::uint64_t value = 0);
  // A sequence holding the current clamped change count of `pasteboard`.
  static ClipboardSequence from_current(platform::Pasteboard& pasteboard);

  std::uint64_t get() const;
  void set(std::uint64_t value);
  // What a writer does with the change count its write returned: the value becomes `count` when
  // it is below it, and is left alone otherwise (a load and a store, not one atomic step).
  void raise_to(std::uint64_t count);

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> value_;
};

// The pause between two reads of the watcher thread. Thread-safe.
class WatcherTicker {
 public:
  virtual ~WatcherTicker() = default;
  // Blocks the watcher thread for `interval`, or until interrupt() is called.
  virtual void sleep(std::chrono::nanoseconds interval) = 0;
  // Ends the current sleep, and every later one, at once; the watcher is stopping.
  virtual void interrupt() = 0;
  // Called by the watcher thread as its last act.
  virtual void thread_ended() {}
};

// Sleeps for real on the steady clock; an interrupted wait for a signal resumes with the time
// that remains, so every pause lasts the whole interval unless interrupt() ends it.
class SteadyTicker final : public WatcherTicker {
 public:
  void sleep(std::chrono::nanoseconds interval) override;
  void interrupt() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;
};

// A ticker that a test drives: each sleep lasts until tick() releases it. Thread-safe.
class ManualTicker final : public WatcherTicker {
 public:
  void sleep(std::chrono::nanoseconds interval) override;
  void interrupt() override;
  void thread_ended() override;

  // Waits (up to a few seconds) until the watcher thread sleeps or has ended; false on timeout.
  bool wait_until_sleeping();
  // Ends the current sleep and waits (up to a few seconds) until the thread has done its next
  // read and sleeps again, or has ended; false on timeout.
  bool tick();
  bool ended() const;
  // The interval of every sleep begun so far.
  std::vector<std::chrono::nanoseconds> intervals() const;

 private:
  bool wait_for(std::unique_lock<std::mutex>& lock, std::uint64_t sleeps_beyond);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::chrono::nanoseconds> intervals_;
  std::uint64_t released_ = 0;
  bool interrupted_ = false;
  bool ended_ = false;
};

// The watcher handle and its event stream; the consumer owns it. Releasing it stops the thread:
// the thread's pause is interrupted and the handle waits for it to end (one change-count read at
// most), so the thread never outlives the pasteboard it reads. Move-only. poll_next and next may
// be called from one consumer at a time; the rest is thread-safe.
class ClipboardWatcher {
 public:
  static constexpr std::chrono::nanoseconds kInterval = std::chrono::milliseconds(200);

  struct Poll {
    enum class State : std::uint8_t { kReady, kPending, kEnded };
    State state = State::kPending;
    std::optional<ClipboardEvent> event;  // set when kReady
  };

  // Starts the watcher thread over `pasteboard` (which must outlive the handle) with the
  // 200 ms interval. Does not wait for the thread.
  static ClipboardWatcher new_with_sequence(platform::Pasteboard& pasteboard,
                                            ClipboardSequence sequence,
                                            std::shared_ptr<WatcherTicker> ticker = nullptr);

  ClipboardWatcher(ClipboardWatcher&&) noexcept = default;
  ClipboardWatcher& operator=(ClipboardWatcher&&) noexcept;
  ~ClipboardWatcher();

  // Ended once stopped; ready with the newest unreported change (taking it); otherwise pending,
  // after storing `waker`, which the thread calls once when it reports the next change.
  Poll poll_next(std::function<void()> waker);
  // True while a consumer waits for the next report (a waker is registered).
  bool has_waiting_consumer() const;
  // The next event, waiting for it without blocking a thread; nullopt when the stream has ended.
  // Cancelling the awaiting coroutine ends the wait with operation_aborted.
  boost::asio::awaitable<std::optional<ClipboardEvent>> next();

  struct SharedState;

 private:
  explicit ClipboardWatcher(std::shared_ptr<SharedState> state) : state_(std::move(state)) {}
  void stop();

  std::shared_ptr<SharedState> state_;
};

}  // namespace vantorel::pasteboard::clipboard_sys
