#pragma once

// VANTOREL_TRY: the early return of a failed step. `VANTOREL_TRY(expr)` evaluates `expr` (a
// std::expected); on failure the enclosing function returns its error, converted to the
// function's own error type by that type's constructor; on success the whole expression is the
// value (nothing for std::expected<void, E>):
//
//   std::expected<Row, Error> load(Connection& c) {
//     auto stmt = VANTOREL_TRY(c.prepare(kSql));  // a database error becomes an Error
//     VANTOREL_TRY(stmt.bind(1, id));
//     return read_row(stmt);
//   }
//
// It is a GNU statement expression (`({ ... })`), which g++ and clang both accept; plain C++23
// has no expression that can return from the enclosing function. It cannot be used in a
// coroutine (`co_return` there, by hand) nor where the failure needs more than a conversion (a log
// line, a different variant): write those returns out.

#include <expected>
#include <type_traits>
#include <utility>

namespace vantorel::base::error {

// A failure on its way out of a function: converts to any std::expected whose error type can be
// built from it (directly, or through an explicit constructor).
// It refers to the error it carries, which must outlive the return statement.
template <class E>
class Propagated {
 public:
  explicit Propagated(E&& error) : error_(std::forward<E>(error)) {}

  template <class T, class F>
  requires std::is_constructible_v<F, E&&>
  operator std::expected<T, F>() && {  // NOLINT: implicit on purpose, for `return`
    return std::unexpected<F>(F(std::forward<E>(error_)));
  }

 private:
  E&& error_;
};

// A result held by value gives up its error; one the caller only refers to is copied from.
template <class E>
Propagated<E> propagate(E&& error) {
  return Propagated<E>(std::forward<E>(error));
}

namespace detail {

template <class R>
decltype(auto) take_value(R&& result) {
  if constexpr (std::is_void_v<typename std::remove_cvref_t<R>::value_type>) {
    return;
  } else {
    return *std::forward<R>(result);
  }
}

}  // namespace detail

}  // namespace vantorel::base::error

#define VANTOREL_TRY(...)                                                              \
  ({                                                                                   \
    auto&& vantorel_try_result_ = (__VA_ARGS__);                                       \
    if (!vantorel_try_result_.has_value()) {                                           \
      return ::vantorel::base::error::propagate(                                       \
          std::forward<decltype(vantorel_try_result_)>(vantorel_try_result_).error()); \
    }                                                                                  \
    ::vantorel::base::error::detail::take_value(                                       \
        std::forward<decltype(vantorel_try_result_)>(vantorel_try_result_));           \
  })
