#pragma once

// The asynchronous result of every history operation: a coroutine on the shared runtime that
// gives a value or the core library's error.

#include <boost/asio/awaitable.hpp>

#include <expected>

#include "components/foundation/errors/error.h"

namespace vantorel::kit::history {

template <class T>
using Task = boost::asio::awaitable<std::expected<T, foundation::errors::Error>>;

}  // namespace vantorel::kit::history
