#include "components/foundation/device/device.h"

#include <gtest/gtest.h>

#include "components/platform/headless/device_info.h"

namespace vantorel::foundation::device {
namespace {

using platform::ScreenPoints;
using platform::headless::DeviceFacts;
using platform::headless::ScriptedDeviceInfo;

TEST(DeviceTypeText, WritesEveryKindAndReadsOnlyTheSevenKnownOnes) {
  const std::pair<DeviceType, const char*> table[] = {
      {DeviceType::Unknown, "unknown"}, {DeviceType::Desktop, "desktop"},
      {DeviceType::Laptop, "laptop"},   {DeviceType::Phone, "phone"},
      {DeviceType::Tablet, "tablet"},   {DeviceType::Watch, "watch"},
      {DeviceType::Tv, "tv"},           {DeviceType::Car, "car"},
  };
  for (const auto& [type, text] : table) {
    EXPECT_EQ(to_text(type), text);
    if (type != DeviceType::Unknown) {
      EXPECT_EQ(parse_device_type(text), type) << text;
    }
  }
  for (const char* refused : {"unknown", "Laptop", "", " laptop", "desktop "}) {
    EXPECT_EQ(parse_device_type(refused), std::nullopt) << refused;
    EXPECT_EQ(device_type_or_unknown(refused), DeviceType::Unknown);
  }
  EXPECT_EQ(static_cast<int>(DeviceType::Car), 7);
  EXPECT_EQ(debug_name(DeviceType::Tv), "Tv");
}

TEST(NormalizeDeviceName, CleansNamesAndRefusesAddresses) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"  Ada's Mac  ", "Ada's Mac"},
      {"\u3000Studio\u00a0", "Studio"},  // Unicode white space, not only ASCII blanks
      {"studio.local", "studio"},
      {"studio.local.", "studio"},
      {"studio.LOCAL", "studio.LOCAL"},
      {"studio...", "studio"},
      {"studio.local.local", "studio.local"},  // only one ".local" goes
      {"...", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"192.168.1.5", std::nullopt},
      {"fe80::1%en0", std::nullopt},
      {"[::1]", std::nullopt},
      {"1.2.3.4.local", std::nullopt},
      {"[studio]", "[studio]"},
      {"1.2.3", "1.2.3"},  // not a whole IPv4 address
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(normalize_device_name(raw), expected) << raw;
}

TEST(DeviceTypeForModel, FollowsTheModelText) {
  EXPECT_EQ(device_type_for_model("MacBookPro18,3"), DeviceType::Laptop);
  EXPECT_EQ(device_type_for_model("Mac14,13"), DeviceType::Desktop);
  EXPECT_EQ(device_type_for_model("iMac21,1"), DeviceType::Desktop);
  EXPECT_EQ(device_type_for_model("macbook"), DeviceType::Unknown);
  EXPECT_EQ(device_type_for_model("ThinkPad X1 Carbon"), DeviceType::Unknown);
  EXPECT_EQ(device_type_for_model(""), DeviceType::Unknown);
}

TEST(DeviceFromSystem, TakesTheFirstUsableName) {
  ScriptedDeviceInfo system(DeviceFacts{.computer_name = "  Ada's MacBook  ",
                                        .local_host_name = "ada-mbp",
                                        .host_name = "ada-mbp.local",
                                        .hardware_model = "MacBookPro18,3",
                                        .os_name = "macos",
                                        .os_version = "14.5"});
  const Device d = Device::from_system(system);
  EXPECT_EQ(d.name, "Ada's MacBook");
  EXPECT_EQ(d.model, "MacBookPro18,3");
  EXPECT_EQ(d.os, "macos");
  EXPECT_EQ(d.os_version, "14.5");
  EXPECT_EQ(d.type, DeviceType::Laptop);
  EXPECT_EQ(d.screen_size, std::nullopt);

  system.set({.computer_name = "192.168.1.5",
              .local_host_name = std::nullopt,
              .host_name = "ada-desk.local.",
              .hardware_model = "Mac14,13"});
  EXPECT_EQ(Device::from_system(system).name, "ada-desk");
  EXPECT_EQ(Device::from_system(system).type, DeviceType::Desktop);
}

TEST(DeviceFromSystem, FallsBackToTheModelAndThenTheGenericName) {
  ScriptedDeviceInfo system(DeviceFacts{.host_name = "10.0.0.2", .hardware_model = "Mac14,13"});
  EXPECT_EQ(Device::from_system(system).name, "Mac14,13");
  system.set(
      {.host_name = "fe80::1%en0", .hardware_model = std::nullopt, .generic_device_name = "Mac"});
  const Device d = Device::from_system(system);
  EXPECT_EQ(d.name, "Mac");
  EXPECT_EQ(d.model, "");
  EXPECT_EQ(d.type, DeviceType::Unknown);
  EXPECT_EQ(d.os_version, "");
}

TEST(DeviceFromSystem, ScreenSizeIsWholePointsAndNeverZero) {
  ScriptedDeviceInfo system(DeviceFacts{.main_screen_size = ScreenPoints{1512.9, 982.2}});
  EXPECT_EQ(Device::from_system(system).screen_size, (ScreenSize{1512, 982}));
  system.set({.main_screen_size = ScreenPoints{0, 0}});
  EXPECT_EQ(Device::from_system(system).screen_size, std::nullopt);
  system.set({.main_screen_size = ScreenPoints{1920, 0.5}});
  EXPECT_EQ(Device::from_system(system).screen_size, std::nullopt);
  system.set({.main_screen_size = ScreenPoints{1e12, -5}});
  EXPECT_EQ(Device::from_system(system).screen_size, std::nullopt);
  system.set({.main_screen_size = ScreenPoints{1e12, 10}});
  EXPECT_EQ(Device::from_system(system).screen_size, (ScreenSize{4294967295u, 10}));
}

TEST(DeviceFromSystem, DescribesThisLinuxMachineTruthfully) {
  ScriptedDeviceInfo system;  // the headless defaults: a Linux machine called "headless"
  const Device d = Device::from_system(system);
  EXPECT_EQ(d.name, "headless");
  EXPECT_EQ(d.os, "linux");
  EXPECT_EQ(d.debug_string(),
            "Device { name: \"headless\", model: \"\", os: \"linux\", os_version: \"\", type: "
            "Unknown, screen_size: None }");
}

}  // namespace
}  // namespace vantorel::foundation::device
