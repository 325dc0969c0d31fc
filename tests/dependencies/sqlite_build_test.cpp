// The SQLite we compile ourselves must be the pinned release with the features the stores use.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <string>

namespace {

class SqliteBuild : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  void TearDown() override { sqlite3_close(db_); }

  std::string scalar(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    std::string out;
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return out;
  }

  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  sqlite3* db_ = nullptr;
};

TEST_F(SqliteBuild, IsThePinnedRelease) {
  EXPECT_EQ(scalar("SELECT sqlite_version()"), "3.53.2");
  EXPECT_STREQ(sqlite3_libversion(), "3.53.2");
}

TEST_F(SqliteBuild, HasTheCompileOptionsTheStoresNeed) {
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "PRAGMA compile_options", -1, &stmt, nullptr), SQLITE_OK);
  std::set<std::string> options;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    options.insert(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const char* want : {"ENABLE_FTS3", "ENABLE_FTS5", "ENABLE_RTREE", "ENABLE_STAT4",
                           "ENABLE_DBSTAT_VTAB", "THREADSAFE=1"}) {
    EXPECT_TRUE(options.count(want)) << want;
  }
}

TEST_F(SqliteBuild, FeaturesWorkNotJustAdvertised) {
  EXPECT_TRUE(exec("CREATE VIRTUAL TABLE f3 USING fts3(body)"));
  EXPECT_TRUE(exec("CREATE VIRTUAL TABLE f5 USING fts5(body)"));
  EXPECT_TRUE(exec("INSERT INTO f5 VALUES ('copy paste history')"));
  EXPECT_EQ(scalar("SELECT body FROM f5 WHERE f5 MATCH 'paste'"), "copy paste history");
  EXPECT_TRUE(exec("CREATE VIRTUAL TABLE r USING rtree(id, x0, x1)"));
  EXPECT_TRUE(exec("CREATE TABLE t(a); INSERT INTO t VALUES (1)"));
  EXPECT_EQ(scalar("SELECT count(*) > 0 FROM dbstat"), "1");
}

}  // namespace
