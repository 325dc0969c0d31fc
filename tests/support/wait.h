#pragma once

// Runs a task to its end from a test thread and returns its value.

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

}  // namespace vantorel::testing
