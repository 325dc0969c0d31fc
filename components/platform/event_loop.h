#pragma once

// The desktop shell's event loop, which owns the main thread: window, tray and menu work happens
// there, and so do the run-event callback and the global-shortcut handler. Thread-safe.

#include <functional>

namespace vantorel::platform {

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Queues `job` to run on the main thread after the jobs queued before it. Returns false, and
  // drops the job, when the loop has ended and takes no more work.
  virtual bool post(std::function<void()> job) = 0;
  // True on the main thread while the loop runs.
  virtual bool is_main_thread() const = 0;
  // Asks the application to end with `code`: delivers ExitRequested, then ends the loop.
  // A second request while one is pending is ignored.
  virtual void request_exit(int code) = 0;
};

}  // namespace vantorel::platform
