#pragma once

// ASCII-only case mapping, for protocol tokens, schemes, file extensions and setting values where
// Unicode case rules must not apply: only A to Z and a to z change, every other byte (UTF-8
// included) is left as it is. Thread-safe (pure).

#include <algorithm>
#include <string>
#include <string_view>

namespace vantorel::base::text {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with A to Z lower-cased.
inline std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Whether `a` and `b` are equal once A to Z are lower-cased.
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

// Whether `text` starts with `prefix`, comparing as equals_ignoring_ascii_case does.
constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace vantorel::base::text
