#include "components/kit/db/schema.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <fmt/format.h>

#include "components/foundation/database/migrations.h"
#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::db {
namespace {

namespace database = foundation::database;
using database::Connection;
using database::Row;

// The schema of a database, table by table, as SQLite reports it: columns (sorted by name unless
// `ordered`), indexes with their key columns and direction, and foreign keys.
std::map<std::string, std::vector<std::string>> describe(Connection& conn, bool ordered = false) {
  std::map<std::string, std::vector<std::string>> out;
  auto tables = conn.query_all(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name",
      {}, [](const Row& r) { return r.get<std::string>(0); });
  EXPECT_TRUE(tables.has_value());
  for (const auto& table : *tables) {
    std::vector<std::string> parts;
    auto cols = conn.query_all(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?)", {table},
        [](const Row& r) {
          return fmt::format("column {} {} notnull={} default={} pk={}", r.get<std::string>(0),
                             r.get<std::string>(1), r.get<int>(2),
                             r.get<std::optional<std::string>>(3).value_or("NULL"), r.get<int>(4));
        });
    EXPECT_TRUE(cols.has_value());
    if (!ordered) std::sort(cols->begin(), cols->end());
    parts.insert(parts.end(), cols->begin(), cols->end());
    auto indexes = conn.query_all(
        "SELECT name, \"unique\" FROM pragma_index_list(?) ORDER BY name", {table},
        [](const Row& r) { return std::pair(r.get<std::string>(0), r.get<int>(1)); });
    EXPECT_TRUE(indexes.has_value());
    for (const auto& [name, unique] : *indexes) {
      auto keys = conn.query_all(
          "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", {name},
          [](const Row& r) { return r.get<std::string>(0) + (r.get<int>(1) ? " DESC" : ""); });
      EXPECT_TRUE(keys.has_value());
      parts.push_back(fmt::format("index {} unique={} ({})", name, unique, fmt::join(*keys, ", ")));
    }
    auto fks = conn.query_all(
        "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?) "
        "ORDER BY \"from\"",
        {table}, [](const Row& r) {
          return fmt::format("foreign key {} -> {}({}) on delete {}", r.get<std::string>(0),
                             r.get<std::string>(1), r.get<std::string>(2), r.get<std::string>(3));
        });
    EXPECT_TRUE(fks.has_value());
    parts.insert(parts.end(), fks->begin(), fks->end());
    out[table] = std::move(parts);
  }
  return out;
}

// The first `count` migrations of the list.
database::EmbeddedMigrations first(std::size_t count) {
  const auto& all = clip_db_migrations().list();
  return database::EmbeddedMigrations(
      std::vector<database::Migration>(all.begin(), all.begin() + count));
}

// The final schema, written out independently of the migrations.
std::map<std::string, std::vector<std::string>> expected_final_schema() {
  auto col = [](std::string_view name, std::string_view type, int notnull,
                std::string_view dflt = "NULL", int pk = 0) {
    return fmt::format("column {} {} notnull={} default={} pk={}", name, type, notnull, dflt, pk);
  };
  auto auto_index = [](std::string_view table, std::string_view key = "id") {
    return fmt::format("index sqlite_autoindex_{}_1 unique=1 ({})", table, key);
  };
  std::map<std::string, std::vector<std::string>> s;
  s["clips"] = {col("id", "TEXT", 1, "NULL", 1),   col("change_time", "BIGINT", 1),
                col("change_count", "BIGINT", 1),  col("item_ids", "VARCHAR", 1),
                col("source_language", "TEXT", 0), auto_index("clips")};
  s["clip_apps"] = {col("id", "TEXT", 1, "NULL", 1), col("macos", "TEXT", 0),
                    col("windows", "TEXT", 0),       col("linux", "TEXT", 0),
                    col("android", "TEXT", 0),       col("ios", "TEXT", 0),
                    auto_index("clip_apps")};
  s["clip_sites"] = {col("id", "TEXT", 1, "NULL", 1), col("url", "TEXT", 1),
                     auto_index("clip_sites")};
  s["clip_devices"] = {col("id", "TEXT", 1, "NULL", 1), col("name", "TEXT", 1),
                       col("model", "TEXT", 1),         col("os", "TEXT", 1),
                       col("type", "TEXT", 1),          auto_index("clip_devices")};
  s["clip_senders"] = {col("id", "TEXT", 1, "NULL", 1), col("type", "INTEGER", 1, "0"),
                       col("phone", "TEXT", 0), col("email", "TEXT", 0),
                       auto_index("clip_senders")};
  s["templates"] = {col("id", "TEXT", 1, "NULL", 1),
                    col("name", "TEXT", 0),
                    col("description", "TEXT", 0),
                    col("category", "TEXT", 0),
                    col("tags", "TEXT", 0),
                    col("revision", "BIGINT", 1, "1"),
                    col("device_id", "TEXT", 0),
                    "index idx_templates_category unique=0 (category)",
                    "index idx_templates_name unique=0 (name)",
                    auto_index("templates"),
                    "foreign key device_id -> clip_devices(id) on delete NO ACTION"};
  s["docs"] = {col("id", "TEXT", 1, "NULL", 1),
               col("title", "TEXT", 0),
               col("tags", "TEXT", 0),
               col("metadata", "TEXT", 0),
               col("current_snapshot_id", "TEXT", 0),
               col("revision", "BIGINT", 1, "1"),
               col("device_id", "TEXT", 0),
               "index idx_docs_title unique=0 (title)",
               auto_index("docs"),
               "foreign key device_id -> clip_devices(id) on delete NO ACTION"};
  s["doc_snapshots"] = {col("id", "TEXT", 1, "NULL", 1),
                        col("doc_id", "TEXT", 1),
                        col("bundle_id", "TEXT", 1),
                        col("created_at", "BIGINT", 1),
                        col("source", "TEXT", 1),
                        "index idx_doc_snapshots_bundle_id unique=0 (bundle_id)",
                        "index idx_doc_snapshots_created_at unique=0 (created_at DESC)",
                        "index idx_doc_snapshots_doc_id unique=0 (doc_id)",
                        auto_index("doc_snapshots"),
                        "foreign key doc_id -> docs(id) on delete CASCADE"};
  s["history_index"] = {
      col("id", "TEXT", 1, "NULL", 1),
      col("type", "TEXT", 1),
      col("created_at", "BIGINT", 1),
      col("updated_at", "BIGINT", 1),
      col("pinned_at", "BIGINT", 0),
      col("source_app_id", "TEXT", 0),
      col("source_site_id", "TEXT", 0),
      col("source_device_id", "TEXT", 0),
      col("source_sender_id", "TEXT", 0),
      col("preview_type", "TEXT", 0),
      col("byte_size", "BIGINT", 1, "0"),
      col("sync_intent", "SMALLINT", 1, "0"),
      "index idx_history_index_byte_size unique=0 (byte_size DESC, id DESC)",
      "index idx_history_index_created_at unique=0 (created_at DESC)",
      "index idx_history_index_pinned_at unique=0 (pinned_at)",
      "index idx_history_index_preview_type unique=0 (preview_type)",
      "index idx_history_index_preview_type_byte_size unique=0 (preview_type, byte_size)",
      "index idx_history_index_source_app unique=0 (source_app_id)",
      "index idx_history_index_source_device_byte_size unique=0 (source_device_id, byte_size)",
      "index idx_history_index_source_site_byte_size unique=0 (source_site_id, byte_size)",
      "index idx_history_index_type unique=0 (type)",
      "index idx_history_index_type_byte_size unique=0 (type, byte_size DESC)",
      "index idx_history_index_type_sync_intent unique=0 (type, sync_intent)",
      "index idx_history_index_updated_at unique=0 (updated_at DESC)",
      "index idx_history_index_updated_at_id unique=0 (updated_at DESC, id DESC)",
      auto_index("history_index")};
  s["tombstones"] = {col("id", "TEXT", 0, "NULL", 1), col("kind", "TEXT", 1),
                     col("deleted_at", "BIGINT", 1), col("cloud_confirmed", "BOOLEAN", 1, "0"),
                     auto_index("tombstones")};
  s["search_reindex_dirty"] = {col("clip_id", "TEXT", 0, "NULL", 1), col("queued_at", "INTEGER", 1),
                               auto_index("search_reindex_dirty", "clip_id")};
  s["search_index_state"] = {col("id", "INTEGER", 0, "NULL", 1),
                             col("dirty_generation", "INTEGER", 1),
                             col("indexed_generation", "INTEGER", 1)};
  s["retention_policy"] = {col("id", "INTEGER", 0, "NULL", 1), col("policy_json", "TEXT", 1),
                           col("last_executed_at", "BIGINT", 0), col("updated_at", "BIGINT", 1)};
  s["schema_migrations"] = {col("version", "VARCHAR(50)", 1, "NULL", 1),
                            col("run_on", "TIMESTAMP", 1, "CURRENT_TIMESTAMP"),
                            "index sqlite_autoindex_schema_migrations_1 unique=1 (version)"};
  return s;
}

class SchemaTest : public testing::ClipDatabaseTest {};

TEST_F(SchemaTest, ANewFileEndsWithTheFinalSchema) {
  ok(db_->run_migration());
  auto conn = raw();
  const auto actual = describe(*conn, /*ordered=*/true);
  const auto expected = expected_final_schema();
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [table, parts] : expected) {
    ASSERT_TRUE(actual.contains(table)) << table;
    EXPECT_EQ(actual.at(table), parts) << table;
  }
  EXPECT_EQ(scalar<std::string>("SELECT id || ',' || dirty_generation || ',' || "
                                "indexed_generation FROM search_index_state"),
            "1,0,0");
  EXPECT_EQ(count_rows("search_index_state"), 1);
  EXPECT_EQ(count_rows("retention_policy"), 0);
  EXPECT_EQ(count_rows("schema_migrations"), 19);
}

TEST_F(SchemaTest, TheGreatestVersionIsTheLastMigrationsAndNeedsNoFile) {
  EXPECT_EQ(ClipDatabase::max_local_migration_version(), "20260825000000");
  EXPECT_EQ(max_migration_version(database::EmbeddedMigrations{}), std::nullopt);
  EXPECT_EQ(max_migration_version(database::EmbeddedMigrations{
                {.name = "9_a", .up = "", .down = ""}, {.name = "10_b", .up = "", .down = ""}}),
            "9");  // compared as text
  EXPECT_EQ(
      max_migration_version(database::EmbeddedMigrations{
          {.name = "2024_a", .up = "", .down = ""}, {.name = "20241_b", .up = "", .down = ""}}),
      "20241");  // a prefix counts as smaller
  EXPECT_EQ(foundation::database::migration_version(clip_db_migrations().list()[0].name),
            "20240110113947");
}

TEST_F(SchemaTest, EveryMigrationRunsInATransactionAndOnlyTheBaselineTurnsForeignKeysOff) {
  const auto& list = clip_db_migrations().list();
  ASSERT_EQ(list.size(), 19u);
  for (const auto& m : list) {
    EXPECT_TRUE(m.run_in_transaction) << m.name;
    EXPECT_EQ(m.foreign_keys_off, m.name == "2026-06-29-000000_clean_schema_baseline") << m.name;
  }
}

TEST_F(SchemaTest, RunningTheMigrationsTwiceAppliesNothingTheSecondTime) {
  ok(db_->run_migration());
  auto conn = raw();
  auto again = database::apply_pending_migrations(*conn, clip_db_migrations());
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->empty());
  auto other = open();
  ok(other.run_migration());
  EXPECT_EQ(count_rows("schema_migrations"), 19);
}

// A database made at every earlier version reaches the same schema as a new one.
TEST_F(SchemaTest, UpgradesFromEveryIntermediateVersion) {
  ok(db_->run_migration());
  auto fresh = raw();
  const auto expected = describe(*fresh);
  for (std::size_t n = 0; n < 19; ++n) {
    const auto file = path(fmt::format("at-{}.db", n));
    {
      auto conn = raw(file);
      auto applied = database::apply_pending_migrations(*conn, first(n));
      ASSERT_TRUE(applied.has_value()) << n;
      ASSERT_EQ(applied->size(), n);
    }
    auto db = open(file);
    ok(db.run_migration());
    auto conn = raw(file);
    EXPECT_EQ(describe(*conn), expected) << "from version " << n;
    EXPECT_EQ(conn->query_scalar<std::int64_t>("SELECT COUNT(*) FROM schema_migrations").value(),
              19);
  }
}

// Each down script takes the schema back to the one before its migration.
TEST_F(SchemaTest, DownScriptsUndoTheirMigrations) {
  ok(db_->run_migration());
  auto conn = raw();
  ASSERT_TRUE(conn->execute_batch("PRAGMA foreign_keys = OFF").has_value());
  const auto& list = clip_db_migrations().list();
  for (std::size_t k = list.size(); k > 0; --k) {
    const auto& m = list[k - 1];
    ASSERT_TRUE(conn->execute_batch(m.down).has_value()) << m.name;
    ASSERT_TRUE(conn->execute("DELETE FROM schema_migrations WHERE version = ?",
                              {database::migration_version(m.name)})
                    .has_value());
    const auto reference_file = path(fmt::format("ref-{}.db", k - 1));
    auto reference = raw(reference_file);
    ASSERT_TRUE(database::apply_pending_migrations(*reference, first(k - 1)).has_value());
    auto actual = describe(*conn);
    auto wanted = describe(*reference);
    EXPECT_EQ(actual, wanted) << "after the down script of " << m.name;
  }
}

TEST_F(SchemaTest, TheBaselineKeepsDocsSnapshotsTemplatesAndTheirTimes) {
  {
    auto conn = raw();
    ASSERT_TRUE(database::apply_pending_migrations(*conn, first(17)).has_value());
    ASSERT_TRUE(conn->execute_batch(R"sql(
      INSERT INTO clip_devices VALUES ('dev1', 'Mac', 'MacBook', 'macos', 'laptop');
      INSERT INTO templates (id, name, description, category, tags, created_at, updated_at,
                             revision, device_id)
        VALUES ('t1', 'Greeting', 'says hi', 'mail', '["x"]', 10, 20, 4, 'dev1');
      INSERT INTO docs (id, title, tags, metadata, current_snapshot_id, template_id, created_at,
                        updated_at, revision, device_id)
        VALUES ('d1', 'Notes', '["a","b"]', '{"is_favorite":true}', 'b2', 't1', 30, 40, 7, 'dev1');
      INSERT INTO doc_snapshots VALUES ('d1:b1', 'd1', 'b1', 31, 'user_edit');
      INSERT INTO doc_snapshots VALUES ('d1:b2', 'd1', 'b2', 32, 'merge');
      INSERT INTO clips (id, source_app_id, change_time, change_count, item_ids, created_at,
                         updated_at, source_language)
        VALUES ('c1', 'app', 5, 6, 'e1;e2', 50, 60, 'rust');
      INSERT INTO history_index (id, type, created_at, updated_at, source_app_id)
        VALUES ('c1', 'clip', 50, 60, 'app');
      INSERT INTO history_index (id, type, created_at, updated_at) VALUES ('d1', 'doc', 30, 40);
      INSERT INTO history_index (id, type, created_at, updated_at)
        VALUES ('t1', 'template', 10, 20);
    )sql")
                    .has_value());
  }
  ok(db_->run_migration());
  EXPECT_EQ(count_rows("doc_snapshots"), 2);
  EXPECT_EQ(scalar<std::string>("SELECT title || tags || metadata || current_snapshot_id || "
                                "revision || device_id FROM docs WHERE id = 'd1'"),
            "Notes[\"a\",\"b\"]{\"is_favorite\":true}b27dev1");
  EXPECT_EQ(scalar<std::string>("SELECT name || description || category || tags || revision || "
                                "device_id FROM templates WHERE id = 't1'"),
            "Greetingsays himail[\"x\"]4dev1");
  EXPECT_EQ(scalar<std::string>("SELECT change_time || ',' || change_count || ',' || item_ids || "
                                "',' || source_language FROM clips"),
            "5,6,e1;e2,rust");
  EXPECT_EQ(scalar<std::string>("SELECT group_concat(id || ':' || created_at || ':' || updated_at "
                                "|| ':' || sync_intent, ' ') FROM "
                                "(SELECT * FROM history_index ORDER BY id)"),
            "c1:50:60:0 d1:30:40:0 t1:10:20:0");
  // Enforcement is back on for the handle's connections.
  auto orphan = wait(db_->database().run([](database::Connection& c) {
    return c.execute("INSERT INTO doc_snapshots VALUES ('x:y', 'x', 'y', 1, 'sync')");
  }));
  ASSERT_FALSE(orphan.has_value());
  EXPECT_TRUE(orphan.error().is_constraint_violation()) << orphan.error().to_string();
}

TEST_F(SchemaTest, TheGenerationLedgerIsSeededAboveMarksThatHoldSeconds) {
  constexpr std::int64_t n = 1'700'000'000;
  {
    auto conn = raw();
    ASSERT_TRUE(database::apply_pending_migrations(*conn, first(18)).has_value());
    ASSERT_TRUE(
        conn->execute("INSERT INTO search_reindex_dirty VALUES ('a', ?), ('b', ?)", {n, n + 100})
            .has_value());
  }
  ok(db_->run_migration());
  EXPECT_EQ(scalar<std::string>("SELECT id || ',' || dirty_generation || ',' || "
                                "indexed_generation FROM search_index_state"),
            fmt::format("1,{},0", n + 100));
}

TEST_F(SchemaTest, CheckConstraintsRefuseImpossibleLedgerAndMarkRows) {
  ok(db_->run_migration());
  auto conn = raw();
  for (const char* bad : {
           "INSERT INTO search_index_state VALUES (2, 0, 0)",
           "UPDATE search_index_state SET indexed_generation = 5 WHERE id = 1",
           "INSERT INTO search_reindex_dirty VALUES ('a', 0)",
           "INSERT INTO retention_policy (id, policy_json, updated_at) VALUES (2, '{}', 1)",
           "INSERT INTO clip_senders (id, type) VALUES ('s', 3)",
       }) {
    auto r = conn->execute(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_TRUE(r.error().is_constraint_violation()) << bad << ": " << r.error().to_string();
  }
}

}  // namespace
}  // namespace vantorel::kit::db
