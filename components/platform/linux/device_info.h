#pragma once

// DeviceInfo of a Linux machine, read from the files the system keeps: the "pretty" host name
// of /etc/machine-info, the static host name of /etc/hostname, the kernel's host name, the
// firmware's product name (/sys/class/dmi/id/product_name) and VERSION_ID of os-release. The
// core runs without a display connection, so no screen size is reported. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "components/platform/device_info.h"

namespace vantorel::platform {

class LinuxDeviceInfo final : public DeviceInfo {
 public:
  // The system's files are looked up under `root` ("/" on a running system; a prepared tree in
  // tests).
  explicit LinuxDeviceInfo(std::filesystem::path root = "/") : root_(std::move(root)) {}

  std::optional<std::string> computer_name() const override;
  std::optional<std::string> local_host_name() const override;
  std::optional<std::string> host_name() const override;
  std::optional<std::string> hardware_model() const override;
  std::string os_name() const override { return "linux"; }
  std::optional<std::string> os_version() const override;
  std::optional<ScreenPoints> main_screen_size() const override { return std::nullopt; }
  std::string generic_device_name() const override { return "Linux"; }

 private:
  std::optional<std::string> read_first_line(const char* relative) const;
  std::filesystem::path root_;
};

// The value of `key` in a file of KEY=value lines in the shell-like form of os-release and
// machine-info: blank lines and "#" comments are skipped, the value may be enclosed in double or
// single quotes, and inside double quotes a backslash escapes the next character. nullopt when
// the key is missing or its value is empty.
std::optional<std::string> env_file_value(std::string_view text, std::string_view key);

}  // namespace vantorel::platform
