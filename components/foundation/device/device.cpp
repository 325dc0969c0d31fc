#include "components/foundation/device/device.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "components/base/text/display.h"
#include "components/foundation/utils/text.h"

namespace vantorel::foundation::device {

namespace {

bool is_ip_address(const std::string& text) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

std::uint32_t to_points(double v) {
  if (!(v > 0)) return 0;  // also NaN
  return static_cast<std::uint32_t>(std::min(std::trunc(v), 4294967295.0));
}

}  // namespace

std::optional<std::string> normalize_device_name(std::string_view raw) {
  std::string_view name = utils::trim_white_space(raw);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.ends_with(".local")) name.remove_suffix(6);
  name = utils::trim_white_space(name);
  if (name.empty()) return std::nullopt;

  std::string_view candidate = name;
  if (candidate.size() > 1 && candidate.front() == '[' && candidate.back() == ']') {
    candidate = candidate.substr(1, candidate.size() - 2);
  }
  candidate = candidate.substr(0, candidate.find('%'));
  if (is_ip_address(std::string(candidate))) return std::nullopt;
  return std::string(name);
}

DeviceType device_type_for_model(std::string_view model) {
  if (model.find("MacBook") != std::string_view::npos) return DeviceType::Laptop;
  if (model.find("Mac") != std::string_view::npos) return DeviceType::Desktop;
  return DeviceType::Unknown;
}

std::string get_device_model(const platform::DeviceInfo& system) {
  return system.hardware_model().value_or("");
}

Device Device::from_system(const platform::DeviceInfo& system) {
  Device device;
  device.model = get_device_model(system);
  for (auto candidate : {system.computer_name(), system.local_host_name(), system.host_name(),
                         std::optional<std::string>(device.model)}) {
    if (!candidate) continue;
    if (auto name = normalize_device_name(*candidate)) {
      device.name = std::move(*name);
      break;
    }
  }
  if (device.name.empty()) device.name = system.generic_device_name();
  device.os = system.os_name();
  device.os_version = system.os_version().value_or("");
  device.type = device_type_for_model(get_device_model(system));
  if (auto screen = system.main_screen_size()) {
    const ScreenSize size{to_points(screen->width), to_points(screen->height)};
    if (size.width != 0 && size.height != 0) device.screen_size = size;
  }
  return device;
}

std::string Device::debug_string() const {
  using base::text::debug_quote;
  return fmt::format(
      "Device {{ name: {}, model: {}, os: {}, os_version: {}, type: {}, screen_size: {} }}",
      debug_quote(name), debug_quote(model), debug_quote(os), debug_quote(os_version),
      debug_name(type),
      screen_size ? fmt::format("Some(ScreenSize {{ width: {}, height: {} }})", screen_size->width,
                                screen_size->height)
                  : std::string("None"));
}

}  // namespace vantorel::foundation::device
