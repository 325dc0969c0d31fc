#include "components/platform/headless/windows.h"

#include <gtest/gtest.h>

#include "components/platform/headless/loop_thread.h"

namespace vantorel::platform::headless {
namespace {

// The focus events the loop delivered, as "label+" (gained) and "label-" (lost).
std::vector<std::string> focus_trail(const std::vector<RunEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    if (const auto* w = std::get_if<WindowEvent>(&e)) {
      if (const auto* f = std::get_if<Focused>(&w->event)) {
        out.push_back(w->label + (f->focused ? "+" : "-"));
      }
    }
  }
  return out;
}

class HeadlessWindowsTest : public ::testing::Test {
 protected:
  WindowConfig config(std::string label, bool visible = false) {
    WindowConfig c;
    c.label = std::move(label);
    c.visible = visible;
    c.size = {400, 300};
    return c;
  }

  EventLoop loop_;
  Screens screens_;
  Windows windows_{loop_, screens_};
};

TEST_F(HeadlessWindowsTest, CreateRefusesTakenLabelsAndBadSizes) {
  ASSERT_TRUE(windows_.create(config("main")));
  auto again = windows_.create(config("main"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "AlreadyExists: main");
  auto tiny = config("tiny");
  tiny.size = {0, 10};
  EXPECT_EQ(windows_.create(tiny).error().kind, WindowError::Kind::InvalidConfig);
  EXPECT_EQ(windows_.create(config("")).error().kind, WindowError::Kind::InvalidConfig);
  EXPECT_EQ(windows_.labels(), std::vector<std::string>{"main"});
}

TEST_F(HeadlessWindowsTest, UnknownLabelIsNotFound) {
  auto shown = windows_.show("nope");
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().to_string(), "NotFound: nope");
  EXPECT_FALSE(windows_.is_visible("nope"));
}

TEST_F(HeadlessWindowsTest, FocusMovesBetweenWindowsWithEvents) {
  LoopThread thread(loop_);
  ASSERT_TRUE(windows_.create(config("main")));
  ASSERT_TRUE(windows_.create(config("settings")));
  ASSERT_TRUE(windows_.set_focus("main"));
  ASSERT_TRUE(windows_.set_focus("settings"));
  EXPECT_TRUE(*windows_.is_visible("main"));
  EXPECT_FALSE(*windows_.is_focused("main"));
  EXPECT_TRUE(*windows_.is_focused("settings"));
  ASSERT_TRUE(windows_.hide("settings"));
  windows_.focus_leaves_application();
  ASSERT_TRUE(thread.flush());
  EXPECT_EQ(focus_trail(thread.events()),
            (std::vector<std::string>{"main+", "main-", "settings+", "settings-"}));
}

TEST_F(HeadlessWindowsTest, PreventedCloseKeepsTheWindow) {
  LoopThread thread(loop_, [](RunEvent& e) {
    if (auto* w = std::get_if<WindowEvent>(&e); w && w->label == "main") {
      if (auto* close = std::get_if<CloseRequested>(&w->event)) close->prevent();
    }
  });
  ASSERT_TRUE(windows_.create(config("main", true)));
  ASSERT_TRUE(windows_.create(config("popup", true)));
  ASSERT_TRUE(windows_.close("main"));
  ASSERT_TRUE(windows_.close("popup"));
  ASSERT_TRUE(thread.flush());
  ASSERT_TRUE(thread.flush());  // the destruction follows the close request's handling
  EXPECT_TRUE(windows_.exists("main"));
  EXPECT_FALSE(windows_.exists("popup"));
  bool destroyed = false;
  for (const auto& e : thread.events()) {
    if (const auto* w = std::get_if<WindowEvent>(&e)) {
      destroyed |= w->label == "popup" && std::holds_alternative<Destroyed>(w->event);
    }
  }
  EXPECT_TRUE(destroyed);
}

TEST_F(HeadlessWindowsTest, PositionsAreLogicalAndReportedPhysically) {
  screens_.set_monitors({Monitor{"Retina", {0, 0}, {2880, 1800}, {0, 50}, {2880, 1750}, 2.0}});
  ASSERT_TRUE(windows_.create(config("main")));
  ASSERT_TRUE(windows_.set_position("main", {100, 50}));
  EXPECT_EQ(*windows_.outer_position("main"), (PhysicalPosition{200, 100}));
  EXPECT_EQ(*windows_.outer_size("main"), (PhysicalSize{800, 600}));
  EXPECT_EQ(*windows_.scale_factor("main"), 2.0);
}

TEST_F(HeadlessWindowsTest, NewWindowIsCentredInThePrimaryWorkArea) {
  ASSERT_TRUE(windows_.create(config("main")));
  auto snap = windows_.snapshot("main");
  ASSERT_TRUE(snap);
  // Work area 1920 x 1055 at y 25; window 400 x 300.
  EXPECT_EQ(snap->config.position, (LogicalPosition{760, 402.5}));
}

TEST_F(HeadlessWindowsTest, PassivePanelIsShownWithoutTakingKey) {
  ASSERT_TRUE(windows_.create(config("quickInputFloatingWindow")));
  ASSERT_TRUE(windows_.make_panel("quickInputFloatingWindow", {23, 273, true}));
  ASSERT_TRUE(windows_.set_can_become_key("quickInputFloatingWindow", false));
  ASSERT_TRUE(windows_.order_front_regardless("quickInputFloatingWindow"));
  ASSERT_TRUE(windows_.make_key("quickInputFloatingWindow"));
  EXPECT_TRUE(*windows_.is_visible("quickInputFloatingWindow"));
  EXPECT_FALSE(*windows_.is_key("quickInputFloatingWindow"));
  ASSERT_TRUE(windows_.set_can_become_key("quickInputFloatingWindow", true));
  ASSERT_TRUE(windows_.make_key("quickInputFloatingWindow"));
  EXPECT_TRUE(*windows_.is_key("quickInputFloatingWindow"));
  ASSERT_TRUE(windows_.order_out("quickInputFloatingWindow"));
  EXPECT_FALSE(*windows_.is_visible("quickInputFloatingWindow"));
  EXPECT_FALSE(*windows_.is_key("quickInputFloatingWindow"));
  auto snap = windows_.snapshot("quickInputFloatingWindow");
  EXPECT_TRUE(snap->panel);
  EXPECT_EQ(snap->panel_style.level, 23);
  EXPECT_EQ(snap->panel_style.collection_behavior, 273u);
}

TEST_F(HeadlessWindowsTest, RecordsEveryRequestInOrder) {
  ASSERT_TRUE(windows_.create(config("main")));
  ASSERT_TRUE(windows_.show("main"));
  (void)windows_.hide("ghost");
  auto requests = windows_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].action, "create");
  EXPECT_EQ(requests[1].action, "show");
  EXPECT_EQ(requests[2].label, "ghost");
}

}  // namespace
}  // namespace vantorel::platform::headless
