#pragma once

// UUIDs: random version-4 generation and the canonical 36-character text form.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::base {

// A 128-bit UUID value. Plain value type; thread-compatible.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // A fresh random (version 4, RFC 4122 variant) UUID.
  static Uuid v4();
  // Reads the hyphenated form (8-4-4-4-12 hex digits, either case); nullopt otherwise.
  static std::optional<Uuid> parse(std::string_view text);

  // Lower-case hyphenated form, e.g. "0f8fad5b-d9cb-469f-a165-70867728950e".
  std::string to_string() const;
  bool is_nil() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace vantorel::base
