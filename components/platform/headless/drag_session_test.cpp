#include "components/platform/headless/drag_session.h"

#include <gtest/gtest.h>

#include "components/platform/headless/loop_thread.h"
#include "components/platform/headless/png.h"
#include "components/platform/headless/windows.h"

namespace vantorel::platform::headless {
namespace {

class HeadlessDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowConfig main;
    main.label = "main";
    ASSERT_TRUE(windows_.create(main));
  }

  DragSessionRequest request() {
    PasteboardItem item;
    item.set_string("public.utf8-plain-text", "dragged");
    return {"main",
            {{item, {{0, 0}, {64, 64}}}},
            *solid_png(64, 64, 0xFF0000FF),
            drag_operation::kCopy | drag_operation::kMove};
  }

  EventLoop loop_;
  Screens screens_;
  Windows windows_{loop_, screens_};
  DragSessions drags_{loop_, windows_};
};

TEST_F(HeadlessDragTest, SessionEndsOnceOnTheMainThreadWithTheDropOperation) {
  LoopThread thread(loop_);
  std::vector<std::uint64_t> ended;
  bool on_main = false;
  ASSERT_TRUE(drags_.begin_session(request(), [&](std::uint64_t op) {
    ended.push_back(op);
    on_main = loop_.is_main_thread();
  }));
  EXPECT_TRUE(drags_.session_open());
  EXPECT_TRUE(drags_.end_session(17));
  EXPECT_FALSE(drags_.end_session(1));
  ASSERT_TRUE(thread.flush());
  EXPECT_EQ(ended, std::vector<std::uint64_t>{17});
  EXPECT_TRUE(on_main);
  ASSERT_EQ(drags_.sessions().size(), 1u);
  EXPECT_EQ(drags_.sessions()[0].operation_mask, 17u);
}

TEST_F(HeadlessDragTest, RefusesMissingWindowsPreviewsAndItems) {
  auto r = request();
  r.source_window = "gone";
  EXPECT_EQ(drags_.begin_session(r, {}).error().to_string(), "NoSourceView: gone");
  r = request();
  r.preview_png = {1, 2};
  EXPECT_EQ(drags_.begin_session(r, {}).error().kind, DragError::Kind::NoPreviewImage);
  r = request();
  r.items.clear();
  EXPECT_EQ(drags_.begin_session(r, {}).error().to_string(), "NoItems");
  EXPECT_TRUE(drags_.sessions().empty());
}

TEST_F(HeadlessDragTest, NewSessionCancelsOneThatNeverEnded) {
  LoopThread thread(loop_);
  std::vector<std::uint64_t> first;
  ASSERT_TRUE(drags_.begin_session(request(), [&](std::uint64_t op) { first.push_back(op); }));
  ASSERT_TRUE(drags_.begin_session(request(), [](std::uint64_t) {}));
  ASSERT_TRUE(thread.flush());
  EXPECT_EQ(first, std::vector<std::uint64_t>{drag_operation::kNone});
}

TEST_F(HeadlessDragTest, CurrentEventIsScripted) {
  EXPECT_TRUE(drags_.has_current_event());
  drags_.set_current_event(false);
  EXPECT_FALSE(drags_.has_current_event());
}

}  // namespace
}  // namespace vantorel::platform::headless
