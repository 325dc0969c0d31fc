#include "components/base/async/runtime.h"

#include <pthread.h>

#include <algorithm>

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

}  // namespace

Runtime::Runtime(RuntimeOptions options)
    : io_(static_cast<int>(or_hardware(options.worker_threads))), guard_(asio::make_work_guard(io_)) {
  const std::size_t workers = or_hardware(options.worker_threads);
  const std::size_t blocking = std::max<std::size_t>(1, options.blocking_threads);
  threads_.reserve(workers + blocking);
  for (std::size_t i = 0; i < workers; ++i) {
    threads_.emplace_back([this, name = fmt::format("{}-{}", options.name, i)] {
      name_this_thread(name);
      tl_worker_of = this;
      io_.run();
    });
  }
  for (std::size_t i = 0; i < blocking; ++i) {
    threads_.emplace_back([this, name = fmt::format("{}-b{}", options.name, i)] {
      name_this_thread(name);
      tl_blocking_of = this;
      blocking_.attach();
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
