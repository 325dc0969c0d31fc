#pragma once

// The one way to make an IPC command:
//
//   command<PinClipArgs, void>("pin_clip", [history](PinClipArgs args) -> Task<void> { ... })
//
// `Args` is a struct of the command's arguments whose static `json_form()` lists them, each
// under its camelCase key (arg / optional_arg below); NoArgs for a command without arguments.
// `fn` takes the Args (and, when it needs the calling window, a `const Caller&` after them) and
// returns either Outcome<Result>, making a sync command that runs on the delivering thread, or
// Task<Result>, making an async command that runs as a task of its own. The result is written
// by its JSON form (components/base/json/writer.h write_value; void is null); the application
// error is answered with its display text. `fn` lives in the table for as long as any of its
// tasks, so a coroutine lambda may use its captures, and the Caller it is given outlives the
// task.
//
// Arguments are read one after another in declared order from the payload object; the first
// that fails answers "invalid args `key` for command `name`: detail" and the command does not
// run. The detail is "command <name> missing required key <key>" for an absent required key,
// "command <name> expected a value for key <key> but the IPC call used a bytes payload" for a
// bytes payload, and otherwise the JSON reader's own message ("invalid type: ...", "missing
// field `x`", ...). An optional argument is empty when its key is absent or its value is null.

#include <concepts>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "app/commands/dispatcher.h"
#include "app/error.h"
#include "components/base/json/deserialize.h"

namespace vantorel::app::commands {

// What a command's work gives: its result or the application error.
template <class T>
using Outcome = std::expected<T, Error>;
// The work of an async command.
template <class T>
using Task = boost::asio::awaitable<Outcome<T>>;

// The arguments of a command that takes none.
struct NoArgs {};

// A required argument under `key`, read by `form` into `member`.
template <class T, class M, class F>
auto arg(std::string_view key, M T::*member, F form) {
  return base::json::field(key, member, std::move(form));
}

// An optional argument: empty when `key` is absent or null, otherwise read by `form`.
template <class T, class M, class F>
auto optional_arg(std::string_view key, std::optional<M> T::*member, F form) {
  return base::json::field(key, member, base::json::optional(std::move(form)),
                           base::json::Presence::kOptional);
}

// The argument list of Args (its json_form): `arguments<Args>(arg(...), optional_arg(...))`.
template <class T, class... Fields>
auto arguments(Fields... fields) {
  return base::json::record<T>("arguments", std::move(fields)...);
}

namespace detail {

// Reads `value` with `form` (a Form) into `member` (an M), or says why the form refused it.
// It depends only on the form and the member's type, so commands share its instances.
using StoreArg = std::optional<std::string> (*)(const void* form, void* member,
                                                const base::json::Value& value);

template <class Form, class M>
[[gnu::noinline]] std::optional<std::string> store_arg(const void* form, void* member,
                                                       const base::json::Value& value) {
  base::json::BufferedReader reader(value);
  auto read = (*static_cast<const Form*>(form))(reader);
  if (!read) return read.error().to_string();
  *static_cast<M*>(member) = std::move(*read);
  return std::nullopt;
}

// The steps every argument shares, out of line: look the key up, refuse bytes, a missing
// required key or what `store` refused; skip an absent or null optional argument.
std::optional<ArgError> read_arg(const Invocation& invocation, std::string_view key, bool required,
                                 const void* form, void* member, StoreArg store);

template <class Args>
std::expected<Args, ArgError> read_args(const Invocation& invocation) {
  Args out{};
  if constexpr (!std::is_same_v<Args, NoArgs>) {
    std::optional<ArgError> failure;
    Args::json_form().for_each_field([&](std::size_t, const auto& field) {
      if (failure) return;
      auto& member = out.*(field.member);
      using Form = std::remove_cvref_t<decltype(field.read)>;
      using M = std::remove_cvref_t<decltype(member)>;
      failure = read_arg(invocation, field.name, field.presence == base::json::Presence::kRequired,
                         &field.read, &member, &store_arg<Form, M>);
    });
    if (failure) return std::unexpected(std::move(*failure));
  }
  return out;
}

template <class R>
Reply result_reply(const Outcome<R>& outcome) {
  if (!outcome) return Reply::failure(outcome.error().to_string());
  Reply reply;
  if constexpr (std::is_void_v<R>) {
    base::json::write_null(reply.json);
  } else {
    base::json::write_value(reply.json, *outcome);
  }
  return reply;
}

// Calls of one sync command may run on several threads at once: fn is called as const.
// `caller` outlives the call's task, so a coroutine may keep the reference.
template <class Args, class Fn>
decltype(auto) call(const Fn& fn, Args&& args, const Caller& caller) {
  if constexpr (std::is_same_v<Args, NoArgs> && std::invocable<const Fn&>) {
    return fn();
  } else if constexpr (std::is_same_v<Args, NoArgs> && std::invocable<const Fn&, const Caller&>) {
    return fn(caller);
  } else if constexpr (std::invocable<const Fn&, Args&&>) {
    return fn(std::move(args));
  } else {
    static_assert(std::invocable<const Fn&, Args&&, const Caller&>,
                  "a command's fn takes (Args) or (Args, const Caller&)");
    return fn(std::move(args), caller);
  }
}

// Awaits the work of an async command and writes its answer. One instance per result type, not
// per command: a coroutine costs the compiler much more than a plain function.
template <class R>
boost::asio::awaitable<Reply> finish(Task<R> work) {
  const Outcome<R> outcome = co_await std::move(work);
  co_return result_reply<R>(outcome);
}

}  // namespace detail

// The command `name` running `fn`; add it to a CommandTable.
template <class Args, class Result, class Fn>
Command command(std::string name, Fn fn) {
  using Returned = decltype(detail::call<Args>(std::declval<const Fn&>(), std::declval<Args&&>(),
                                               std::declval<const Caller&>()));
  if constexpr (std::is_same_v<Returned, Task<Result>>) {
    return Command{
        std::move(name),
        CommandKind::Async,
        {},
        [fn = std::move(fn)](const Invocation& call, const Caller& caller)
            -> std::variant<Reply, boost::asio::awaitable<Reply>> {
          auto args = detail::read_args<Args>(call);
          if (!args) return Reply::failure(args.error().to_string());
          return detail::finish<Result>(detail::call<Args>(fn, std::move(*args), caller));
        }};
  } else {
    static_assert(std::is_same_v<Returned, Outcome<Result>>,
                  "a command's fn returns Outcome<Result> (sync) or Task<Result> (async)");
    return Command{
        std::move(name),
        CommandKind::Sync,
        [fn = std::move(fn)](const Invocation& call, const Caller& caller) {
          auto args = detail::read_args<Args>(call);
          if (!args) return Reply::failure(args.error().to_string());
          return detail::result_reply<Result>(detail::call<Args>(fn, std::move(*args), caller));
        },
        {}};
  }
}

}  // namespace vantorel::app::commands
