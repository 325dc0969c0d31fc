#include "components/foundation/database/journal_mode.h"

#include <gtest/gtest.h>

#include "components/base/log/capture_sink.h"
#include "tests/support/temp_dir.h"

namespace vantorel::foundation::database {
namespace {

using namespace std::chrono_literals;

TEST(WalResetDefect, VersionTable) {
  for (int affected : {3044005, 3045000, 3050006, 3051000, 3051001, 3051002, 3043000}) {
    EXPECT_FALSE(is_free_of_wal_reset_defect(affected)) << affected;
  }
  for (int free : {3044006, 3044999, 3050007, 3050999, 3051003, 3053002}) {
    EXPECT_TRUE(is_free_of_wal_reset_defect(free)) << free;
  }
}

class JournalModeTest : public ::testing::Test {
 protected:
  std::unique_ptr<Connection> open_with_mode(const char* mode) {
    auto conn = Connection::open((dir_ / "j.db").string());
    EXPECT_TRUE(conn);
    EXPECT_TRUE((*conn)->execute_batch("CREATE TABLE IF NOT EXISTS t (x)"));
    EXPECT_TRUE((*conn)->query_scalar<std::string>(std::string("PRAGMA journal_mode=") + mode));
    return std::move(*conn);
  }
  std::string mode_of(Connection& conn) {
    return *conn.query_scalar<std::string>("PRAGMA journal_mode");
  }
  std::chrono::steady_clock::time_point soon() const {
    return std::chrono::steady_clock::now() + 5s;
  }

  testing::TempDir dir_;
};

TEST_F(JournalModeTest, AFreeRuntimeSetsWal) {
  auto conn = open_with_mode("DELETE");
  base::log::ScopedLogCapture logs;
  auto choice = choose_journal_mode(*conn, 3053002, soon());
  ASSERT_TRUE(choice) << choice.error().to_string();
  EXPECT_EQ(choice->outcome, JournalModeChoice::Outcome::Wal);
  EXPECT_EQ(mode_of(*conn), "wal");
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(JournalModeTest, AnAffectedRuntimeDowngradesWal) {
  for (const char* wal : {"WAL", "wal"}) {
    auto conn = open_with_mode(wal);
    base::log::ScopedLogCapture logs;
    auto choice = choose_journal_mode(*conn, 3051002, soon());
    ASSERT_TRUE(choice) << choice.error().to_string();
    EXPECT_EQ(choice->outcome, JournalModeChoice::Outcome::Downgraded);
    EXPECT_EQ(choice->mode, "delete");
    EXPECT_EQ(mode_of(*conn), "delete");
    ASSERT_EQ(logs.records().size(), 1u);
    const auto record = logs.records()[0];
    EXPECT_EQ(record.level, base::log::Level::Error);
    EXPECT_EQ(record.target, "database");
    EXPECT_EQ(record.message,
              "SQLite runtime version_number=3051002 is vulnerable to the WAL-reset bug; "
              "downgraded journal_mode from WAL to DELETE");
  }
}

TEST_F(JournalModeTest, AnAffectedRuntimePreservesOtherModes) {
  for (const char* mode : {"DELETE", "TRUNCATE"}) {
    auto conn = open_with_mode(mode);
    base::log::ScopedLogCapture logs;
    auto choice = choose_journal_mode(*conn, 3045000, soon());
    ASSERT_TRUE(choice) << choice.error().to_string();
    EXPECT_EQ(choice->outcome, JournalModeChoice::Outcome::Preserved);
    const std::string kept = mode == std::string("DELETE") ? "delete" : "truncate";
    EXPECT_EQ(choice->mode, kept);
    EXPECT_EQ(mode_of(*conn), kept);
    ASSERT_EQ(logs.records().size(), 1u);
    EXPECT_EQ(logs.records()[0].message,
              "SQLite runtime version_number=3045000 is vulnerable to the WAL-reset bug; "
              "preserving journal_mode=" +
                  kept + " instead of enabling WAL");
  }
}

TEST_F(JournalModeTest, AModeStillRefusedAtTheDeadlineIsAConfigurationError) {
  // An in-memory database can never be put into WAL mode: SQLite keeps answering "memory".
  auto conn = Connection::open(":memory:");
  ASSERT_TRUE(conn);
  const auto started = std::chrono::steady_clock::now();
  auto r = set_journal_mode_with_retry(**conn, "PRAGMA journal_mode=WAL", "wal", started + 120ms);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::SqliteConfiguration);
  EXPECT_EQ(r.error().to_string(),
            "SqliteConfiguration: failed to set SQLite journal_mode=wal: SQLite returned "
            "journal_mode=memory");
  // It kept trying until the deadline rather than giving up at once.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 120ms);
}

TEST_F(JournalModeTest, AnyOtherFailureIsAQueryError) {
  auto conn = open_with_mode("DELETE");
  auto r =
      set_journal_mode_with_retry(*conn, "PRAGMA no_such_table.journal_mode=WAL", "wal", soon());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::Query);
  EXPECT_EQ(r.error().to_string(), "Query: unknown database no_such_table");
}

}  // namespace
}  // namespace vantorel::foundation::database
