#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>

#include <memory>
#include <type_traits>
#include <utility>

namespace vantorel::base::detail {

// An executor of a waiting thread's own event loop that shares ownership of the loop. Another
// thread that hands the task its next step (a blocking-pool thread posting a result back) holds
// a copy while it posts, so the loop lives until that post has returned, even when the waiting
// thread has meanwhile seen the task end and gone on.
template <class Inner>
class OwningExecutor {
 public:
  OwningExecutor(std::shared_ptr<boost::asio::io_context> loop, Inner inner) noexcept
      : loop_(std::move(loop)), inner_(std::move(inner)) {}

  template <class F>
  void execute(F&& f) const {
    inner_.execute(std::forward<F>(f));
  }

  template <class P>
  auto query(const P& p) const noexcept(noexcept(boost::asio::query(std::declval<const Inner&>(), p)))
      -> decltype(boost::asio::query(std::declval<const Inner&>(), p)) {
    return boost::asio::query(inner_, p);
  }

  template <class P>
  auto require(const P& p) const
      -> OwningExecutor<std::decay_t<decltype(boost::asio::require(std::declval<const Inner&>(), p))>> {
    return {loop_, boost::asio::require(inner_, p)};
  }

  template <class P>
  auto prefer(const P& p) const
      -> OwningExecutor<std::decay_t<decltype(boost::asio::prefer(std::declval<const Inner&>(), p))>> {
    return {loop_, boost::asio::prefer(inner_, p)};
  }

  friend bool operator==(const OwningExecutor& a, const OwningExecutor& b) noexcept {
    return a.inner_ == b.inner_;
  }
  friend bool operator!=(const OwningExecutor& a, const OwningExecutor& b) noexcept {
    return !(a == b);
  }

 private:
  template <class>
  friend class OwningExecutor;
  std::shared_ptr<boost::asio::io_context> loop_;
  Inner inner_;
};

// A new loop for one waiting thread, and the executor a task runs on there.
inline std::pair<std::shared_ptr<boost::asio::io_context>, OwningExecutor<boost::asio::io_context::executor_type>>
make_caller_loop() {
  auto loop = std::make_shared<boost::asio::io_context>(1);
  auto inner = loop->get_executor();
  return {loop, OwningExecutor<boost::asio::io_context::executor_type>(loop, inner)};
}

}  // namespace vantorel::base::detail
