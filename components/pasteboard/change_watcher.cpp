#include "components/pasteboard/change_watcher.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include "components/base/async/detail/resume.h"

namespace vantorel::pasteboard::clipboard_sys {

namespace asio = boost::asio;

namespace {

constexpr auto kManualTickerTimeout = std::chrono::seconds(10);

}  // namespace

std::uint64_t clamp_change_count(std::int64_t count) {
  return count < 1 ? 0 : static_cast<std::uint64_t>(count);
}

std::uint64_t change_count(platform::Pasteboard& pasteboard) {
  return clamp_change_count(pasteboard.change_count());
}

std::string ClipboardEvent::debug_string() const {
  return fmt::format("Changed({})", change_count);
}

ClipboardSequence::ClipboardSequence(std::uint64_t value)
    : value_(std::make_shared<std::atomic<std::uint64_t>>(value)) {}

ClipboardSequence ClipboardSequence::from_current(platform::Pasteboard& pasteboard) {
  return ClipboardSequence(change_count(pasteboard));
}

std::uint64_t ClipboardSequence::get() const { return value_->load(std::memory_order_relaxed); }

void ClipboardSequence::set(std::uint64_t value) {
  value_->store(value, std::memory_order_relaxed);
}

void ClipboardSequence::raise_to(std::uint64_t count) {
  if (get() < count) set(count);
}

void SteadyTicker::sleep(std::chrono::nanoseconds interval) {
  if (interval <= std::chrono::nanoseconds::zero()) return;
  const auto deadline = std::chrono::steady_clock::now() + interval;
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, deadline, [this] { return interrupted_; });
}

void SteadyTicker::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}

void ManualTicker::sleep(std::chrono::nanoseconds interval) {
  std::unique_lock lock(mutex_);
  intervals_.push_back(interval);
  const std::uint64_t mine = intervals_.size();
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_ >= mine || interrupted_; });
}

void ManualTicker::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

void ManualTicker::thread_ended() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool ManualTicker::wait_for(std::unique_lock<std::mutex>& lock, std::uint64_t sleeps_beyond) {
  return changed_.wait_for(lock, kManualTickerTimeout,
                           [&] { return ended_ || intervals_.size() > sleeps_beyond; });
}

bool ManualTicker::wait_until_sleeping() {
  std::unique_lock lock(mutex_);
  return wait_for(lock, released_);
}

bool ManualTicker::tick() {
  std::unique_lock lock(mutex_);
  if (!wait_for(lock, released_)) return false;
  if (ended_) return true;
  ++released_;
  changed_.notify_all();
  return wait_for(lock, released_);
}

bool ManualTicker::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::vector<std::chrono::nanoseconds> ManualTicker::intervals() const {
  std::lock_guard lock(mutex_);
  return intervals_;
}

struct ClipboardWatcher::SharedState {
  SharedState(platform::Pasteboard& pasteboard, ClipboardSequence sequence,
              std::shared_ptr<WatcherTicker> ticker)
      : pasteboard(pasteboard), sequence(std::move(sequence)), ticker(std::move(ticker)) {}

  platform::Pasteboard& pasteboard;
  ClipboardSequence sequence;
  std::shared_ptr<WatcherTicker> ticker;
  // One lock guards the pending count and the waker together, so a report can never fall
  // between the consumer's look at `pending` and the registration of its waker.
  std::mutex mutex;
  std::optional<std::uint64_t> pending;
  std::function<void()> waker;
  std::atomic<bool> stopped{false};
  std::thread thread;

  void report(std::uint64_t count) {
    std::function<void()> wake;
    {
      std::lock_guard lock(mutex);
      pending = count;  // replaces a count the consumer has not taken yet
      wake = std::move(waker);
      waker = nullptr;
    }
    if (wake) wake();
  }

  Poll poll(std::function<void()> new_waker) {
    std::lock_guard lock(mutex);
    if (stopped.load()) return {Poll::State::kEnded, std::nullopt};
    if (pending) {
      const std::uint64_t count = *pending;
      pending.reset();
      return {Poll::State::kReady, ClipboardEvent{count}};
    }
    waker = std::move(new_waker);
    return {Poll::State::kPending, std::nullopt};
  }

  void run(std::chrono::nanoseconds interval) {
    std::uint64_t last = change_count(pasteboard);
    while (!stopped.load()) {
      ticker->sleep(interval);
      if (stopped.load()) break;
      const std::uint64_t current = change_count(pasteboard);
      if (current == last) continue;
      if (current > sequence.get()) report(current);
      // Also when nothing was reported (an own write, or a count below the shared value): the
      // shared value follows what the pasteboard says.
      sequence.set(current);
      last = current;
    }
    ticker->thread_ended();
  }
};

ClipboardWatcher ClipboardWatcher::new_with_sequence(platform::Pasteboard& pasteboard,
                                                     ClipboardSequence sequence,
                                                     std::shared_ptr<WatcherTicker> ticker) {
  if (!ticker) ticker = std::make_shared<SteadyTicker>();
  auto state = std::make_shared<SharedState>(pasteboard, std::move(sequence), std::move(ticker));
  state->thread = std::thread([state] { state->run(kInterval); });
  return ClipboardWatcher(std::move(state));
}

ClipboardWatcher& ClipboardWatcher::operator=(ClipboardWatcher&& other) noexcept {
  if (this != &other) {
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}

ClipboardWatcher::~ClipboardWatcher() { stop(); }

void ClipboardWatcher::stop() {
  if (!state_) return;
  state_->stopped.store(true);
  state_->ticker->interrupt();
  if (state_->thread.joinable() && state_->thread.get_id() != std::this_thread::get_id()) {
    state_->thread.join();
  }
  // A consumer still parked in next() learns that the stream has ended.
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    wake = std::move(state_->waker);
    state_->waker = nullptr;
  }
  if (wake) wake();
  state_.reset();
}

ClipboardWatcher::Poll ClipboardWatcher::poll_next(std::function<void()> waker) {
  return state_->poll(std::move(waker));
}

bool ClipboardWatcher::has_waiting_consumer() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<bool>(state_->waker);
}

asio::awaitable<std::optional<ClipboardEvent>> ClipboardWatcher::next() {
  struct Parked {
    std::mutex mutex;
    base::detail::Resume resume;
    bool done = false;
    Poll poll;
  };
  auto state = state_;
  for (;;) {
    auto parked = std::make_shared<Parked>();
    auto finish = [parked](boost::system::error_code ec) {
      base::detail::Resume resume;
      {
        std::lock_guard lock(parked->mutex);
        if (parked->done) return;
        parked->done = true;
        resume = std::move(parked->resume);
      }
      resume(ec);
    };
    auto park = [state, parked, finish](auto handler) {
      auto slot = asio::get_associated_cancellation_slot(handler);
      {
        std::lock_guard lock(parked->mutex);
        parked->resume = base::detail::make_resume(std::move(handler));
      }
      if (slot.is_connected()) {
        slot.assign([finish](asio::cancellation_type) { finish(asio::error::operation_aborted); });
      }
      Poll polled = state->poll([finish] { finish({}); });
      if (polled.state != Poll::State::kPending) {
        {
          std::lock_guard lock(parked->mutex);
          parked->poll = polled;
        }
        finish({});
      }
    };
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
        std::move(park), asio::use_awaitable);
    Poll outcome;
    {
      std::lock_guard lock(parked->mutex);
      outcome = parked->poll;
    }
    if (outcome.state == Poll::State::kReady) co_return outcome.event;
    if (outcome.state == Poll::State::kEnded) co_return std::nullopt;
    // Woken by a report: take it on the next round.
  }
}

}  // namespace vantorel::pasteboard::clipboard_sys
