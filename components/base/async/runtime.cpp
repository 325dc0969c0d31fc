#include "components/base/async/runtime.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace vantorel::base {

namespace {

thread_local const Runtime* tl_worker_of = nullptr;
thread_local const Runtime* tl_blocking_of = nullptr;

void name_this_thread(const std::string& name) {
  // The kernel keeps at most 15 bytes of a thread name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::size_t or_hardware(std::size_t n) {
  return n ? n : std::max(1u, std::thread::hardware_concurrency());
}

// A short pause of a spinning thread, about a microsecond, that leaves the core's resources to
// its sibling and keeps a looking thread from hammering a lock the posting threads need.
void relax(int rounds) {
  for (int i = 0; i < rounds; ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

}  // namespace

void drive(asio::io_context& io, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  while (!done()) {
    if (io.poll_one() > 0) continue;
    bool ran = false;
    for (const auto until = Clock::now() + kLookAgainFor; !ran && Clock::now() < until;) {
      if (io.stopped()) return;
      ran = io.poll_one() > 0;
      if (!ran) relax(32);
    }
    if (!ran && io.run_one() == 0 && io.stopped()) return;
  }
}

void BlockingPool::post(std::function<void()> job) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    jobs_.push_back(std::move(job));
    queued_.store(jobs_.size(), std::memory_order_release);
    wake = jobs_.size() > looking_;
  }
  if (wake) wake_.notify_one();
}

void BlockingPool::run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      queued_.store(jobs_.size(), std::memory_order_release);
      lock.unlock();
      job();
      job = nullptr;  // whatever the job holds goes before the lock is taken again
      lock.lock();
      continue;
    }
    ++looking_;
    lock.unlock();
    for (const auto until = Clock::now() + kLookAgainFor;
         queued_.load(std::memory_order_acquire) == 0 && !stopped_ && Clock::now() < until;) {
      relax(4);
    }
    lock.lock();
    --looking_;
    wake_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
  }
}

void BlockingPool::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(jobs_);
    queued_.store(0);
  }
  wake_.notify_all();
}

namespace {

void drive_until_stopped(asio::io_context& io) {
  drive(io, [&io] { return io.stopped(); });
}

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : io_(static_cast<int>(or_hardware(options.worker_threads))),
      guard_(asio::make_work_guard(io_)) {
  const std::size_t workers = or_hardware(options.worker_threads);
  const std::size_t blocking = std::max<std::size_t>(1, options.blocking_threads);
  threads_.reserve(workers + blocking);
  for (std::size_t i = 0; i < workers; ++i) {
    threads_.emplace_back([this, name = fmt::format("{}-{}", options.name, i)] {
      name_this_thread(name);
      tl_worker_of = this;
      drive_until_stopped(io_);
    });
  }
  for (std::size_t i = 0; i < blocking; ++i) {
    threads_.emplace_back([this, name = fmt::format("{}-b{}", options.name, i)] {
      name_this_thread(name);
      tl_blocking_of = this;
      blocking_.run();
    });
  }
}

Runtime::~Runtime() { shutdown(); }

bool Runtime::in_worker_thread() const { return tl_worker_of == this; }

bool Runtime::in_blocking_thread() const { return tl_blocking_of == this; }

void Runtime::shutdown() {
  std::call_once(shutdown_once_, [this] {
    guard_.reset();
    io_.stop();
    blocking_.stop();
    for (auto& t : threads_) {
      // A shutdown started from one of our own threads cannot join that thread.
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else if (t.joinable()) {
        t.join();
      }
    }
  });
}

}  // namespace vantorel::base
