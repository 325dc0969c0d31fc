#pragma once

// The two text forms every value that is logged or wrapped into another error has:
// - the display text, meant for people (an error's message: `to_string()` by convention here);
// - the debug text, meant for developers (the value's structure: `debug_string()` when a type
//   has one, its display text otherwise).
// Thread-safe (pure functions).

#include <concepts>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

namespace vantorel::base::text {

template <class T>
concept HasToString = requires(const T& v) {
  { v.to_string() } -> std::convertible_to<std::string>;
};

template <class T>
concept HasDebugString = requires(const T& v) {
  { v.debug_string() } -> std::convertible_to<std::string>;
};

template <class T>
concept Displayable = std::is_convertible_v<const T&, std::string_view> || HasToString<T> ||
    std::is_same_v<T, std::filesystem::path> || std::is_same_v<T, std::error_code> ||
    std::is_base_of_v<std::exception, T> || fmt::is_formattable<T>::value;

// The display text of `value`. Paths give their plain text (not quoted), error codes and
// exceptions their message.
template <Displayable T>
std::string display_text(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (HasToString<T>) {
    return value.to_string();
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    return value.string();
  } else if constexpr (std::is_same_v<T, std::error_code>) {
    return value.message();
  } else if constexpr (std::is_base_of_v<std::exception, T>) {
    return value.what();
  } else {
    return fmt::format("{}", value);
  }
}

// What append_quoted does with the control characters other than tab, line feed and carriage
// return.
enum class QuotedControls {
  kEscaped,  // NUL as "\0", the others (U+0001 to U+001F, U+007F, U+0080 to U+009F) as "\u{1b}"
  kAsIs,     // written unchanged
};

// Appends `text` to `out` between double quotes, with the quote, the backslash, tab, line feed
// and carriage return escaped ("\"", "\\", "\t", "\n", "\r") and the other control characters as
// `controls` says. Every other byte is copied unchanged.
void append_quoted(std::string& out, std::string_view text, QuotedControls controls);

// `text` quoted by append_quoted with every control character escaped: the debug form of a text.
std::string debug_quote(std::string_view text);

// The debug text of `value`: its `debug_string()` when it has one; a text is quoted by
// debug_quote; anything else gives its display text.
template <class T>
std::string debug_text(const T& value) {
  if constexpr (HasDebugString<T>) {
    return value.debug_string();
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return debug_quote(std::string_view(value));
  } else {
    return display_text(value);
  }
}

}  // namespace vantorel::base::text
