#include "components/platform/headless/global_shortcuts.h"

#include <gtest/gtest.h>

#include "components/platform/headless/loop_thread.h"

namespace vantorel::platform::headless {
namespace {

Hotkey hotkey(std::string_view accelerator) { return *parse_accelerator(accelerator); }

class HeadlessShortcutsTest : public ::testing::Test {
 protected:
  EventLoop loop_;
  GlobalShortcuts shortcuts_{loop_};
};

TEST_F(HeadlessShortcutsTest, RegisteringTwiceIsRefused) {
  ASSERT_TRUE(shortcuts_.register_hotkey(hotkey("CmdOrCtrl+Shift+O")));
  auto again = shortcuts_.register_hotkey(hotkey("super+shift+o"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "AlreadyRegistered(shift+super+KeyO)");
  EXPECT_TRUE(shortcuts_.is_registered(hotkey("Shift+Cmd+O")));
}

TEST_F(HeadlessShortcutsTest, HotkeysHeldElsewhereAreRefused) {
  shortcuts_.hold_elsewhere(hotkey("CmdOrCtrl+;"));
  auto result = shortcuts_.register_hotkey(hotkey("CmdOrCtrl+;"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ShortcutError::Kind::Refused);
  EXPECT_FALSE(shortcuts_.is_registered(hotkey("CmdOrCtrl+;")));
}

TEST_F(HeadlessShortcutsTest, UnregisterAndUnregisterAll) {
  ASSERT_TRUE(shortcuts_.register_hotkey(hotkey("CmdOrCtrl+'")));
  ASSERT_TRUE(shortcuts_.register_hotkey(hotkey("CmdOrCtrl+Alt+V")));
  ASSERT_TRUE(shortcuts_.unregister(hotkey("CmdOrCtrl+'")));
  EXPECT_EQ(shortcuts_.unregister(hotkey("CmdOrCtrl+'")).error().kind,
            ShortcutError::Kind::NotRegistered);
  ASSERT_TRUE(shortcuts_.unregister_all());
  EXPECT_TRUE(shortcuts_.registered().empty());
  auto requests = shortcuts_.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_FALSE(requests[3].accepted);
  EXPECT_EQ(requests[4].action, "unregister_all");
}

TEST_F(HeadlessShortcutsTest, PressAndReleaseReachTheHandlerOnTheMainThread) {
  struct Heard {
    Hotkey hotkey;
    ShortcutEvent event;
    bool on_main;
  };
  std::vector<Heard> heard;
  shortcuts_.set_handler([&](const Hotkey& h, const ShortcutEvent& e) {
    heard.push_back({h, e, loop_.is_main_thread()});
  });
  LoopThread thread(loop_);
  const auto open_app = hotkey("CmdOrCtrl+Shift+O");
  ASSERT_TRUE(shortcuts_.register_hotkey(open_app));
  EXPECT_TRUE(shortcuts_.press(open_app));
  EXPECT_TRUE(shortcuts_.release(open_app));
  EXPECT_FALSE(shortcuts_.press(hotkey("CmdOrCtrl+P")));  // not registered: nobody hears it
  ASSERT_TRUE(thread.flush());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].hotkey, open_app);
  EXPECT_EQ(heard[0].event.id, open_app.id);
  EXPECT_EQ(heard[0].event.state, ShortcutState::Pressed);
  EXPECT_EQ(heard[1].event.state, ShortcutState::Released);
  EXPECT_TRUE(heard[0].on_main && heard[1].on_main);
}

}  // namespace
}  // namespace vantorel::platform::headless
