// Damaged files, failing migrations, newer schemas and concurrent writers and readers.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <unordered_set>

#include <fmt/format.h>

#include "components/base/log/capture_sink.h"
#include "components/foundation/database/migrations.h"
#include "components/kit/db/clip_db_test_support.h"
#include "components/kit/db/schema.h"
#include "tests/support/subprocess.h"

namespace vantorel::kit::db {
namespace {

namespace database = foundation::database;
using Ids = std::vector<std::string>;

class RobustnessTest : public testing::ClipDatabaseTest {
 protected:
  // A closed database file with `rows` clips on it.
  std::filesystem::path filled_file(const std::string& name, int rows) {
    const auto file = path(name);
    {
      auto db = open(file);
      ok(db.run_migration());
      auto conn = raw(file);
      EXPECT_TRUE(
          conn->execute_batch(
                  fmt::format("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < {}) INSERT INTO history_index (id, type, created_at, "
                              "updated_at, preview_type) SELECT printf('c%06d', i), 'clip', i, i, "
                              "hex(randomblob(40)) FROM n",
                              rows - 1))
              .has_value());
    }
    return file;
  }
};

TEST_F(RobustnessTest, AFileThatIsNotADatabaseFailsToOpen) {
  const auto file = path("garbage.db");
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 37) & 0xff));
  }
  auto db = ClipDatabase::open(runtime_, file);
  ASSERT_FALSE(db.has_value());
  EXPECT_EQ(db.error().kind(), Error::Kind::Database);
  EXPECT_TRUE(db.error().database_error().is_corrupt()) << db.error().to_string();
  EXPECT_EQ(db.error().to_string(), "Database: Query: file is not a database");
}

TEST_F(RobustnessTest, ATruncatedFileFailsCleanlyAsCorrupt) {
  const auto file = filled_file("truncated.db", 5000);
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  // SQLite notices the missing pages when the handle opens the file (reading its header and
  // journal mode) or, at the latest, when a read reaches them.
  auto db = ClipDatabase::open(runtime_, file);
  Result<std::vector<std::string>> ids = std::unexpected(Error::count("not read"));
  if (db) ids = wait(db->clips().query_all_ids(false));
  ASSERT_FALSE(db && ids.has_value());
  const Error& error = db ? ids.error() : db.error();
  EXPECT_EQ(error.kind(), Error::Kind::Database);
  EXPECT_TRUE(error.database_error().is_corrupt()) << error.to_string();
}

TEST_F(RobustnessTest, OverwrittenPagesAreReportedAsCorruption) {
  const auto file = filled_file("scribbled.db", 5000);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(file) / 3));
    for (int i = 0; i < 64 * 1024; ++i) f.put(static_cast<char>(0xA5));
  }
  auto db = ClipDatabase::open(runtime_, file);
  ASSERT_TRUE(db.has_value()) << db.error().to_string();
  auto totals = wait(db->storage().query_storage_totals());
  auto window = wait(db->clips().query_window({.kinds = {"clip"}}, HistoryWindow::oldest(), 5000));
  ASSERT_FALSE(totals.has_value() && window.has_value());
  for (const auto* e : {totals ? nullptr : &totals.error(), window ? nullptr : &window.error()}) {
    if (e) {
      EXPECT_TRUE(e->database_error().is_corrupt()) << e->to_string();
    }
  }
}

TEST_F(RobustnessTest, AFailingMigrationIsReportedAndTriedAgainOnTheNextCall) {
  {
    auto conn = raw();
    const auto& all = clip_db_migrations().list();
    ASSERT_TRUE(database::apply_pending_migrations(
                    *conn, database::EmbeddedMigrations(
                               std::vector<database::Migration>(all.begin(), all.begin() + 17)))
                    .has_value());
    // Something of the same name stands in the way of the next migration.
    ASSERT_TRUE(conn->execute_batch("CREATE TABLE tombstones (x)").has_value());
  }
  auto r = wait(db_->clips().count_history_index(std::nullopt));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().database_error().kind, database::Error::Kind::Migration);
  EXPECT_EQ(r.error().to_string(),
            "Database: Migration: 2026-06-29-000000_clean_schema_baseline: table tombstones "
            "already exists");
  EXPECT_EQ(count_rows("schema_migrations"), 17);
  EXPECT_EQ(scalar<std::int64_t>("SELECT COUNT(*) FROM pragma_table_info('docs') "
                                 "WHERE name = 'template_id'"),
            1);  // nothing of the failed migration stayed
  sql("DROP TABLE tombstones");
  EXPECT_EQ(ok(db_->clips().count_history_index(std::nullopt)), 0);
  EXPECT_EQ(count_rows("schema_migrations"), 19);
}

TEST_F(RobustnessTest, VersionsFromANewerProgramAreLeftAlone) {
  ok(db_->run_migration());
  sql("INSERT INTO schema_migrations (version) VALUES ('20990101000000')");
  auto again = open();
  add_clip("c1", 1);
  EXPECT_EQ(ok(again.clips().count(HistoryPinFilter::Any)), 1);
  EXPECT_EQ(count_rows("schema_migrations"), 20);
  EXPECT_LT(*ClipDatabase::max_local_migration_version(), "20990101000000");
}

TEST_F(RobustnessTest, ConcurrentWritersAndReadersSeeConsistentTimelines) {
  constexpr int kWriters = 8;
  constexpr int kClipsEach = 40;
  constexpr int kReaders = 4;
  std::atomic<int> read_failures = 0;
  std::atomic<int> disorder = 0;
  std::atomic<bool> writing = true;
  ok(db_->run_migration());

  std::vector<base::TaskHandle<void>> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(base::spawn(
        runtime_,
        [](ClipDatabase* db, std::atomic<bool>* writing, std::atomic<int>* failures,
           std::atomic<int>* disorder) -> boost::asio::awaitable<void> {
          while (writing->load()) {
            // Arguments are named: g++ 12 destroys temporaries of a co_await expression twice.
            HistoryQueryFilter filter;
            HistoryWindow window = HistoryWindow::newest();
            auto page = co_await db->clips().query_window(std::move(filter), std::move(window), 50);
            if (!page) {
              ++*failures;
              continue;
            }
            for (std::size_t i = 1; i < page->size(); ++i) {
              const auto& a = (*page)[i - 1];
              const auto& b = (*page)[i];
              if (std::pair(a.updated_at, a.id) <= std::pair(b.updated_at, b.id)) ++*disorder;
            }
          }
        }(&*db_, &writing, &read_failures, &disorder)));
  }
  std::vector<base::TaskHandle<int>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(
        base::spawn(runtime_, [](ClipDatabase* db, int writer) -> boost::asio::awaitable<int> {
          int failures = 0;
          for (int i = 0; i < kClipsEach; ++i) {
            auto input = testing::ClipDatabaseTest::clip_upsert(fmt::format("w{}-{}", writer, i),
                                                                writer * 1000 + i);
            auto r = co_await db->clips().upsert_bundle_tx(std::move(input));
            if (!r) ++failures;
            std::string id = fmt::format("w{}-{}", writer, i);
            auto g = co_await db->clips().mark_dirty_generation(std::move(id));
            if (!g) ++failures;
          }
          co_return failures;
        }(&*db_, w)));
  }
  int write_failures = 0;
  for (auto& w : writers) write_failures += w.join().value_or(1);
  writing.store(false);
  for (auto& r : readers) (void)r.join();

  EXPECT_EQ(write_failures, 0);
  EXPECT_EQ(read_failures.load(), 0);
  EXPECT_EQ(disorder.load(), 0);
  EXPECT_EQ(ok(db_->clips().count(HistoryPinFilter::Any)), kWriters * kClipsEach);
  EXPECT_EQ(scalar<std::int64_t>("SELECT COUNT(DISTINCT queued_at) FROM search_reindex_dirty"),
            kWriters * kClipsEach);
}

// Two handles on one file stand for two processes: their generations never collide.
TEST_F(RobustnessTest, GenerationsStayUniqueAcrossHandlesOfOneFile) {
  auto other = open();
  constexpr int kTasks = 4;
  constexpr int kMarks = 25;
  std::vector<base::TaskHandle<std::vector<std::uint64_t>>> tasks;
  for (ClipDatabase* db : {&*db_, &other}) {
    for (int t = 0; t < kTasks; ++t) {
      tasks.push_back(base::spawn(
          runtime_,
          [](ClipDatabase* db, int t) -> boost::asio::awaitable<std::vector<std::uint64_t>> {
            std::vector<std::uint64_t> got;
            for (int i = 0; i < kMarks; ++i) {
              std::string id = fmt::format("item{}", (t * kMarks + i) % 17);
              auto g = co_await db->clips().mark_dirty_generation(std::move(id));
              if (g) got.push_back(*g);
            }
            co_return got;
          }(db, t)));
    }
  }
  std::vector<std::uint64_t> all;
  for (auto& t : tasks) {
    auto got = t.join();
    ASSERT_TRUE(got.has_value());
    all.insert(all.end(), got->begin(), got->end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), 2u * kTasks * kMarks);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], i + 1);
}

// Handles are values over shared state: a call made through a store that is gone, of a handle
// that is gone, still runs and answers when it is awaited afterwards.
TEST_F(RobustnessTest, ACallOutlivesTheStoreAndHandleThatMadeIt) {
  add_clip("a", testing::kStartMillis, 7);
  auto pin = db_->clips().pin("a");
  auto pinned_at = db_->clips().query_pinned_at("a");
  auto tags = db_->clips().tag_counts();
  auto page = db_->storage().query_by_size({}, std::nullopt, 10, true);
  auto sum = db_->storage().query_ids_byte_size_sum({"a"});
  auto deleted = db_->tombstones().delete_tombstoned("a");
  auto tombstoned = db_->tombstones().query_tombstoned_ids({"a", "b"});
  auto empty = db_->clips().query_history_index_by_ids({});
  db_.reset();

  ok(std::move(pin));
  EXPECT_EQ(ok(std::move(pinned_at)), testing::kStartMillis);
  EXPECT_TRUE(ok(std::move(tags)).empty());
  const SizePage sized = ok(std::move(page));
  ASSERT_EQ(sized.rows.size(), 1u);
  EXPECT_EQ(sized.rows[0].id, "a");
  EXPECT_EQ(sized.total_bytes, 7);
  EXPECT_EQ(wait(std::move(sum)), 7u);
  ok(std::move(deleted));
  EXPECT_EQ(ok(std::move(tombstoned)), (std::unordered_set<std::string>{"a"}));
  EXPECT_TRUE(ok(std::move(empty)).empty());
  EXPECT_EQ(count_rows("clips"), 0);
}

// The SQLite report is written by the first open of a process only: a fresh process (a probe
// program) opens two databases and says what it logged.
TEST(SqliteReport, IsLoggedOnceByTheFirstOpenOfAProcess) {
  vantorel::testing::TempDir dir;
  auto probe = vantorel::testing::run_process({VANTOREL_SQLITE_REPORT_PROBE, dir.path().string()});
  ASSERT_TRUE(probe.has_value());
  EXPECT_EQ(probe->exit_code, 0) << probe->out;
  // The limit as a connection reports it is an independent reading of the compiled option.
  sqlite3* conn = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &conn), SQLITE_OK);
  const int limit = sqlite3_limit(conn, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  sqlite3_close(conn);
  EXPECT_EQ(probe->out, fmt::format("reports=1 target=vantorel_kit::db level=info version={} "
                                    "variable_limit={}\n",
                                    sqlite3_libversion(), limit));
}

}  // namespace
}  // namespace vantorel::kit::db
