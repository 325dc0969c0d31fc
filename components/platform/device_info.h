#pragma once

// What the operating system says about the machine the program runs on: its names, hardware
// model, system version and main screen. The device description of the core library is built
// from it. Implementations are thread-safe; every call reads afresh (nothing is cached).

#include <optional>
#include <string>

namespace vantorel::platform {

// A screen size in points (logical pixels), as the system gives it.
struct ScreenPoints {
  double width = 0;
  double height = 0;

  friend bool operator==(const ScreenPoints&, const ScreenPoints&) = default;
};

class DeviceInfo {
 public:
  virtual ~DeviceInfo() = default;

  // The name the user gave the computer (macOS: the computer name of the sharing settings;
  // Linux: the "pretty" host name). nullopt when the system has none.
  virtual std::optional<std::string> computer_name() const = 0;
  // The local host name (macOS: the Bonjour name; Linux: the static host name).
  virtual std::optional<std::string> local_host_name() const = 0;
  // The host name the running process sees.
  virtual std::optional<std::string> host_name() const = 0;
  // The hardware model identifier (macOS: "MacBookPro18,3"; Linux: the firmware's product
  // name). nullopt when the system does not give one.
  virtual std::optional<std::string> hardware_model() const = 0;
  // The system's short name as device records carry it: "macos", "linux".
  virtual std::string os_name() const = 0;
  // The system's product version ("14.5", "12"). nullopt when the system does not give one.
  virtual std::optional<std::string> os_version() const = 0;
  // The main screen's size, when one exists and may be asked for from this thread (macOS asks
  // only on the main thread); nullopt otherwise.
  virtual std::optional<ScreenPoints> main_screen_size() const = 0;
  // What a device of this system is called when it has no usable name of its own: "Mac",
  // "Linux".
  virtual std::string generic_device_name() const = 0;
};

}  // namespace vantorel::platform
