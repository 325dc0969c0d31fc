#pragma once

// A group of tasks that end together. Work that is started and not waited for (the tasks of IPC
// commands, for one) is spawned into a group, so that shutting down can stop it and know it has
// stopped before the things it uses go away.

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <memory>

#include "components/base/async/runtime.h"

namespace vantorel::base {

// Tasks on one runtime, each with an abortable handle kept until the task ends. Thread-safe.
// Shut the group down before the runtime: a runtime that has stopped never ends its tasks.
class TaskGroup {
 public:
  explicit TaskGroup(Runtime& runtime);
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  // Shuts the group down. Must not run on a worker thread of the runtime.
  ~TaskGroup();

  // Starts `task` on the runtime as a member of the group. False when the group has been shut
  // down: the task is destroyed without having run.
  bool spawn(boost::asio::awaitable<void> task);

  // The tasks that have not ended yet.
  std::size_t running() const;

  // Takes no new tasks, aborts every running one (its next awaited operation fails with
  // operation_aborted) and blocks until all have ended; a task that awaits nothing more runs on
  // to its end. Idempotent. Must not be called on a worker thread of the runtime.
  void shutdown();

  // The group's shared insides; only the implementation uses it.
  struct State;

 private:
  Runtime& runtime_;
  std::shared_ptr<State> state_;
};

}  // namespace vantorel::base
