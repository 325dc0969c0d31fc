#pragma once

// The kinds of device the system knows, with the text form used in storage and on the wire.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantorel::foundation::device {

enum class DeviceType : std::uint8_t {
  Unknown = 0,
  Desktop = 1,
  Laptop = 2,
  Phone = 3,
  Tablet = 4,
  Watch = 5,
  Tv = 6,
  Car = 7,
};

// "unknown", "desktop", "laptop", "phone", "tablet", "watch", "tv", "car".
std::string_view to_text(DeviceType type);

// The type whose text is exactly `text` (letter case matters). Only the seven known kinds are
// read: "unknown", like any other text, gives nullopt, and readers then use Unknown
// (device_type_or_unknown).
std::optional<DeviceType> parse_device_type(std::string_view text);

inline DeviceType device_type_or_unknown(std::string_view text) {
  return parse_device_type(text).value_or(DeviceType::Unknown);
}

// "Unknown", "Desktop", ... as in debug output.
std::string_view debug_name(DeviceType type);

}  // namespace vantorel::foundation::device
