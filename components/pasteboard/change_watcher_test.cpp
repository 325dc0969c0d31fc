#include "components/pasteboard/change_watcher.h"

#include <gtest/gtest.h>

#include <atomic>

#include "components/base/async/runtime.h"
#include "components/base/async/task.h"
#include "components/pasteboard/test_support.h"
#include "components/platform/headless/pasteboard.h"

namespace vantorel::pasteboard::clipboard_sys {
namespace {

namespace asio = boost::asio;
using Poll = ClipboardWatcher::Poll;

class ChangeWatcherTest : public ::testing::Test {
 protected:
  // Starts the watcher and waits until its thread has taken its first reading.
  ClipboardWatcher start() {
    auto watcher = ClipboardWatcher::new_with_sequence(pasteboard_, sequence_, ticker_);
    EXPECT_TRUE(ticker_->wait_until_sleeping());
    return watcher;
  }

  std::int64_t copy(std::string_view text) {
    return pasteboard_.copy_from_other_application(
        {testing::pasteboard_item({{"public.utf8-plain-text", std::string(text)}})});
  }

  static std::optional<std::uint64_t> take(ClipboardWatcher& watcher) {
    const Poll poll = watcher.poll_next([] {});
    if (poll.state != Poll::State::kReady) return std::nullopt;
    return poll.event->change_count;
  }

  platform::headless::Pasteboard pasteboard_;
  ClipboardSequence sequence_;
  std::shared_ptr<ManualTicker> ticker_ = std::make_shared<ManualTicker>();
};

TEST_F(ChangeWatcherTest, CountsBelowOneReadAsZero) {
  for (std::int64_t platform_count : {0, -1, -99}) {
    pasteboard_.set_change_count(platform_count);
    EXPECT_EQ(change_count(pasteboard_), 0u);
    EXPECT_EQ(ClipboardSequence::from_current(pasteboard_).get(), 0u);
  }
  pasteboard_.set_change_count(7);
  EXPECT_EQ(ClipboardSequence::from_current(pasteboard_).get(), 7u);
  EXPECT_EQ(clamp_change_count(std::numeric_limits<std::int64_t>::min()), 0u);
  EXPECT_EQ(ClipboardEvent{5}.debug_string(), "Changed(5)");
}

TEST_F(ChangeWatcherTest, ReportsEveryChangeOnceAtThe200MillisecondInterval) {
  auto watcher = start();
  EXPECT_EQ(take(watcher), std::nullopt);
  copy("one");
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), 1u);
  EXPECT_EQ(take(watcher), std::nullopt);
  EXPECT_EQ(sequence_.get(), 1u);
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), std::nullopt);
  for (auto interval : ticker_->intervals()) EXPECT_EQ(interval, std::chrono::milliseconds(200));
  EXPECT_EQ(ClipboardWatcher::kInterval, std::chrono::milliseconds(200));
}

TEST_F(ChangeWatcherTest, ChangesWithinOneIntervalCollapseIntoOneEvent) {
  auto watcher = start();
  copy("first");
  copy("second");
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), 2u);
  EXPECT_EQ(take(watcher), std::nullopt);
}

TEST_F(ChangeWatcherTest, ChangesWhileTheConsumerIsBusyKeepOnlyTheNewest) {
  auto watcher = start();
  for (const char* text : {"a", "b", "c"}) {
    copy(text);
    ASSERT_TRUE(ticker_->tick());
  }
  EXPECT_EQ(take(watcher), 3u);
  EXPECT_EQ(take(watcher), std::nullopt);
}

TEST_F(ChangeWatcherTest, ChangeBeforeTheFirstReadingIsNeverReported) {
  copy("before");
  auto watcher = start();
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), std::nullopt);
}

TEST_F(ChangeWatcherTest, OwnWriteRaisedIntoTheSequenceIsNotReported) {
  auto watcher = start();
  const std::int64_t written = pasteboard_.clear_contents();
  sequence_.raise_to(clamp_change_count(written));
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), std::nullopt);
  EXPECT_EQ(sequence_.get(), 1u);

  copy("outside");
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), 2u);
}

TEST_F(ChangeWatcherTest, CountBelowTheSharedValueIsNotReportedButBecomesTheSharedValue) {
  pasteboard_.set_change_count(10);
  auto watcher = start();
  sequence_.set(50);
  copy("x");  // 11
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), std::nullopt);
  EXPECT_EQ(sequence_.get(), 11u);
  copy("y");  // 12
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(take(watcher), 12u);
}

TEST_F(ChangeWatcherTest, RaiseNeverLowersTheSharedValue) {
  sequence_.set(9);
  sequence_.raise_to(4);
  EXPECT_EQ(sequence_.get(), 9u);
  ClipboardSequence copy_of = sequence_;
  copy_of.raise_to(12);
  EXPECT_EQ(sequence_.get(), 12u);
}

TEST_F(ChangeWatcherTest, PendingPollRegistersAWakerThatALaterChangeCallsOnce) {
  auto watcher = start();
  int woken = 0;
  EXPECT_EQ(watcher.poll_next([&] { ++woken; }).state, Poll::State::kPending);
  copy("a");
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(woken, 1);
  copy("b");
  ASSERT_TRUE(ticker_->tick());
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(take(watcher), 2u);
}

TEST_F(ChangeWatcherTest, ReleasingTheWatcherEndsItsThread) {
  {
    auto watcher = start();
    EXPECT_FALSE(ticker_->ended());
  }
  EXPECT_TRUE(ticker_->ended());
  const auto reads = pasteboard_.change_count_reads();
  copy("after");
  EXPECT_EQ(pasteboard_.change_count_reads(), reads);
}

TEST_F(ChangeWatcherTest, SteadyTickerIsInterruptedByRelease) {
  const auto started = std::chrono::steady_clock::now();
  { auto watcher = ClipboardWatcher::new_with_sequence(pasteboard_, sequence_); }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

class ChangeWatcherStreamTest : public ChangeWatcherTest {
 protected:
  base::Runtime runtime_{base::RuntimeOptions{2, 1, "pb-test"}};
};

asio::awaitable<std::optional<ClipboardEvent>> next_event(ClipboardWatcher* watcher) {
  co_return co_await watcher->next();
}

TEST_F(ChangeWatcherStreamTest, NextWaitsForTheNextChange) {
  auto watcher = start();
  auto task = base::spawn(runtime_, next_event(&watcher));
  EXPECT_FALSE(task.is_finished());
  copy("a");
  ASSERT_TRUE(ticker_->tick());
  auto result = task.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, ClipboardEvent{1});

  copy("b");
  ASSERT_TRUE(ticker_->tick());
  auto ready = base::spawn(runtime_, next_event(&watcher)).join();
  EXPECT_EQ(ready.value(), ClipboardEvent{2});
}

TEST_F(ChangeWatcherStreamTest, ParkedConsumerSeesTheEndWhenTheWatcherIsReleased) {
  auto watcher = std::make_unique<ClipboardWatcher>(start());
  auto task = base::spawn(runtime_, next_event(watcher.get()));
  // The handle may only go once the consumer has parked (next() reads the handle on entry).
  while (!watcher->has_waiting_consumer()) std::this_thread::yield();
  watcher.reset();
  auto result = task.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::nullopt);
}

TEST_F(ChangeWatcherStreamTest, AbortingTheConsumerEndsItsWait) {
  auto watcher = start();
  auto task = base::spawn(runtime_, next_event(&watcher));
  while (!watcher.has_waiting_consumer()) std::this_thread::yield();
  task.abort();
  auto result = task.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, base::TaskError::Kind::Aborted);
}

}  // namespace
}  // namespace vantorel::pasteboard::clipboard_sys
