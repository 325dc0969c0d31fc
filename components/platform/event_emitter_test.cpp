#include "components/platform/event_emitter.h"

#include <gtest/gtest.h>

#include "components/platform/headless/event_emitter.h"

namespace vantorel::platform {
namespace {

TEST(EventName, ValidityTable) {
  struct Case {
    const char* name;
    bool valid;
  };
  for (const auto& c : {Case{"vantorel://on_clip_upsert", true}, Case{"a-b/c:d_e9", true},
                        Case{"", false}, Case{"with space", false}, Case{"dot.ted", false},
                        Case{"vantorel://é", false}, Case{"q?x", false}}) {
    EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
  }
}

TEST(HeadlessEventEmitter, ListenersHearEveryTargetAndStopWhenUnsubscribed) {
  headless::EventEmitter emitter;
  std::vector<EmittedEvent> heard;
  auto subscription = emitter.listen([&](const EmittedEvent& e) { heard.push_back(e); });
  ASSERT_TRUE(emitter.emit("vantorel://on_clip_refresh", nullptr));
  ASSERT_TRUE(emitter.emit_to("main", "vantorel://main_win_unfocused", {{"x", 1}}));
  subscription.reset();
  ASSERT_TRUE(emitter.emit("vantorel://later", nullptr));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].target, std::nullopt);
  EXPECT_EQ(heard[1].target, "main");
  EXPECT_EQ(heard[1].payload["x"], 1);
  EXPECT_EQ(emitter.emitted_total(), 3u);
}

TEST(HeadlessEventEmitter, InvalidNameEmitsNothing) {
  headless::EventEmitter emitter;
  int heard = 0;
  auto subscription = emitter.listen([&](const EmittedEvent&) { ++heard; });
  auto result = emitter.emit("bad name", nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "InvalidName: bad name");
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(emitter.emitted().empty());
}

TEST(HeadlessEventEmitter, ListenerMayUnsubscribeItselfWhileHearing) {
  headless::EventEmitter emitter;
  int heard = 0;
  Subscription subscription;
  subscription = emitter.listen([&](const EmittedEvent&) {
    ++heard;
    subscription.reset();
  });
  ASSERT_TRUE(emitter.emit("vantorel://a", nullptr));
  ASSERT_TRUE(emitter.emit("vantorel://b", nullptr));
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace vantorel::platform
