#include "components/foundation/database/retry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vantorel::foundation::database {
namespace {

using std::chrono::milliseconds;

TEST(MsgHasBusyLocked, MatchesBusyOrLockedAnywhereIgnoringCase) {
  struct Case {
    const char* message;
    bool expected;
  };
  for (const Case& c : {Case{"database is locked", true}, Case{"database is busy", true},
                        Case{"Database Is LOCKED", true}, Case{"database table is locked: t", true},
                        Case{"BUSY", true}, Case{"UNIQUE constraint failed: t.id", false},
                        Case{"disk I/O error", false}, Case{"", false}}) {
    EXPECT_EQ(msg_has_busy_locked(c.message), c.expected) << c.message;
  }
}

TEST(IsRetryable, OnlySqliteBusyLockedQueriesAndInteractionsQualify) {
  EXPECT_TRUE(is_retryable(Error::query("database is locked", SQLITE_BUSY)));
  EXPECT_TRUE(is_retryable(Error::query("database table is locked", SQLITE_LOCKED)));
  // Our own read errors are final even when their text happens to say "locked".
  EXPECT_FALSE(is_retryable(Error::query("column 0 (locked): unexpected NULL")));
  EXPECT_FALSE(is_retryable(Error::query("UNIQUE constraint failed: t.id", SQLITE_CONSTRAINT)));
  EXPECT_TRUE(is_retryable(Error{Error::Kind::PoolInteract, "database is busy"}));
  EXPECT_FALSE(is_retryable(Error{Error::Kind::PoolInteract, "Panic"}));
  EXPECT_FALSE(is_retryable(Error{Error::Kind::Migration, "x: database is locked", SQLITE_BUSY}));
  EXPECT_FALSE(is_retryable(Error{Error::Kind::Pool, "database is locked", SQLITE_BUSY}));
}

TEST(NextDelay, DoublesRoundsAndCaps) {
  const RetryPolicy standard;
  EXPECT_EQ(next_delay(standard, milliseconds(50)), milliseconds(100));
  EXPECT_EQ(next_delay(standard, milliseconds(100)), milliseconds(200));
  EXPECT_EQ(next_delay(standard, milliseconds(800)), milliseconds(1000));
  RetryPolicy odd{.first_delay = milliseconds(5), .max_delay = milliseconds(100), .factor = 1.5};
  EXPECT_EQ(next_delay(odd, milliseconds(5)), milliseconds(8));  // 7.5 rounds up
  EXPECT_EQ(next_delay(odd, milliseconds(3)), milliseconds(5));  // 4.5 rounds up
}

TEST(ErrorText, IsTheKindNameAndTheDetail) {
  EXPECT_EQ(Error::query("database is locked", SQLITE_BUSY).to_string(),
            "Query: database is locked");
  EXPECT_EQ((Error{Error::Kind::PoolInteract, "Panic"}).to_string(), "PoolInteract: Panic");
  EXPECT_EQ((Error{Error::Kind::SqliteConfiguration, "x"}).to_string(), "SqliteConfiguration: x");
  EXPECT_EQ((Error{Error::Kind::Io, "x"}).to_string(), "Io: x");
}

}  // namespace
}  // namespace vantorel::foundation::database
