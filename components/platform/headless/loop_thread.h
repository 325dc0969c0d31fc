#pragma once

// Runs a headless event loop on a thread of its own, recording every run event, for tests of
// code that needs a running main thread. The destructor requests exit and joins. Thread-safe.

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "components/platform/headless/event_loop.h"

namespace vantorel::platform::headless {

class LoopThread {
 public:
  // `on_event` runs on the loop thread before the event is recorded (it may prevent a close).
  explicit LoopThread(EventLoop& loop, EventLoop::Callback on_event = {})
      : loop_(loop), on_event_(std::move(on_event)) {
    thread_ = std::thread([this] {
      exit_code_ = loop_.run([this](RunEvent& event) {
        if (on_event_) on_event_(event);
        std::lock_guard lock(mutex_);
        events_.push_back(event);
      });
    });
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  ~LoopThread() { stop(0); }

  // Waits until everything queued on the loop before this call has run. False when the loop has
  // ended.
  bool flush() {
    std::promise<void> done;
    auto future = done.get_future();
    if (!loop_.post([&done] { done.set_value(); })) return false;
    future.wait();
    return true;
  }

  // Requests exit with `code` and joins the loop thread; returns the loop's exit code.
  int stop(int code) {
    loop_.request_exit(code);
    if (thread_.joinable()) thread_.join();
    return exit_code_;
  }

  std::vector<RunEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  EventLoop& loop_;
  EventLoop::Callback on_event_;
  mutable std::mutex mutex_;
  std::vector<RunEvent> events_;
  int exit_code_ = 0;
  std::thread thread_;
};

}  // namespace vantorel::platform::headless
