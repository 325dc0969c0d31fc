#include "components/base/async/cancellation.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <map>
#include <mutex>

#include "components/base/async/detail/resume.h"

namespace vantorel::base {

namespace asio = boost::asio;

struct CancellationToken::Registration::State {
  std::mutex mutex;
  bool cancelled = false;
  std::uint64_t next_id = 1;
  std::map<std::uint64_t, std::function<void()>> callbacks;
  // A child keeps its parent's registration alive for as long as it lives.
  Registration parent_link;
};

CancellationToken::Registration& CancellationToken::Registration::operator=(
    Registration&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CancellationToken::Registration::~Registration() { reset(); }

void CancellationToken::Registration::reset() {
  if (auto s = state_.lock()) {
    std::lock_guard lock(s->mutex);
    s->callbacks.erase(id_);
  }
  state_.reset();
}

CancellationToken::CancellationToken() : state_(std::make_shared<Registration::State>()) {}

void CancellationToken::cancel() const {
  std::map<std::uint64_t, std::function<void()>> callbacks;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    callbacks.swap(state_->callbacks);
  }
  for (auto& [id, fn] : callbacks) fn();
}

bool CancellationToken::is_cancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

CancellationToken::Registration CancellationToken::on_cancel(std::function<void()> fn) const {
  std::unique_lock lock(state_->mutex);
  if (state_->cancelled) {
    lock.unlock();
    fn();
    return {};
  }
  std::uint64_t id = state_->next_id++;
  state_->callbacks.emplace(id, std::move(fn));
  return Registration(state_, id);
}

CancellationToken CancellationToken::child() const {
  CancellationToken c;
  auto weak = std::weak_ptr<Registration::State>(c.state_);
  auto link = on_cancel([weak] {
    if (auto s = weak.lock()) CancellationToken(std::move(s)).cancel();
  });
  std::lock_guard lock(c.state_->mutex);
  c.state_->parent_link = std::move(link);
  return c;
}

asio::awaitable<void> CancellationToken::wait() const {
  struct Pending {
    std::mutex mutex;
    detail::Resume resume;
    bool done = false;
    Registration registration;
  };
  auto pending = std::make_shared<Pending>();
  auto finish = [pending](boost::system::error_code ec) {
    detail::Resume resume;
    Registration registration;  // dropped outside the lock: it unregisters the callback
    {
      std::lock_guard lock(pending->mutex);
      if (pending->done) return;
      pending->done = true;
      resume = std::move(pending->resume);
      registration = std::move(pending->registration);
    }
    resume(ec);
  };
  co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
      [&](auto handler) {
        auto slot = asio::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
          slot.assign([finish](asio::cancellation_type) { finish(asio::error::operation_aborted); });
        }
        {
          std::lock_guard lock(pending->mutex);
          pending->resume = detail::make_resume(std::move(handler));
        }
        auto reg = on_cancel([finish] { finish({}); });
        std::lock_guard lock(pending->mutex);
        if (!pending->done) pending->registration = std::move(reg);
      },
      asio::use_awaitable);
}

}  // namespace vantorel::base
