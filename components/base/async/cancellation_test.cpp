#include "components/base/async/cancellation.h"

#include <gtest/gtest.h>

#include "components/base/async/clock.h"
#include "components/base/async/task.h"

namespace vantorel::base {
namespace {

TEST(CancellationToken, RunsCallbacksOnceAndLateCallbacksAtOnce) {
  CancellationToken token;
  int calls = 0;
  auto reg = token.on_cancel([&] { ++calls; });
  EXPECT_FALSE(token.is_cancelled());
  token.cancel();
  token.cancel();
  EXPECT_TRUE(token.is_cancelled());
  EXPECT_EQ(calls, 1);
  auto late = token.on_cancel([&] { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(CancellationToken, DroppedRegistrationNeverRuns) {
  CancellationToken token;
  int calls = 0;
  { auto reg = token.on_cancel([&] { ++calls; }); }
  token.cancel();
  EXPECT_EQ(calls, 0);
}

TEST(CancellationToken, ChildFollowsParentButNotTheOtherWay) {
  CancellationToken parent;
  CancellationToken child = parent.child();
  CancellationToken other = parent.child();
  other.cancel();
  EXPECT_FALSE(parent.is_cancelled());
  EXPECT_FALSE(child.is_cancelled());
  parent.cancel();
  EXPECT_TRUE(child.is_cancelled());
}

TEST(CancellationToken, WaitCompletesOnCancelAndAbortEndsTheWait) {
  Runtime runtime({.worker_threads = 2, .blocking_threads = 1});
  CancellationToken token;
  auto wait_for = [](CancellationToken t) -> asio::awaitable<int> {
    co_await t.wait();
    co_return 1;
  };
  auto waiter = spawn(runtime, wait_for(token));
  token.cancel();
  EXPECT_EQ(*waiter.join(), 1);

  CancellationToken never;
  auto stuck = spawn(runtime, wait_for(never));
  stuck.abort();
  auto result = stuck.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, TaskError::Kind::Aborted);
}

}  // namespace
}  // namespace vantorel::base
