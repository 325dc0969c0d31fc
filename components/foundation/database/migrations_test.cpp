#include "components/foundation/database/migrations.h"

#include <gtest/gtest.h>

namespace vantorel::foundation::database {
namespace {

TEST(MigrationVersion, IsTheNameBeforeTheFirstUnderscoreWithoutDashes) {
  EXPECT_EQ(migration_version("2024-03-21-081919_create_devices"), "20240321081919");
  EXPECT_EQ(migration_version("2024-10-24-044050_add_ips"), "20241024044050");
  EXPECT_EQ(migration_version("2025-01-01_a_b"), "20250101");
  EXPECT_EQ(migration_version("nounderscore"), "nounderscore");
}

class MigrationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open(":memory:");
    ASSERT_TRUE(opened);
    conn_ = std::move(*opened);
  }
  std::vector<std::string> versions() { return *applied_migration_versions(*conn_); }
  bool table_exists(const std::string& name) {
    return conn_
        ->query_optional("SELECT 1 FROM sqlite_schema WHERE name = ?1", {name},
                         [](const Row& r) { return r.get<int>(0); })
        ->has_value();
  }

  std::unique_ptr<Connection> conn_;
};

TEST_F(MigrationsTest, AppliesPendingMigrationsInVersionOrderOnce) {
  // Listed out of order: the second one needs the first.
  const EmbeddedMigrations set{
      {.name = "2024-02-01-000000_add_column", .up = "ALTER TABLE a ADD COLUMN y TEXT"},
      {.name = "2024-01-01-000000_create_a", .up = "CREATE TABLE a (x INTEGER)"},
  };
  auto first = apply_pending_migrations(*conn_, set);
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(*first, (std::vector<std::string>{"20240101000000", "20240201000000"}));
  EXPECT_EQ(versions(), (std::vector<std::string>{"20240101000000", "20240201000000"}));
  auto again = apply_pending_migrations(*conn_, set);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  EXPECT_TRUE(conn_->execute("INSERT INTO a (x, y) VALUES (1, 'one')"));
}

TEST_F(MigrationsTest, AFailingMigrationRollsBackAndKeepsTheOnesBefore) {
  const EmbeddedMigrations set{
      {.name = "2024-01-01-000000_create_a", .up = "CREATE TABLE a (x INTEGER)"},
      {.name = "2024-02-01-000000_broken", .up = "CREATE TABLE b (x); CREATE TABLE a (x)"},
  };
  auto r = apply_pending_migrations(*conn_, set);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Error::Kind::Migration);
  EXPECT_EQ(r.error().to_string(), "Migration: 2024-02-01-000000_broken: table a already exists");
  EXPECT_EQ(versions(), (std::vector<std::string>{"20240101000000"}));
  EXPECT_TRUE(table_exists("a"));
  EXPECT_FALSE(table_exists("b"));  // the failed migration left nothing behind
  EXPECT_FALSE(conn_->in_transaction());
}

TEST_F(MigrationsTest, VersionsFromANewerProgramAreLeftAlone) {
  ASSERT_TRUE(conn_->execute_batch(
      "CREATE TABLE schema_migrations (version VARCHAR(50) PRIMARY KEY NOT NULL, "
      "run_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP);"
      "INSERT INTO schema_migrations (version) VALUES ('20240101000000'), ('20991231000000');"
      "CREATE TABLE a (x INTEGER);"));
  const EmbeddedMigrations set{
      {.name = "2024-01-01-000000_create_a", .up = "CREATE TABLE a (x INTEGER)"},
      {.name = "2024-06-01-000000_create_c", .up = "CREATE TABLE c (x INTEGER)"},
  };
  auto r = apply_pending_migrations(*conn_, set);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, (std::vector<std::string>{"20240601000000"}));
  EXPECT_EQ(versions(),
            (std::vector<std::string>{"20240101000000", "20240601000000", "20991231000000"}));
}

TEST_F(MigrationsTest, AMigrationCanRunOutsideATransaction) {
  const EmbeddedMigrations set{
      {.name = "2024-01-01-000000_create_a", .up = "CREATE TABLE a (x INTEGER)"},
      // VACUUM refuses to run inside a transaction.
      {.name = "2024-01-02-000000_vacuum", .up = "VACUUM", .run_in_transaction = false},
  };
  auto r = apply_pending_migrations(*conn_, set);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->size(), 2u);
}

TEST_F(MigrationsTest, ForeignKeysCanBeSwitchedOffAroundARebuild) {
  ASSERT_TRUE(
      conn_->execute_batch("PRAGMA foreign_keys = ON;"
                           "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                           "CREATE TABLE child (id INTEGER PRIMARY KEY, "
                           "parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
                           "INSERT INTO parent VALUES (1); INSERT INTO child VALUES (10, 1);"));
  // Rebuilding the parent table would cascade-delete the children with enforcement on.
  const std::string rebuild =
      "CREATE TABLE parent_new (id INTEGER PRIMARY KEY, label TEXT);"
      "INSERT INTO parent_new (id) SELECT id FROM parent;"
      "DROP TABLE parent; ALTER TABLE parent_new RENAME TO parent;";
  const EmbeddedMigrations set{
      {.name = "2024-01-01-000000_rebuild_parent", .up = rebuild, .foreign_keys_off = true}};
  auto r = apply_pending_migrations(*conn_, set);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*conn_->query_scalar<int>("SELECT count(*) FROM child"), 1);
  EXPECT_TRUE(*conn_->query_scalar<bool>("PRAGMA foreign_keys"));
}

}  // namespace
}  // namespace vantorel::foundation::database
