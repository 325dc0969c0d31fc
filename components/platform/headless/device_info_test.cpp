#include "components/platform/headless/device_info.h"

#include <gtest/gtest.h>

namespace vantorel::platform::headless {
namespace {

TEST(ScriptedDeviceInfo, AnswersWhatWasSetAndCountsQuestions) {
  ScriptedDeviceInfo info;
  EXPECT_EQ(info.host_name(), "headless");
  EXPECT_EQ(info.os_name(), "linux");
  EXPECT_EQ(info.main_screen_size(), std::nullopt);
  info.set({.computer_name = "Studio",
            .hardware_model = "Mac14,13",
            .os_name = "macos",
            .os_version = "14.5",
            .main_screen_size = ScreenPoints{1512, 982},
            .generic_device_name = "Mac"});
  EXPECT_EQ(info.computer_name(), "Studio");
  EXPECT_EQ(info.host_name(), "headless");
  EXPECT_EQ(info.hardware_model(), "Mac14,13");
  ASSERT_TRUE(info.main_screen_size());
  EXPECT_EQ(info.main_screen_size()->width, 1512);
  EXPECT_EQ(info.generic_device_name(), "Mac");
  EXPECT_EQ(info.queries(), 9);
}

}  // namespace
}  // namespace vantorel::platform::headless
