#pragma once

// The headless shell's event loop: the thread that calls run() becomes the main thread and works
// through posted jobs and run events in order until an exit request has been handled. Work
// posted before run() waits for it. Thread-safe.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "components/platform/event_loop.h"
#include "components/platform/run_event.h"

namespace vantorel::platform::headless {

class EventLoop final : public platform::EventLoop {
 public:
  // Receives every run event on the main thread; it may change the event (prevent a close).
  using Callback = std::function<void(RunEvent&)>;
  // Runs on the main thread after the callback has seen the event.
  using AfterDelivery = std::function<void(const RunEvent&)>;

  EventLoop() = default;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Runs the loop on the calling thread: Ready first, then jobs and events in the order they
  // were queued, until an ExitRequested has been delivered; then Exit. Returns the exit code.
  // Jobs still queued at the end are dropped unrun. Call it once.
  int run(Callback callback);

  bool post(std::function<void()> job) override;
  bool is_main_thread() const override;
  void request_exit(int code) override;

  // Queues a run event for the callback, then `after` (the shell uses it to destroy a window
  // whose close was not prevented). False when the loop has ended.
  bool deliver(RunEvent event, AfterDelivery after = {});

  // True once the loop has ended; posting fails from then on.
  bool ended() const;

 private:
  struct Delivery {
    RunEvent event;
    AfterDelivery after;
  };
  using Work = std::variant<std::function<void()>, Delivery>;

  bool enqueue(Work work);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Work> queue_;
  std::optional<std::thread::id> main_thread_;
  bool exit_requested_ = false;
  bool ended_ = false;
};

}  // namespace vantorel::platform::headless
