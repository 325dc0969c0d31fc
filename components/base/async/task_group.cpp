#include "components/base/async/task_group.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "components/base/async/task.h"

namespace vantorel::base {

struct TaskGroup::State {
  std::mutex mutex;
  std::condition_variable emptied;
  // A task's handle arrives once it has been spawned; it may end before that.
  std::unordered_map<std::uint64_t, std::optional<TaskHandle<void>>> running;
  std::uint64_t next_id = 0;
  bool closed = false;

  void leave(std::uint64_t id) {
    {
      std::lock_guard lock(mutex);
      running.erase(id);
      if (!running.empty()) return;
    }
    emptied.notify_all();
  }
};

namespace {

// Leaves the group when the task's frame goes away: at its end, when it fails, and when a
// stopping runtime destroys it without running it.
struct Membership {
  Membership(std::shared_ptr<TaskGroup::State> state, std::uint64_t id)
      : state(std::move(state)), id(id) {}
  Membership(const Membership&) = delete;
  Membership& operator=(const Membership&) = delete;
  ~Membership() { state->leave(id); }

  std::shared_ptr<TaskGroup::State> state;
  std::uint64_t id;
};

asio::awaitable<void> member(std::shared_ptr<TaskGroup::State> state, std::uint64_t id,
                             asio::awaitable<void> task) {
  const Membership membership(std::move(state), id);
  co_await std::move(task);
}

}  // namespace

TaskGroup::TaskGroup(Runtime& runtime) : runtime_(runtime), state_(std::make_shared<State>()) {}

TaskGroup::~TaskGroup() { shutdown(); }

bool TaskGroup::spawn(asio::awaitable<void> task) {
  std::uint64_t id;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    id = state_->next_id++;
    state_->running.emplace(id, std::nullopt);
  }
  // Spawning may run the task on this thread up to its first wait, or to its end: no lock here.
  auto handle = base::spawn(runtime_, member(state_, id, std::move(task)));
  bool abort = false;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->running.find(id);
    if (it == state_->running.end()) return true;  // ended already
    it->second = handle;
    // A shutdown that began meanwhile could not see this handle; it waits for the task anyway.
    abort = state_->closed;
  }
  if (abort) handle.abort();
  return true;
}

std::size_t TaskGroup::running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running.size();
}

void TaskGroup::shutdown() {
  std::vector<TaskHandle<void>> handles;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    for (const auto& [id, handle] : state_->running) {
      if (handle) handles.push_back(*handle);
    }
  }
  for (auto& handle : handles) handle.abort();
  std::unique_lock lock(state_->mutex);
  state_->emptied.wait(lock, [&] { return state_->running.empty(); });
}

}  // namespace vantorel::base
