#pragma once

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>
#include <type_traits>

namespace vantorel::base::detail {

// A parked coroutine, as a copyable callable: calling it resumes the coroutine on its own executor
// (never inline, so it may be called under a lock). Call it at most once.
using Resume = std::function<void(boost::system::error_code)>;

template <class Handler>
Resume make_resume(Handler handler) {
  auto shared = std::make_shared<Handler>(std::move(handler));
  return [shared](boost::system::error_code ec) {
    auto ex = boost::asio::get_associated_executor(*shared);
    boost::asio::post(ex, [shared, ec] { std::move(*shared)(ec); });
  };
}

}  // namespace vantorel::base::detail
