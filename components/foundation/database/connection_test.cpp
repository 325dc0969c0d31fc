#include "components/foundation/database/connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <fmt/format.h>

namespace vantorel::foundation::database {
namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(":memory:");
    ASSERT_TRUE(opened) << opened.error().to_string();
    conn_ = std::move(*opened);
    ASSERT_TRUE(conn_->execute_batch(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size INTEGER, ratio REAL, data BLOB)"));
  }

  std::unique_ptr<Connection> conn_;
};

TEST_F(ConnectionTest, BindsEveryKindOfValueAndReadsItBack) {
  const base::Bytes blob{0, 1, 2, 0, 255};
  ASSERT_TRUE(
      conn_->execute("INSERT INTO t (id, name, size, ratio, data) VALUES (?1, ?2, ?3, ?4, ?5)",
                     {1, std::string("a\0b", 3), std::int64_t{-7}, 0.25, blob}));
  ASSERT_TRUE(
      conn_->execute("INSERT INTO t (id, name, size, ratio, data) VALUES (?1, ?2, ?3, ?4, ?5)",
                     {2, nullptr, std::optional<int>(), std::nullopt, base::Bytes{}}));
  struct Out {
    std::string name;
    std::int64_t size;
    double ratio;
    base::Bytes data;
  };
  auto first = conn_->query_one("SELECT name, size, ratio, data FROM t WHERE id = ?1", {1},
                                [](const Row& r) {
                                  return Out{r.get<std::string>(0), r.get<std::int64_t>(1),
                                             r.get<double>(2), r.get<base::Bytes>(3)};
                                });
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(first->name, std::string("a\0b", 3));
  EXPECT_EQ(first->size, -7);
  EXPECT_EQ(first->ratio, 0.25);
  EXPECT_EQ(first->data, blob);

  auto second =
      conn_->query_one("SELECT name, size, ratio, typeof(data), length(data) FROM t WHERE id = ?1",
                       {2}, [](const Row& r) {
                         EXPECT_EQ(r.get<std::optional<std::string>>(0), std::nullopt);
                         EXPECT_EQ(r.get<std::optional<std::int64_t>>(1), std::nullopt);
                         EXPECT_EQ(r.get<std::optional<double>>(2), std::nullopt);
                         // An empty blob is still a blob, not NULL.
                         EXPECT_EQ(r.get<std::string>(3), "blob");
                         return r.get<int>(4);
                       });
  ASSERT_TRUE(second) << second.error().to_string();
  EXPECT_EQ(*second, 0);
}

// Parameters written down before the call that binds them: the Params keeps its values, and
// texts and blobs given as temporaries are kept too (AddressSanitizer sees any that are not).
TEST_F(ConnectionTest, ParamsBuiltAheadOfTheCallKeepTheirValues) {
  const std::string name = "named text";
  Params named = {name, 42};
  Params temporaries = {std::string(64, 't'), base::Bytes(48, 0xab)};
  Params from_vector = std::vector<Param>{std::optional<std::string>(std::string(40, 'o')), 7.5};
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id, name, size) VALUES (1, ?1, ?2)", named));
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id, name, data) VALUES (2, ?1, ?2)", temporaries));
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id, name, ratio) VALUES (3, ?1, ?2)", from_vector));

  auto rows = conn_->query_all(
      "SELECT name, size, ratio, data FROM t ORDER BY id", {}, [](const Row& r) {
        return fmt::format("{}|{}|{}|{}", r.get<std::string>(0),
                           r.get<std::optional<int>>(1).value_or(-1),
                           r.get<std::optional<double>>(2).value_or(-1),
                           r.get<std::optional<base::Bytes>>(3).value_or(base::Bytes{}).size());
      });
  ASSERT_TRUE(rows) << rows.error().to_string();
  EXPECT_EQ(*rows, (std::vector<std::string>{"named text|42|-1|0",
                                             std::string(64, 't') + "|-1|-1|48",
                                             std::string(40, 'o') + "|-1|7.5|0"}));
  // The same Params binds again: nothing in it was used up by the first call.
  auto again = conn_->query_scalar<int>("SELECT count(*) FROM t WHERE name = ?1 AND ?2 = 42",
                                        named);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 1);
}

TEST_F(ConnectionTest, TextWithSqlInItIsStoredVerbatim) {
  const std::string hostile = "x'); DROP TABLE t; --";
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id, name) VALUES (?1, ?2)", {1, hostile}));
  EXPECT_EQ(*conn_->query_scalar<std::string>("SELECT name FROM t WHERE id = 1"), hostile);
  EXPECT_EQ(*conn_->query_scalar<int>("SELECT count(*) FROM t"), 1);
}

TEST_F(ConnectionTest, StrictReadsReportTheColumnAndTheProblem) {
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id, name, size) VALUES (1, NULL, 300)"));
  struct Case {
    const char* sql;
    std::function<int(const Row&)> read;
    const char* expected;
  };
  const Case cases[] = {
      {"SELECT name FROM t",
       [](const Row& r) {
         (void)r.get<std::string>(0);
         return 0;
       },
       "Query: column 0 (name): unexpected NULL"},
      {"SELECT size FROM t", [](const Row& r) { return static_cast<int>(r.get<std::int8_t>(0)); },
       "Query: column 0 (size): integer out of range"},
      {"SELECT 'text' AS word",
       [](const Row& r) { return static_cast<int>(r.get<std::int64_t>(0)); },
       "Query: column 0 (word): expected an integer, found text"},
      {"SELECT -1 AS n", [](const Row& r) { return static_cast<int>(r.get<std::uint32_t>(0)); },
       "Query: column 0 (n): integer out of range"},
      {"SELECT 1", [](const Row& r) { return r.get<int>(3); },
       "Query: column 3 does not exist (the row has 1 columns)"},
  };
  for (const Case& c : cases) {
    auto r = conn_->query_one(c.sql, {}, c.read);
    ASSERT_FALSE(r) << c.sql;
    EXPECT_EQ(r.error().to_string(), c.expected);
    EXPECT_FALSE(r.error().is_sqlite_error());
  }
}

TEST_F(ConnectionTest, QueryHelpersCoverNoneOneAndMany) {
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(conn_->execute("INSERT INTO t (id) VALUES (?1)", {i}));
  auto none = conn_->query_one("SELECT id FROM t WHERE id > ?1", {10},
                               [](const Row& r) { return r.get<int>(0); });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "Query: Query returned no rows");
  EXPECT_EQ(*conn_->query_optional("SELECT id FROM t WHERE id > ?1", {10},
                                   [](const Row& r) { return r.get<int>(0); }),
            std::nullopt);
  auto all = conn_->query_all("SELECT id FROM t ORDER BY id DESC", {},
                              [](const Row& r) { return r.get<int>(0); });
  EXPECT_EQ(*all, (std::vector<int>{3, 2, 1}));
  int sum = 0;
  ASSERT_TRUE(conn_->for_each("SELECT id FROM t", {}, [&](const Row& r) { sum += r.get<int>(0); }));
  EXPECT_EQ(sum, 6);
}

TEST_F(ConnectionTest, MapperErrorsStopTheQuery) {
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id, name) VALUES (1, 'bad')"));
  auto r = conn_->query_all("SELECT name FROM t", {}, [](const Row& row) -> Result<int> {
    return std::unexpected(Error::query("not a number: " + row.get<std::string>(0)));
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Query: not a number: bad");
}

TEST_F(ConnectionTest, ParameterMistakesAreErrorsNotCrashes) {
  auto too_few = conn_->execute("INSERT INTO t (id, name) VALUES (?1, ?2)", {1});
  ASSERT_FALSE(too_few);
  EXPECT_EQ(too_few.error().to_string(), "Query: statement expects 2 parameters, 1 were given");
  auto huge =
      conn_->execute("INSERT INTO t (id) VALUES (?1)", {std::numeric_limits<std::uint64_t>::max()});
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().to_string(),
            "Query: parameter 1: integer too large for SQLite (above 2^63 - 1)");
  auto bad_sql = conn_->execute("INSERT INTO nowhere VALUES (1)");
  ASSERT_FALSE(bad_sql);
  EXPECT_EQ(bad_sql.error().to_string(), "Query: no such table: nowhere");
  EXPECT_TRUE(bad_sql.error().is_sqlite_error());
  auto named = conn_->prepare("SELECT :a");
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->bind(":a", 5));
  EXPECT_FALSE(named->bind(":b", 5));
}

TEST_F(ConnectionTest, ConstraintViolationsAreRecognisable) {
  ASSERT_TRUE(conn_->execute("INSERT INTO t (id) VALUES (1)"));
  auto dup = conn_->execute("INSERT INTO t (id) VALUES (1)");
  ASSERT_FALSE(dup);
  EXPECT_TRUE(dup.error().is_constraint_violation());
  EXPECT_EQ(dup.error().to_string(), "Query: UNIQUE constraint failed: t.id");
}

TEST_F(ConnectionTest, StatementsAreCachedAndReused) {
  const std::size_t before = conn_->cached_statement_count();
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(conn_->execute("INSERT INTO t (id) VALUES (?1)", {i}));
  EXPECT_EQ(conn_->cached_statement_count(), before + 1);
  // The same SQL used inside its own row loop gets a second statement rather than the busy one.
  int pairs = 0;
  ASSERT_TRUE(conn_->for_each("SELECT id FROM t WHERE id < ?1", {3}, [&](const Row& outer) {
    return conn_->for_each("SELECT id FROM t WHERE id < ?1", {outer.get<int>(0)},
                           [&](const Row&) { ++pairs; });
  }));
  EXPECT_EQ(pairs, 0 + 1 + 2);
}

TEST_F(ConnectionTest, TheCacheStaysWithinItsCapacity) {
  for (std::size_t i = 0; i < Connection::kStatementCacheCapacity + 20; ++i) {
    ASSERT_TRUE(conn_->query_scalar<std::int64_t>(fmt::format("SELECT {}", i)));
  }
  EXPECT_EQ(conn_->cached_statement_count(), Connection::kStatementCacheCapacity);
}

TEST(ConnectionOpen, AMissingDirectoryIsAConnectionError) {
  auto r = Connection::open("/nonexistent-dir-for-vantorel/x.db");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::Connection);
  EXPECT_EQ(r.error().to_string(), "Connection: unable to open database file");
}

}  // namespace
}  // namespace vantorel::foundation::database
