#include "components/platform/headless/input.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vantorel::platform::headless {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kKeyboardMask = event_mask_bit(EventType::KeyDown) |
                                        event_mask_bit(EventType::KeyUp) |
                                        event_mask_bit(EventType::FlagsChanged);

InputEvent key_down(std::uint16_t code, std::uint64_t flags = 0) {
  InputEvent e;
  e.type = EventType::KeyDown;
  e.key_code = code;
  e.flags = flags;
  e.text.assign(1, u'v');
  return e;
}

TEST(HeadlessInput, TapHearsOnlyTheEventsItsMaskSelects) {
  Input input;
  std::vector<InputEvent> heard;
  auto tap = input.create(kKeyboardMask, TapMode::ListenOnly, [&](const InputEvent& e) {
    heard.push_back(e);
    return TapDecision::Pass;
  });
  ASSERT_TRUE(tap);
  InputEvent click;
  click.type = EventType::LeftMouseDown;
  input.inject(click);
  input.inject(key_down(0x09, event_flag::kCommand));
  EXPECT_EQ((*tap)->run_once(0ms), RunResult::HandledEvent);
  EXPECT_EQ((*tap)->run_once(0ms), RunResult::TimedOut);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].key_code, 0x09);
  EXPECT_EQ(heard[0].flags, event_flag::kCommand);
}

TEST(HeadlessInput, OnlyInterceptingTapsSwallow) {
  Input input;
  auto swallow = [](const InputEvent&) { return TapDecision::Swallow; };
  auto listener = input.create(kKeyboardMask, TapMode::ListenOnly, swallow);
  auto interceptor = input.create(kKeyboardMask, TapMode::Intercept, swallow);
  input.inject(key_down(0x00));
  ASSERT_EQ((*listener)->run_once(0ms), RunResult::HandledEvent);
  ASSERT_EQ((*interceptor)->run_once(0ms), RunResult::HandledEvent);
  auto handled = input.handled();
  ASSERT_EQ(handled.size(), 2u);
  EXPECT_FALSE(handled[0].swallowed);
  EXPECT_TRUE(handled[1].swallowed);
}

TEST(HeadlessInput, TapNeedsTheListenPermission) {
  Input input;
  input.set_listen_access(false);
  EXPECT_FALSE(input.preflight_listen_access());
  auto tap = input.create(kKeyboardMask, TapMode::ListenOnly, {});
  ASSERT_FALSE(tap);
  EXPECT_EQ(tap.error().to_string(), "TapRefused");
  input.set_listen_access(true);
  input.refuse_taps(EventTapError{EventTapError::Kind::NoRunLoopSource});
  EXPECT_EQ(input.create(kKeyboardMask, TapMode::ListenOnly, {}).error().to_string(),
            "NoRunLoopSource");
}

TEST(HeadlessInput, PostedKeysComeBackThroughTapsWithTheirMark) {
  Input input;
  std::vector<InputEvent> heard;
  auto tap = input.create(kKeyboardMask, TapMode::ListenOnly, [&](const InputEvent& e) {
    heard.push_back(e);
    return TapDecision::Pass;
  });
  ASSERT_TRUE(input.post_key_event(0x09, event_flag::kCommand, true, 0x5654));
  ASSERT_TRUE(input.post_key_event(0x09, event_flag::kCommand, false, 0x5654));
  while ((*tap)->run_once(0ms) == RunResult::HandledEvent) {
  }
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].type, EventType::KeyDown);
  EXPECT_EQ(heard[1].type, EventType::KeyUp);
  EXPECT_EQ(heard[1].source_user_data, 0x5654);
  auto posted = input.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_TRUE(posted[0].delivered);
}

TEST(HeadlessInput, WithoutPostPermissionKeysAreDroppedSilently) {
  Input input;
  input.set_post_access(false);
  auto tap = input.create(kKeyboardMask, TapMode::ListenOnly, {});
  EXPECT_TRUE(input.post_key_event(0x09, 0, true, 1));
  EXPECT_EQ((*tap)->run_once(0ms), RunResult::TimedOut);
  EXPECT_FALSE(input.posted()[0].delivered);
  input.fail_posting(true);
  EXPECT_FALSE(input.post_key_event(0x09, 0, true, 1));
}

TEST(HeadlessInput, DisabledTapHearsWhyAndNothingElseUntilEnabled) {
  Input input;
  std::vector<EventType> heard;
  auto tap = input.create(kKeyboardMask, TapMode::ListenOnly, [&](const InputEvent& e) {
    heard.push_back(e.type);
    return TapDecision::Pass;
  });
  input.disable_taps(EventType::TapDisabledByTimeout);
  EXPECT_FALSE((*tap)->is_enabled());
  input.inject(key_down(1));
  EXPECT_EQ((*tap)->run_once(0ms), RunResult::HandledEvent);
  EXPECT_EQ((*tap)->run_once(0ms), RunResult::TimedOut);
  (*tap)->set_enabled(true);
  input.inject(key_down(2));
  EXPECT_EQ((*tap)->run_once(0ms), RunResult::HandledEvent);
  EXPECT_EQ(heard, (std::vector<EventType>{EventType::TapDisabledByTimeout, EventType::KeyDown}));
}

TEST(HeadlessInput, InvalidatedTapStopsAndDroppedTapIsForgotten) {
  Input input;
  auto tap = input.create(kKeyboardMask, TapMode::ListenOnly, {});
  EXPECT_EQ(input.live_taps(), 1u);
  input.invalidate_taps();
  EXPECT_FALSE((*tap)->is_valid());
  EXPECT_EQ((*tap)->run_once(10ms), RunResult::Stopped);
  tap->reset();
  EXPECT_EQ(input.live_taps(), 0u);
}

TEST(HeadlessInput, SecureInputSwitch) {
  Input input;
  EXPECT_FALSE(input.is_secure_event_input_enabled());
  input.set_secure_input(true);
  EXPECT_TRUE(input.is_secure_event_input_enabled());
}

}  // namespace
}  // namespace vantorel::platform::headless
