#pragma once

// The two texts every error has, and the few ways an error builds them from its kind's name:
// - the display text, for people: "Name: <inner text>", or the bare name;
// - the debug text, for developers: "Name(<inner debug>)", "Name(\"text\")", or the bare name.
// An error of ours states both (`to_string()` and `debug_string()`); an error that wraps
// another takes both texts of the wrapped one, so a type that has only a display text cannot be
// wrapped by mistake (its display text would stand where the debug text belongs).
// Thread-safe (pure functions).

#include <concepts>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "components/base/text/display.h"

namespace vantorel::base::error {

// An error of this code base: it states its display and its debug text.
template <class E>
concept DescribedError = requires(const E& error) {
  { error.to_string() } -> std::convertible_to<std::string>;
  { error.debug_string() } -> std::convertible_to<std::string>;
};

// A value a library hands us as an error, whose debug text follows from its type: a text (shown
// quoted), an error code, an exception, a path.
template <class E>
concept LibraryError =
    !text::HasToString<E> &&
    (std::is_convertible_v<const E&, std::string_view> || std::is_same_v<E, std::error_code> ||
     std::is_base_of_v<std::exception, E> || std::is_same_v<E, std::filesystem::path>);

// What an error may wrap: an error of ours with both texts, or a library's error.
template <class E>
concept WrappableError = DescribedError<E> || LibraryError<E>;

// The display and debug texts of an error being wrapped.
template <WrappableError E>
std::string display_text(const E& error) {
  return text::display_text(error);
}
template <WrappableError E>
std::string debug_text(const E& error) {
  if constexpr (DescribedError<E>) {
    return error.debug_string();
  } else {
    return text::debug_text(error);
  }
}

// "Name: inner".
std::string wrapped_text(std::string_view name, std::string_view inner);
// "Name(inner_debug)".
std::string wrapped_debug(std::string_view name, std::string_view inner_debug);
// "Name(\"text\")": a variant that carries a text, with the text quoted as debug output quotes.
std::string quoted_debug(std::string_view name, std::string_view text);

// The texts of a variant named `name` that carries one payload of an error's payload union:
// nothing (std::monostate) gives the bare name; a text or a path is shown as it is and quoted in
// the debug text; an error of ours gives its own two texts; a value with only a display text
// (a reader's message) is quoted in the debug text.
template <class P>
std::string payload_text(std::string_view name, const P& payload) {
  if constexpr (std::is_same_v<P, std::monostate>) {
    return std::string(name);
  } else if constexpr (std::is_same_v<P, std::filesystem::path>) {
    return wrapped_text(name, payload.string());
  } else if constexpr (std::is_convertible_v<const P&, std::string_view>) {
    return wrapped_text(name, payload);
  } else {
    return wrapped_text(name, payload.to_string());
  }
}

template <class P>
std::string payload_debug(std::string_view name, const P& payload) {
  if constexpr (std::is_same_v<P, std::monostate>) {
    return std::string(name);
  } else if constexpr (std::is_same_v<P, std::filesystem::path>) {
    return quoted_debug(name, payload.string());
  } else if constexpr (std::is_convertible_v<const P&, std::string_view>) {
    return quoted_debug(name, payload);
  } else if constexpr (DescribedError<P>) {
    return wrapped_debug(name, payload.debug_string());
  } else {
    return quoted_debug(name, payload.to_string());
  }
}

// The same over a whole payload union.
template <class... P>
std::string payload_text(std::string_view name, const std::variant<P...>& payload) {
  return std::visit([&](const auto& p) { return payload_text(name, p); }, payload);
}
template <class... P>
std::string payload_debug(std::string_view name, const std::variant<P...>& payload) {
  return std::visit([&](const auto& p) { return payload_debug(name, p); }, payload);
}

}  // namespace vantorel::base::error
