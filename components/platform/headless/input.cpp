#include "components/platform/headless/input.h"

#include <algorithm>
#include <utility>

namespace vantorel::platform::headless {

struct Input::TapState {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<InputEvent> queue;
  std::uint64_t mask = 0;
  TapMode mode = TapMode::ListenOnly;
  bool enabled = true;
  bool valid = true;
};

class Input::Tap final : public EventTap {
 public:
  Tap(std::shared_ptr<TapState> state, TapCallback callback,
      std::shared_ptr<RequestLog<HandledInput>> handled)
      : state_(std::move(state)), callback_(std::move(callback)), handled_(std::move(handled)) {}

  void set_enabled(bool enabled) override {
    std::lock_guard lock(state_->mutex);
    state_->enabled = enabled;
  }

  bool is_enabled() override {
    std::lock_guard lock(state_->mutex);
    return state_->enabled;
  }

  bool is_valid() override {
    std::lock_guard lock(state_->mutex);
    return state_->valid;
  }

  RunResult run_once(std::chrono::milliseconds timeout) override {
    InputEvent event;
    {
      std::unique_lock lock(state_->mutex);
      state_->arrived.wait_for(lock, timeout,
                               [&] { return !state_->queue.empty() || !state_->valid; });
      if (!state_->valid) return RunResult::Stopped;
      if (state_->queue.empty()) return RunResult::TimedOut;
      event = std::move(state_->queue.front());
      state_->queue.pop_front();
    }
    const TapDecision decision = callback_ ? callback_(event) : TapDecision::Pass;
    const bool swallowed = state_->mode == TapMode::Intercept && decision == TapDecision::Swallow;
    handled_->add({std::move(event), swallowed});
    return RunResult::HandledEvent;
  }

 private:
  std::shared_ptr<TapState> state_;
  TapCallback callback_;
  std::shared_ptr<RequestLog<HandledInput>> handled_;
};

Input::Input() : handled_(std::make_shared<RequestLog<HandledInput>>()) {}

Input::~Input() = default;

std::expected<std::unique_ptr<EventTap>, EventTapError> Input::create(std::uint64_t mask,
                                                                      TapMode mode,
                                                                      TapCallback callback) {
  std::lock_guard lock(mutex_);
  if (tap_refusal_) return std::unexpected(*tap_refusal_);
  if (!listen_granted_) return std::unexpected(EventTapError{EventTapError::Kind::TapRefused});
  auto state = std::make_shared<TapState>();
  state->mask = mask;
  state->mode = mode;
  std::erase_if(taps_, [](const auto& weak) { return weak.expired(); });
  taps_.push_back(state);
  return std::make_unique<Tap>(std::move(state), std::move(callback), handled_);
}

bool Input::post_key_event(std::uint16_t virtual_key, std::uint64_t flags, bool key_down,
                           std::int64_t source_user_data) {
  bool delivered;
  {
    std::lock_guard lock(mutex_);
    if (fail_posting_) return false;
    delivered = post_granted_;
  }
  posted_.add({virtual_key, flags, key_down, source_user_data, delivered});
  if (delivered) {
    InputEvent event;
    event.type = key_down ? EventType::KeyDown : EventType::KeyUp;
    event.key_code = virtual_key;
    event.flags = flags;
    event.source_user_data = source_user_data;
    offer(event);
  }
  return true;
}

bool Input::preflight_listen_access() {
  std::lock_guard lock(mutex_);
  return listen_granted_;
}

bool Input::preflight_post_access() {
  std::lock_guard lock(mutex_);
  return post_granted_;
}

bool Input::request_listen_access() { return preflight_listen_access(); }

bool Input::request_post_access() { return preflight_post_access(); }

bool Input::is_secure_event_input_enabled() {
  std::lock_guard lock(mutex_);
  return secure_input_;
}

void Input::inject(const InputEvent& event) { offer(event); }

void Input::disable_taps(EventType reason) {
  std::vector<std::shared_ptr<TapState>> taps;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : taps_) {
      if (auto tap = weak.lock()) taps.push_back(std::move(tap));
    }
  }
  InputEvent notice;
  notice.type = reason;
  for (const auto& tap : taps) {
    {
      std::lock_guard lock(tap->mutex);
      tap->enabled = false;
      // The system tells a disabled tap why, whatever its mask.
      tap->queue.push_back(notice);
    }
    tap->arrived.notify_all();
  }
}

void Input::invalidate_taps() {
  std::lock_guard lock(mutex_);
  for (const auto& weak : taps_) {
    if (auto tap = weak.lock()) {
      {
        std::lock_guard tap_lock(tap->mutex);
        tap->valid = false;
      }
      tap->arrived.notify_all();
    }
  }
}

void Input::set_listen_access(bool granted) {
  std::lock_guard lock(mutex_);
  listen_granted_ = granted;
}

void Input::set_post_access(bool granted) {
  std::lock_guard lock(mutex_);
  post_granted_ = granted;
}

void Input::set_secure_input(bool enabled) {
  std::lock_guard lock(mutex_);
  secure_input_ = enabled;
}

void Input::refuse_taps(std::optional<EventTapError> error) {
  std::lock_guard lock(mutex_);
  tap_refusal_ = error;
}

void Input::fail_posting(bool fail) {
  std::lock_guard lock(mutex_);
  fail_posting_ = fail;
}

std::size_t Input::live_taps() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(taps_.begin(), taps_.end(), [](const auto& weak) { return !weak.expired(); }));
}

void Input::offer(const InputEvent& event) {
  std::vector<std::shared_ptr<TapState>> taps;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : taps_) {
      if (auto tap = weak.lock()) taps.push_back(std::move(tap));
    }
  }
  const auto type = static_cast<std::uint32_t>(event.type);
  for (const auto& tap : taps) {
    {
      std::lock_guard lock(tap->mutex);
      const bool selected = type < 64 && (tap->mask & (std::uint64_t{1} << type));
      if (!tap->valid || !tap->enabled || !selected) continue;
      tap->queue.push_back(event);
    }
    tap->arrived.notify_all();
  }
}

}  // namespace vantorel::platform::headless
