#pragma once

// Byte vocabulary shared by every component: owned buffers, read-only views and hex text.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::base {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Views the characters of a string as bytes (no copy; the string must outlive the view).
inline ByteView as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string_view as_chars(ByteView b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Lower-case hex of the bytes.
std::string to_hex(ByteView bytes);

// The value of one hex digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of a hex text (either case); nullopt when the length is odd or a digit is not hex.
std::optional<Bytes> from_hex(std::string_view hex);

// As from_hex, with the reason when the text is not hex: "Odd number of digits" (checked
// first), or "Invalid character 'g' at position 4" (the first offending character, whole even
// when it takes several bytes, and its byte index). Partly decoded bytes are wiped on failure, so
// it suits key material.
std::expected<Bytes, std::string> decode_hex(std::string_view hex);

// Overwrites the bytes with zeros in a way the compiler may not elide; for key material.
void secure_zero(std::span<std::uint8_t> bytes);

}  // namespace vantorel::base
