#include "components/platform/headless/wake_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantorel::platform::headless {
namespace {

TEST(HeadlessWakeMonitor, ObserversHearEachWakeInOrderOffTheCallingThread) {
  WakeMonitor monitor;
  std::vector<int> heard;
  std::atomic<bool> same_thread = false;
  const auto caller = std::this_thread::get_id();
  int n = 0;
  auto subscription = monitor.observe_wake([&] {
    heard.push_back(++n);
    same_thread = same_thread || std::this_thread::get_id() == caller;
  });
  monitor.wake();
  monitor.wake();
  monitor.wait_until_idle();
  EXPECT_EQ(heard, (std::vector<int>{1, 2}));
  EXPECT_FALSE(same_thread);
  EXPECT_EQ(monitor.wakes_delivered(), 2u);
}

TEST(HeadlessWakeMonitor, EndedSubscriptionHearsNothing) {
  WakeMonitor monitor;
  std::atomic<int> heard = 0;
  auto subscription = monitor.observe_wake([&] { ++heard; });
  subscription.reset();
  monitor.wake();
  monitor.wait_until_idle();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(monitor.wakes_delivered(), 1u);
}

TEST(HeadlessWakeMonitor, SubscriptionMayOutliveTheMonitor) {
  Subscription subscription;
  {
    WakeMonitor monitor;
    subscription = monitor.observe_wake([] {});
  }
  subscription.reset();
  SUCCEED();
}

}  // namespace
}  // namespace vantorel::platform::headless
