#pragma once

// Spawning coroutines on the runtime: a handle that can abort and join the task, a blocking
// `spawn_and_wait` for synchronous facades, and `run_blocking` to move blocking work onto the
// blocking pool from inside a coroutine.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "components/base/async/detail/caller_loop.h"
#include "components/base/async/detail/resume.h"
#include "components/base/async/runtime.h"

namespace vantorel::base {

// Why a task ended without a value.
struct TaskError {
  enum class Kind {
    Aborted,   // abort() was called and the task stopped at a cancellation point
    Panicked,  // the task let an exception escape; `detail` holds its message
    Refused,   // spawn_and_wait was called where waiting could deadlock; the task never ran
  };
  Kind kind;
  std::string detail;

  std::string to_string() const {
    switch (kind) {
      case Kind::Aborted:
        return "task aborted";
      case Kind::Panicked:
        return "task panicked: " + detail;
      case Kind::Refused:
        return "task refused: " + detail;
    }
    return detail;
  }
  // "Aborted" or "Panicked(\"<message>\")".
  std::string debug_string() const;
};

namespace detail {

template <class T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct TaskState {
  std::mutex mutex;
  std::condition_variable done_cv;
  std::optional<std::expected<TaskValue<T>, TaskError>> result;
  std::vector<std::function<void()>> on_done;  // async joiners waiting for the result
  asio::cancellation_signal cancel;
  // Where the task runs: a strand of the runtime, or the loop of a thread waiting for the task.
  asio::any_io_executor executor;
  bool abort_requested = false;

  explicit TaskState(asio::any_io_executor executor) : executor(std::move(executor)) {}

  void finish(std::expected<TaskValue<T>, TaskError> r) {
    std::vector<std::function<void()>> waiters;
    {
      std::lock_guard lock(mutex);
      result = std::move(r);
      waiters.swap(on_done);
    }
    done_cv.notify_all();
    for (auto& w : waiters) w();
  }
};

TaskError error_from_exception(std::exception_ptr e, bool abort_requested);

}  // namespace detail

// A running or finished task. Copies share the task. Thread-safe.
template <class T>
class TaskHandle {
 public:
  using Result = std::expected<detail::TaskValue<T>, TaskError>;

  explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  // Requests cancellation: the task's next awaited operation fails with operation_aborted and,
  // if the task lets that escape, it ends as Aborted. A finished task is unaffected.
  void abort() {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->result) return;
      state_->abort_requested = true;
    }
    // The signal is not thread-safe; it is emitted on the executor the task runs on.
    asio::dispatch(state_->executor,
                   [s = state_] { s->cancel.emit(asio::cancellation_type::terminal); });
  }

  bool is_finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->result.has_value();
  }

  // Blocks until the task ends. Must not be called on a worker thread of the runtime.
  Result join() const {
    std::unique_lock lock(state_->mutex);
    state_->done_cv.wait(lock, [&] { return state_->result.has_value(); });
    return *state_->result;
  }

  // Waits for the task from inside another coroutine without blocking a thread. The wait holds
  // the task's state itself, so the handle it was started from may go away meanwhile.
  asio::awaitable<Result> wait() const { return wait_for(state_); }

 private:
  static asio::awaitable<Result> wait_for(std::shared_ptr<detail::TaskState<T>> state) {
    // Named, not a temporary: g++ 12 destroys closures of a co_await expression twice.
    auto park = [state](auto handler) {
      auto resume = detail::make_resume(std::move(handler));
      std::unique_lock lock(state->mutex);
      if (state->result) {
        lock.unlock();
        resume({});
      } else {
        state->on_done.push_back([resume] { resume({}); });
      }
    };
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
        std::move(park), asio::use_awaitable);
    std::lock_guard lock(state->mutex);
    co_return *state->result;
  }

  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {

// The completion handler of a spawned task. It exposes the task's cancellation slot itself rather
// than through asio::bind_cancellation_slot: a handler without an associated executor makes
// co_spawn emit cancellation directly instead of through a copy of the executor, which avoids a
// lifetime fault in the executor-holding variant of this Asio release.
template <class T>
struct TaskCompletion {
  std::shared_ptr<TaskState<T>> state;

  using cancellation_slot_type = asio::cancellation_slot;
  cancellation_slot_type get_cancellation_slot() const noexcept { return state->cancel.slot(); }

  template <class... Value>
  void operator()(std::exception_ptr e, Value... value) {
    // The coroutine machinery may still touch the slot after this returns, so the state (which
    // owns the signal) must not die in here: release this reference in a later handler.
    asio::post(state->executor, [keep = state] {});
    if (e) {
      bool aborted;
      {
        std::lock_guard lock(state->mutex);
        aborted = state->abort_requested;
      }
      state->finish(std::unexpected(error_from_exception(e, aborted)));
    } else if constexpr (sizeof...(Value) == 0) {
      state->finish(std::monostate{});
    } else {
      state->finish(std::move(value)...);
    }
  }
};

}  // namespace detail

// Starts `task` on the runtime's workers and returns its handle. The task runs on a strand of
// its own, so it never runs on two threads at once.
template <class T>
TaskHandle<T> spawn(Runtime& runtime, asio::awaitable<T> task) {
  // A strand over the concrete io_context executor: a strand over a type-erased executor nests
  // one type-erased executor in another, which this Asio release mishandles.
  auto state = std::make_shared<detail::TaskState<T>>(asio::make_strand(runtime.io()));
  asio::co_spawn(state->executor, std::move(task), detail::TaskCompletion<T>{state});
  return TaskHandle<T>(std::move(state));
}

// Runs `task` and blocks the calling thread until it ends; the synchronous facades use this. The
// task runs on the calling thread itself, in an event loop of its own, while the thread waits: its
// work on the blocking pool, its timers and the tasks it awaits hand their results straight back
// to this thread, so a call wakes no runtime worker. It never runs on two threads at once. The
// loop ends with the call, so work meant to outlive the task is started with spawn() on the
// runtime, not on the task's own executor.
//
// Returns the task's value, or why it has none: Panicked when an exception escaped it; Refused,
// without running it, when called on a thread of the runtime, where waiting could deadlock (a
// worker waiting for work that needs a worker, or a blocking-pool thread holding a place that the
// task's own blocking work may need).
template <class T>
typename TaskHandle<T>::Result spawn_and_wait(Runtime& runtime, asio::awaitable<T> task) {
  if (runtime.in_worker_thread() || runtime.in_blocking_thread()) {
    return std::unexpected(TaskError{
        TaskError::Kind::Refused,
        "spawn_and_wait called on a thread of the runtime; waiting there could deadlock"});
  }
  auto [loop, executor] = detail::make_caller_loop();
  // Parked operations of our own (run_blocking, task joins) do not count as work of the loop.
  auto busy = asio::make_work_guard(*loop);
  auto state = std::make_shared<detail::TaskState<T>>(executor);
  asio::co_spawn(state->executor, std::move(task), detail::TaskCompletion<T>{state});
  const TaskHandle<T> handle(std::move(state));
  drive(*loop, [&handle] { return handle.is_finished(); });
  busy.reset();
  loop->poll();  // what the finished task left ready, such as the release of its state
  return handle.join();
}

// Runs `fn` on the blocking pool and resumes the calling coroutine on its own executor with the
// result. `fn` must not throw.
template <class Fn>
auto run_blocking(Runtime& runtime, Fn fn) -> asio::awaitable<std::invoke_result_t<Fn>> {
  using R = std::invoke_result_t<Fn>;
  std::optional<detail::TaskValue<R>> result;
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      [&runtime, &result, &fn](auto handler) {
        runtime.blocking_pool().post(
                   [&result, &fn, resume = detail::make_resume(std::move(handler))] {
                     if constexpr (std::is_void_v<R>) {
                       fn();
                       result.emplace();
                     } else {
                       result.emplace(fn());
                     }
                     resume({});
                   });
      },
      asio::use_awaitable);
  if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

}  // namespace vantorel::base
