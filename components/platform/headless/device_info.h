#pragma once

// A scripted DeviceInfo: every answer is whatever the test (or the headless shell) set, and the
// calls are counted. Defaults describe a plain headless Linux machine without a screen.
// Thread-safe.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "components/platform/device_info.h"

namespace vantorel::platform::headless {

struct DeviceFacts {
  std::optional<std::string> computer_name;
  std::optional<std::string> local_host_name;
  std::optional<std::string> host_name = "headless";
  std::optional<std::string> hardware_model;
  std::string os_name = "linux";
  std::optional<std::string> os_version;
  std::optional<ScreenPoints> main_screen_size;
  std::string generic_device_name = "Linux";
};

class ScriptedDeviceInfo final : public DeviceInfo {
 public:
  explicit ScriptedDeviceInfo(DeviceFacts facts = {}) : facts_(std::move(facts)) {}

  // Replaces every answer.
  void set(DeviceFacts facts);
  DeviceFacts facts() const;
  // Number of questions asked so far.
  int queries() const { return queries_.load(); }

  std::optional<std::string> computer_name() const override;
  std::optional<std::string> local_host_name() const override;
  std::optional<std::string> host_name() const override;
  std::optional<std::string> hardware_model() const override;
  std::string os_name() const override;
  std::optional<std::string> os_version() const override;
  std::optional<ScreenPoints> main_screen_size() const override;
  std::string generic_device_name() const override;

 private:
  template <class T>
  T read(T DeviceFacts::*field) const {
    ++queries_;
    std::lock_guard lock(mutex_);
    return facts_.*field;
  }

  mutable std::mutex mutex_;
  DeviceFacts facts_;
  mutable std::atomic<int> queries_ = 0;
};

}  // namespace vantorel::platform::headless
