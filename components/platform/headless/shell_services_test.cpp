#include "components/platform/headless/shell_services.h"

#include <gtest/gtest.h>

namespace vantorel::platform::headless {
namespace {

TEST(HeadlessNotifications, RecordsShownAndRefusesWhenScripted) {
  Notifications notifications;
  ASSERT_TRUE(notifications.show({1, "Copied", "hello"}));
  notifications.refuse(NotificationError{NotificationError::Kind::NotPermitted, {}});
  auto refused = notifications.show({2, "x", "y"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "NotPermitted");
  ASSERT_EQ(notifications.shown().size(), 1u);
  EXPECT_EQ(notifications.shown()[0].title, "Copied");
}

TEST(HeadlessDialogs, AnswersFromTheScriptThenCancels) {
  Dialogs dialogs;
  dialogs.answer_next_message(true);
  dialogs.answer_next_pick(std::filesystem::path("/tmp/target"));
  EXPECT_TRUE(dialogs.show_message(
      {"Move data?", "Really?", MessageDialog::Kind::Warning, MessageDialog::Buttons::OkCancel}));
  EXPECT_FALSE(dialogs.show_message(
      {"Again?", "", MessageDialog::Kind::Info, MessageDialog::Buttons::YesNo}));
  EXPECT_EQ(dialogs.pick_path({FileDialog::Mode::OpenFolder}),
            std::filesystem::path("/tmp/target"));
  EXPECT_EQ(dialogs.pick_path({FileDialog::Mode::SaveFile}), std::nullopt);
  EXPECT_EQ(dialogs.messages().size(), 2u);
  EXPECT_EQ(dialogs.picks()[1].mode, FileDialog::Mode::SaveFile);
}

TEST(HeadlessSingleInstance, RecordsLaunchesAndHandsThemToTheHandler) {
  SingleInstance single;
  single.deliver({"/usr/bin/vantorel", "run"}, "/home");
  std::vector<std::string> heard;
  single.set_handler([&](std::vector<std::string> args, std::string cwd) {
    heard = std::move(args);
    heard.push_back(cwd);
  });
  single.deliver({"/usr/bin/vantorel", "vantorel:///settings?page=about"}, "/tmp");
  EXPECT_EQ(heard, (std::vector<std::string>{"/usr/bin/vantorel", "vantorel:///settings?page=about",
                                             "/tmp"}));
  ASSERT_EQ(single.launches().size(), 2u);
  EXPECT_EQ(single.launches()[0].working_directory, "/home");
}

TEST(HeadlessAutostart, SwitchesAndFailsWhenScripted) {
  Autostart autostart;
  EXPECT_FALSE(*autostart.is_enabled());
  ASSERT_TRUE(autostart.enable());
  EXPECT_TRUE(*autostart.is_enabled());
  autostart.fail_with(AutostartError{"launch agent unavailable"});
  EXPECT_EQ(autostart.disable().error().to_string(), "launch agent unavailable");
  autostart.fail_with(std::nullopt);
  EXPECT_TRUE(*autostart.is_enabled());
  EXPECT_EQ(autostart.requests(), (std::vector<std::string>{"is_enabled", "enable", "is_enabled",
                                                            "disable", "is_enabled"}));
}

}  // namespace
}  // namespace vantorel::platform::headless
