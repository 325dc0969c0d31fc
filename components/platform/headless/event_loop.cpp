#include "components/platform/headless/event_loop.h"

#include <utility>

namespace vantorel::platform::headless {

int EventLoop::run(Callback callback) {
  {
    std::lock_guard lock(mutex_);
    main_thread_ = std::this_thread::get_id();
  }
  RunEvent ready = Ready{};
  callback(ready);
  int code = 0;
  for (;;) {
    Work work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !queue_.empty(); });
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    if (auto* job = std::get_if<std::function<void()>>(&work)) {
      (*job)();
      continue;
    }
    auto& delivery = std::get<Delivery>(work);
    callback(delivery.event);
    if (delivery.after) delivery.after(delivery.event);
    if (const auto* exit = std::get_if<ExitRequested>(&delivery.event)) {
      code = exit->code;
      break;
    }
  }
  std::deque<Work> dropped;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    dropped.swap(queue_);
  }
  dropped.clear();  // outside the lock: a dropped job's captures may post in their destructors
  RunEvent exit = Exit{code};
  callback(exit);
  {
    std::lock_guard lock(mutex_);
    main_thread_.reset();
  }
  return code;
}

bool EventLoop::post(std::function<void()> job) {
  if (!job) return false;
  return enqueue(std::move(job));
}

bool EventLoop::is_main_thread() const {
  std::lock_guard lock(mutex_);
  return main_thread_ && *main_thread_ == std::this_thread::get_id();
}

void EventLoop::request_exit(int code) {
  {
    std::lock_guard lock(mutex_);
    if (exit_requested_ || ended_) return;
    exit_requested_ = true;
    queue_.push_back(Delivery{ExitRequested{code}, {}});
  }
  wake_.notify_one();
}

bool EventLoop::deliver(RunEvent event, AfterDelivery after) {
  if (std::holds_alternative<ExitRequested>(event)) {
    request_exit(std::get<ExitRequested>(event).code);
    return !ended();
  }
  return enqueue(Delivery{std::move(event), std::move(after)});
}

bool EventLoop::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool EventLoop::enqueue(Work work) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
  return true;
}

}  // namespace vantorel::platform::headless
