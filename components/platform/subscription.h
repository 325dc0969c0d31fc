#pragma once

// A registration with a platform service (an observer, a listener, a handler) that ends when
// the Subscription is destroyed or reset. Move-only. Not thread-safe itself; the services it
// unregisters from are.

#include <functional>
#include <utility>

namespace vantorel::platform {

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  // Ends the registration. A callback that another thread is already calling may still run to
  // its end, so callbacks should hold only weak references to what they touch.
  void reset() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

}  // namespace vantorel::platform
