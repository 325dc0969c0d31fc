#include "components/foundation/device/device_type.h"

#include <array>
#include <utility>

namespace vantorel::foundation::device {

namespace {

struct Names {
  DeviceType type;
  std::string_view text;
  std::string_view debug;
};

constexpr std::array<Names, 8> kNames{{
    {DeviceType::Unknown, "unknown", "Unknown"},
    {DeviceType::Desktop, "desktop", "Desktop"},
    {DeviceType::Laptop, "laptop", "Laptop"},
    {DeviceType::Phone, "phone", "Phone"},
    {DeviceType::Tablet, "tablet", "Tablet"},
    {DeviceType::Watch, "watch", "Watch"},
    {DeviceType::Tv, "tv", "Tv"},
    {DeviceType::Car, "car", "Car"},
}};

const Names& names_of(DeviceType type) {
  const auto index = static_cast<std::size_t>(std::to_underlying(type));
  return index < kNames.size() ? kNames[index] : kNames[0];
}

}  // namespace

std::string_view to_text(DeviceType type) { return names_of(type).text; }

std::string_view debug_name(DeviceType type) { return names_of(type).debug; }

std::optional<DeviceType> parse_device_type(std::string_view text) {
  for (const Names& n : kNames) {
    if (n.type != DeviceType::Unknown && n.text == text) return n.type;
  }
  return std::nullopt;
}

}  // namespace vantorel::foundation::device
