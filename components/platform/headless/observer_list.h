#pragma once

// Observers of a headless service: add() hands out a Subscription that removes the observer,
// notify() calls every current observer on the calling thread, outside the list's lock, so an
// observer may add, remove or notify again. Subscriptions may outlive the list. Thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "components/platform/subscription.h"

namespace vantorel::platform::headless {

template <class... Args>
class ObserverList {
 public:
  using Observer = std::function<void(Args...)>;

  ObserverList() : state_(std::make_shared<State>()) {}

  Subscription add(Observer observer) {
    std::uint64_t id;
    {
      std::lock_guard lock(state_->mutex);
      id = state_->next_id++;
      state_->observers.emplace(id, std::make_shared<Observer>(std::move(observer)));
    }
    return Subscription([weak = std::weak_ptr<State>(state_), id] {
      if (auto state = weak.lock()) {
        std::lock_guard lock(state->mutex);
        state->observers.erase(id);
      }
    });
  }

  void notify(const Args&... args) const {
    std::vector<std::shared_ptr<Observer>> observers;
    {
      std::lock_guard lock(state_->mutex);
      for (const auto& [id, observer] : state_->observers) observers.push_back(observer);
    }
    for (const auto& observer : observers) (*observer)(args...);
  }

  std::size_t size() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
  }

 private:
  struct State {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
    std::uint64_t next_id = 1;
  };
  std::shared_ptr<State> state_;
};

}  // namespace vantorel::platform::headless
