#include "components/platform/headless/tray.h"

#include <gtest/gtest.h>

#include "components/platform/headless/loop_thread.h"
#include "components/platform/headless/png.h"

namespace vantorel::platform::headless {
namespace {

TrayIconSpec spec(std::string id) {
  TrayIconSpec s;
  s.id = std::move(id);
  s.icon_png = *solid_png(36, 36, 0x000000FF);
  s.icon_is_template = true;
  Menu menu;
  menu.items.push_back(MenuItem::item("open_app", "Open"));
  menu.items.push_back(MenuItem::separator());
  menu.items.push_back(MenuItem::submenu("temporary_pause", "Pause",
                                         {MenuItem::item("temporary_pause_resume", "Resume")}));
  menu.items.push_back(MenuItem::item("quit", "Quit"));
  s.menu = menu;
  return s;
}

class HeadlessTrayTest : public ::testing::Test {
 protected:
  EventLoop loop_;
  Tray tray_{loop_};
};

TEST_F(HeadlessTrayTest, OneIconPerId) {
  ASSERT_TRUE(tray_.create_tray(spec("app.vantorel.v1")));
  EXPECT_TRUE(tray_.has_tray("app.vantorel.v1"));
  EXPECT_EQ(tray_.create_tray(spec("app.vantorel.v1")).error().kind,
            TrayError::Kind::AlreadyExists);
  EXPECT_EQ(tray_.tray_ids().size(), 1u);
}

TEST_F(HeadlessTrayTest, RefusesIconsThatAreNotPng) {
  auto s = spec("t");
  s.icon_png = {1, 2, 3};
  auto result = tray_.create_tray(s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "InvalidIcon: t: the icon is not a PNG image");
}

TEST_F(HeadlessTrayTest, RefusesMenusWithAcceleratorsThatDoNotParse) {
  auto s = spec("t");
  s.menu->items[0].accelerator = "CmdOrCtrl+Nope";
  auto result = tray_.create_tray(s);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "InvalidMenu: open_app: UnsupportedKey(\"Nope\")");
  s.menu->items[0].accelerator = "CmdOrCtrl+;";
  EXPECT_TRUE(tray_.create_tray(s));
}

TEST_F(HeadlessTrayTest, ItemsChangeInPlaceAndMenusAreReplacedWhole) {
  ASSERT_TRUE(tray_.create_tray(spec("t")));
  ASSERT_TRUE(tray_.set_item_text("t", "temporary_pause", "Paused until 10:00"));
  ASSERT_TRUE(tray_.set_item_enabled("t", "temporary_pause_resume", false));
  EXPECT_EQ(tray_.set_item_text("t", "missing", "x").error().to_string(), "NotFound: t/missing");
  auto menu = tray_.tray("t")->menu;
  EXPECT_EQ(menu->items[2].text, "Paused until 10:00");
  EXPECT_FALSE(menu->items[2].items[0].enabled);
  ASSERT_TRUE(tray_.set_tray_menu("t", Menu{{MenuItem::item("quit", "Quit")}}));
  EXPECT_EQ(tray_.tray("t")->menu->items.size(), 1u);
  EXPECT_EQ(tray_.set_tray_menu("other", Menu{}).error().kind, TrayError::Kind::NotFound);
}

TEST_F(HeadlessTrayTest, ClicksAndChoicesBecomeRunEvents) {
  LoopThread thread(loop_);
  ASSERT_TRUE(tray_.create_tray(spec("t")));
  ASSERT_TRUE(tray_.set_app_menu(Menu{{MenuItem::item("copy", "Copy")}}));
  EXPECT_TRUE(tray_.click_icon("t", MouseButton::Left));
  EXPECT_TRUE(tray_.choose_item("temporary_pause_resume"));
  EXPECT_TRUE(tray_.choose_item("copy"));
  EXPECT_FALSE(tray_.choose_item("temporary_pause"));  // a submenu is not chosen
  EXPECT_FALSE(tray_.click_icon("ghost", MouseButton::Left));
  ASSERT_TRUE(tray_.set_item_enabled("t", "quit", false));
  EXPECT_FALSE(tray_.choose_item("quit"));
  ASSERT_TRUE(thread.flush());
  std::vector<std::string> seen;
  for (const auto& e : thread.events()) {
    if (const auto* c = std::get_if<TrayIconClicked>(&e)) {
      seen.push_back(c->tray_id + (c->state == ButtonState::Down ? " down" : " up"));
    } else if (const auto* m = std::get_if<MenuItemChosen>(&e)) {
      seen.push_back(m->id);
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"t down", "t up", "temporary_pause_resume", "copy"}));
}

}  // namespace
}  // namespace vantorel::platform::headless
