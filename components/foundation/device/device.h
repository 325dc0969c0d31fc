#pragma once

// The description of a device: the local machine (read from the system once, at start) and the
// peers it pairs and syncs with. A plain value; copies are independent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/foundation/device/device_type.h"
#include "components/platform/device_info.h"

namespace vantorel::foundation::device {

// A screen size in points.
struct ScreenSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

struct Device {
  std::string name;        // display name; never empty for the local device
  std::string model;       // hardware model as the system reports it; empty when unknown
  std::string os;          // the system's short name: "macos", "linux"
  std::string os_version;  // the system's product version; empty when unknown
  DeviceType type = DeviceType::Unknown;
  std::optional<ScreenSize> screen_size;  // absent when it was not read

  // This machine, as `system` describes it. The name is the first usable one (see
  // normalize_device_name) of: the computer name, the local host name, the process's host name,
  // the model; else the system's generic device name. The type follows the model
  // (device_type_for_model). The screen size is present only when the system gives one with
  // neither side 0. Never fails.
  static Device from_system(const platform::DeviceInfo& system);

  // "Device { name: \"...\", model: ..., type: Laptop, screen_size: Some(...) }".
  std::string debug_string() const;

  friend bool operator==(const Device&, const Device&) = default;
};

// The hardware model text of this machine; empty when the system does not give it.
std::string get_device_model(const platform::DeviceInfo& system);

// A raw system name cleaned for display, or nullopt when nothing usable is left: white space
// trimmed, trailing dots removed, one trailing ".local" removed, trimmed again; a name that is
// an IP address (v4, or v6 with optional brackets and zone) is not a name.
std::optional<std::string> normalize_device_name(std::string_view raw);

// Laptop when the model contains "MacBook", Desktop when it contains "Mac", Unknown otherwise
// (letter case matters).
DeviceType device_type_for_model(std::string_view model);

}  // namespace vantorel::foundation::device
