#include "components/platform/headless/device_info.h"

namespace vantorel::platform::headless {

void ScriptedDeviceInfo::set(DeviceFacts facts) {
  std::lock_guard lock(mutex_);
  facts_ = std::move(facts);
}

DeviceFacts ScriptedDeviceInfo::facts() const {
  std::lock_guard lock(mutex_);
  return facts_;
}

std::optional<std::string> ScriptedDeviceInfo::computer_name() const {
  return read(&DeviceFacts::computer_name);
}
std::optional<std::string> ScriptedDeviceInfo::local_host_name() const {
  return read(&DeviceFacts::local_host_name);
}
std::optional<std::string> ScriptedDeviceInfo::host_name() const {
  return read(&DeviceFacts::host_name);
}
std::optional<std::string> ScriptedDeviceInfo::hardware_model() const {
  return read(&DeviceFacts::hardware_model);
}
std::string ScriptedDeviceInfo::os_name() const { return read(&DeviceFacts::os_name); }
std::optional<std::string> ScriptedDeviceInfo::os_version() const {
  return read(&DeviceFacts::os_version);
}
std::optional<ScreenPoints> ScriptedDeviceInfo::main_screen_size() const {
  return read(&DeviceFacts::main_screen_size);
}
std::string ScriptedDeviceInfo::generic_device_name() const {
  return read(&DeviceFacts::generic_device_name);
}

}  // namespace vantorel::platform::headless
