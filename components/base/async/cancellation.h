#pragma once

// Cancellation tokens: a shared flag that long-running work polls or waits on, with callbacks
// for work that must be told. Copies of a token share one state. Thread-safe.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantorel::base {

class CancellationToken {
 public:
  // Unregisters its callback when destroyed (after which the callback never starts).
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&&) noexcept;
    ~Registration();

   private:
    friend class CancellationToken;
    struct State;
    Registration(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    void reset();
    std::weak_ptr<State> state_;
    std::uint64_t id_ = 0;
  };

  CancellationToken();

  // Cancels the token and its children; runs every registered callback once, on this thread.
  void cancel() const;
  bool is_cancelled() const;

  // Runs `fn` when the token is cancelled, or at once if it already is.
  [[nodiscard]] Registration on_cancel(std::function<void()> fn) const;

  // A token that is cancelled when this one is, and may also be cancelled on its own.
  CancellationToken child() const;

  // Completes when the token is cancelled. Cancelling the awaiting coroutine ends the wait with
  // operation_aborted.
  boost::asio::awaitable<void> wait() const;

 private:
  explicit CancellationToken(std::shared_ptr<Registration::State> state) : state_(std::move(state)) {}
  std::shared_ptr<Registration::State> state_;
};

}  // namespace vantorel::base
