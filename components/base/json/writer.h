#pragma once

// Compact JSON output with one fixed escape set, so that writing a value twice gives the same
// bytes: only the quotation mark, the reverse solidus and U+0000 to U+001F are escaped (\b, \t,
// \n, \f, \r by letter, the others as \u00xx in lower case); the solidus and every other
// character are written as they are.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vantorel::base::json {

// Appends `s` as a JSON string. Byte sequences that are not UTF-8 are written as U+FFFD, so the
// output is always valid JSON.
void write_string(std::string& out, std::string_view s);
// Appends an integer as plain decimal digits.
void write_unsigned(std::string& out, std::uint64_t v);
void write_signed(std::string& out, std::int64_t v);
inline void write_bool(std::string& out, bool v) { out += v ? "true" : "false"; }
inline void write_null(std::string& out) { out += "null"; }

// Appends any value that has a JSON form: a string, a boolean, an integer, std::monostate (null),
// an optional (null when empty), a vector (an array), a type whose static `json_form()` returns
// a form that writes it (components/base/json/deserialize.h), or a type for which a function
// `write_json(std::string&, const T&)` is found by argument-dependent lookup.
template <class T>
void write_value(std::string& out, const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    write_string(out, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    write_bool(out, v);
  } else if constexpr (std::unsigned_integral<T>) {
    write_unsigned(out, v);
  } else if constexpr (std::signed_integral<T>) {
    write_signed(out, v);
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    write_null(out);
  } else if constexpr (requires {
                         v.has_value();
                         *v;
                       }) {
    if (v) {
      write_value(out, *v);
    } else {
      write_null(out);
    }
  } else if constexpr (requires {
                         v.size();
                         v[0];
                         v.begin();
                       }) {
    out += '[';
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ',';
      first = false;
      write_value(out, item);
    }
    out += ']';
  } else if constexpr (requires { T::json_form(); }) {
    T::json_form().write(out, v);
  } else {
    write_json(out, v);
  }
}

}  // namespace vantorel::base::json
