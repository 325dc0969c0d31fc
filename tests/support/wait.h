#pragma once

// Runs a task to its end from a test thread and returns its value.

#include <expected>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "components/base/async/task.h"

namespace vantorel::testing {

// The task's value. A task that panics or is refused throws, which fails the calling test with
// the reason.
template <class T>
T wait_for(base::Runtime& runtime, boost::asio::awaitable<T> task) {
  auto result = base::spawn_and_wait(runtime, std::move(task));
  if (!result) throw std::runtime_error(result.error().to_string());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

namespace detail {

template <class T>
boost::asio::awaitable<std::optional<T>> boxed(boost::asio::awaitable<T> task) {
  co_return co_await std::move(task);
}

}  // namespace detail

// The task's value, for any value type: a task spawned on its own needs a result type that can
// be made empty, which not every type can (a bundle cannot), so the value travels boxed.
template <class T>
T wait_value(base::Runtime& runtime, boost::asio::awaitable<T> task) {
  return std::move(*wait_for(runtime, detail::boxed(std::move(task))));
}

// The value of a call that must succeed; a failure throws its text, which ends the test.
template <class T, class E>
T wait_ok(base::Runtime& runtime, boost::asio::awaitable<std::expected<T, E>> task) {
  auto r = wait_value(runtime, std::move(task));
  if (!r) throw std::runtime_error(r.error().to_string());
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

}  // namespace vantorel::testing
