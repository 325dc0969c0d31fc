// The hot reads of the clip database keep their plans at any table size: SQLite is asked, with
// EXPLAIN QUERY PLAN, how it runs the exact statements the handle ran.

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "components/kit/db/clip_db_test_support.h"

namespace vantorel::kit::db {
namespace {

namespace database = foundation::database;
using testing::SqlTrace;

// What a plan must not contain.
enum Forbid : unsigned {
  kFullScan = 1,   // a scan of history_index (or clips) that uses no index
  kSort = 2,       // a temporary B-tree for ORDER BY
  kGroupSort = 4,  // a temporary B-tree for GROUP BY
  kOffKey = 8,     // history_index read other than through its primary key
};

class QueryPlanTest : public testing::ClipDatabaseTest {
 protected:
  QueryPlanTest() {
    ok(db_->run_migration());
    // A few thousand rows of every kind, so that nothing is trivially small.
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
        "INSERT INTO history_index (id, type, created_at, updated_at, pinned_at, source_app_id, "
        "source_site_id, source_device_id, preview_type, byte_size) "
        "SELECT printf('id%05d', i), CASE i % 10 WHEN 0 THEN 'doc' WHEN 1 THEN 'template' "
        "ELSE 'clip' END, i, i / 3, CASE WHEN i % 97 = 0 THEN i END, 'app' || (i % 7), "
        "'site' || (i % 11), 'dev' || (i % 3), CASE i % 4 WHEN 0 THEN 'text' WHEN 1 THEN "
        "'image' END, i * 13 FROM n;"
        "INSERT INTO clips (id, change_time, change_count, item_ids) "
        "SELECT id, 1, 1, '' FROM history_index WHERE type = 'clip';");
  }

  // The plan lines of `statement`, as SQLite reports them for this schema.
  std::vector<std::string> plan(const std::string& statement) {
    auto conn = raw();
    EXPECT_TRUE(conn->execute_batch("CREATE TEMP TABLE IF NOT EXISTS temp_history_whitelist "
                                    "(id TEXT PRIMARY KEY) WITHOUT ROWID")
                    .has_value());
    std::vector<std::string> lines;
    auto stmt = conn->prepare_uncached("EXPLAIN QUERY PLAN " + statement);
    EXPECT_TRUE(stmt.has_value()) << statement;
    if (!stmt) return lines;
    while (stmt->step().value_or(false)) lines.push_back(stmt->row().get<std::string>(3));
    return lines;
  }

  // Runs `call`, then checks the plan of every statement it ran that mentions `marker`.
  void check(const std::string& name, const std::function<void()>& call, const std::string& marker,
             unsigned forbid) {
    SqlTrace::start();
    call();
    const auto statements = SqlTrace::stop();
    int checked = 0;
    for (const auto& s : statements) {
      if (s.find(marker) == std::string::npos) continue;
      ++checked;
      const auto lines = plan(s);
      const std::string text = fmt::format("{}", fmt::join(lines, " | "));
      static const std::regex full_scan(R"(SCAN (history_index|clips)( AS \w+)?$)");
      for (const auto& line : lines) {
        if (forbid & kFullScan) {
          EXPECT_FALSE(std::regex_search(line, full_scan)) << name << ": " << text << "\n" << s;
        }
        if (forbid & kSort) {
          EXPECT_EQ(line.find("TEMP B-TREE FOR ORDER BY"), std::string::npos)
              << name << ": " << text << "\n"
              << s;
          EXPECT_EQ(line.find("ORDER BY"), std::string::npos) << name << ": " << text;
        }
        if ((forbid & kOffKey) && line.find(" history_index ") != std::string::npos) {
          EXPECT_NE(line.find("sqlite_autoindex_history_index_1 (id=?)"), std::string::npos)
              << name << ": " << text << "\n"
              << s;
        }
        if (forbid & kGroupSort) {
          EXPECT_EQ(line.find("TEMP B-TREE FOR GROUP BY"), std::string::npos)
              << name << ": " << text << "\n"
              << s;
        }
      }
    }
    EXPECT_GT(checked, 0) << name << ": no statement mentioned " << marker;
  }
};

using Ids = std::vector<std::string>;

TEST_F(QueryPlanTest, TimelineWindowsSeekTheOrderIndexWithoutSorting) {
  const auto w = [&](HistoryQueryFilter f, HistoryWindow win) {
    return [this, f, win] { ok(db_->clips().query_window(f, win, 50)); };
  };
  const std::string marker = "ORDER BY history_index.updated_at";
  const unsigned hot = kFullScan | kSort;
  check("newest", w({}, HistoryWindow::newest()), marker, hot);
  check("before", w({}, HistoryWindow::before(500, "id01500")), marker, hot);
  check("after", w({}, HistoryWindow::after(500, "id01500")), marker, hot);
  check("oldest", w({}, HistoryWindow::oldest()), marker, hot);
  check("kinds", w({.kinds = {"clip"}}, HistoryWindow::newest()), marker, hot);
  check("kinds, before", w({.kinds = {"clip", "doc"}}, HistoryWindow::before(500, "id01500")),
        marker, hot);
  check("preview types", w({.preview_types = {"image"}}, HistoryWindow::newest()), marker, hot);
  check("unpinned", w({.pin = HistoryPinFilter::UnpinnedOnly}, HistoryWindow::newest()), marker,
        hot);
  check("pinned", w({.pin = HistoryPinFilter::PinnedOnly}, HistoryWindow::newest()), marker, hot);
  check("source app", w({.source_app_id = "app3"}, HistoryWindow::newest()), marker, hot);
  check("site and device",
        w({.source_site_id = "site1", .source_device_id = "dev2"},
          HistoryWindow::before(900, "id02700")),
        marker, hot);
  check("time range",
        w({.time_range = std::pair<std::int64_t, std::int64_t>{100, 200}}, HistoryWindow::newest()),
        marker, hot);
  Ids many;
  for (int i = 0; i < 2500; i += 2) many.push_back(fmt::format("id{:05}", i));
  check("long whitelist", w({.kinds = {"clip"}, .ids = many}, HistoryWindow::newest()), marker,
        hot);
  check("short whitelist",
        w({.kinds = {"clip"}, .ids = Ids{"id00002", "id00003"}}, HistoryWindow::newest()), marker,
        kFullScan | kOffKey);
}

TEST_F(QueryPlanTest, OtherPagedAndOrderedReadsWalkTheirIndexes) {
  check(
      "clip page",
      [&] {
        ok(db_->clips().query_with_options_with_timestamps(100, 50, HistoryPinFilter::UnpinnedOnly,
                                                           false));
      },
      "FROM history_index CROSS JOIN clips", kFullScan | kSort);
  check(
      "batch ids",
      [&] {
        ok(db_->clips().batch_query_ids(BatchQueryBound::count(50), false, HistoryPinFilter::Any));
      },
      "SELECT id FROM history_index", kFullScan | kSort);
  check(
      "all ids", [&] { ok(db_->clips().query_all_ids(true)); }, "SELECT id FROM history_index",
      kFullScan | kSort);
  check(
      "paged by kind",
      [&] { ok(db_->clips().query_history_index_paged(std::nullopt, 50, false, "doc")); },
      "ORDER BY history_index.updated_at", kFullScan | kSort);
  check(
      "ids with filter",
      [&] {
        ok(db_->clips().query_ids_with_filter({.kinds = {"clip"}, .source_app_id = "app1"}, 50));
      },
      "ORDER BY history_index.updated_at ASC", kFullScan | kSort);
  check(
      "size page",
      [&] {
        ok(db_->storage().query_by_size({.kinds = {"clip"}}, SizeCursor{10000, "id00800"}, 50,
                                        true));
      },
      "ORDER BY history_index.byte_size", kFullScan | kSort);
  check(
      "size page ascending", [&] { ok(db_->storage().query_by_size({}, std::nullopt, 50, false)); },
      "ORDER BY history_index.byte_size", kFullScan | kSort);
  check(
      "pinned by index", [&] { ok(db_->clips().query_pinned_by_index(3, std::nullopt)); },
      "ORDER BY pinned_at", kFullScan | kSort);
  check(
      "zero sizes", [&] { ok(db_->storage().query_zero_byte_size_ids(50, 0)); }, "byte_size = ?",
      kFullScan | kSort);
}

TEST_F(QueryPlanTest, CountsAndBreakdownsReadCoveringIndexes) {
  check(
      "count by kind", [&] { ok(db_->clips().count_history_index("clip")); }, "COUNT(*)",
      kFullScan);
  check(
      "count pinned", [&] { ok(db_->clips().count_pinned_unified()); }, "COUNT(*)", kFullScan);
  check(
      "by type", [&] { ok(db_->storage().query_storage_by_type()); }, "GROUP BY",
      kFullScan | kGroupSort);
  check(
      "by preview type", [&] { ok(db_->storage().query_storage_by_preview_type()); }, "GROUP BY",
      kFullScan | kGroupSort);
  check(
      "by device", [&] { ok(db_->storage().query_storage_by_device()); }, "GROUP BY",
      kFullScan | kGroupSort);
  check(
      "by site", [&] { ok(db_->storage().query_storage_by_site()); }, "GROUP BY",
      kFullScan | kGroupSort);
  check(
      "daily counts", [&] { ok(db_->clips().daily_counts({})); }, "updated_at", kFullScan);
  check(
      "daily counts by kind", [&] { ok(db_->clips().daily_counts({.kinds = {"doc"}})); },
      "updated_at", kFullScan);
}

TEST_F(QueryPlanTest, IdListReadsUseTheKeys) {
  const Ids ids = {"id00001", "id00002", "id00003"};
  const unsigned key = kFullScan | kOffKey;
  check(
      "by ids", [&] { ok(db_->clips().query_history_index_by_ids(ids)); }, "IN (", key);
  check(
      "by ids filtered",
      [&] {
        ok(db_->clips().query_history_index_by_ids_filtered(
            ids, {.kinds = {"clip"}, .preview_types = {"text"}, .source_app_id = "app1"}));
      },
      "IN (", key);
  check(
      "updated at", [&] { ok(db_->clips().query_updated_at_by_ids(ids)); }, "IN (", key);
  check(
      "intents", [&] { ok(db_->clips().query_intents_for_ids(ids)); }, "IN (", key);
  check(
      "pins", [&] { ok(db_->clips().query_pinned_at_for_ids(ids)); }, "IN (", key);
  check(
      "tombstones", [&] { ok(db_->tombstones().query_tombstoned_ids(ids)); }, "IN (", kFullScan);
  check(
      "sum", [&] { wait(db_->storage().query_ids_byte_size_sum(ids)); }, "IN (", key);
  check(
      "clip by id", [&] { ok(db_->clips().query_by_id_with_timestamps("id00002")); },
      "clips.id = ?", key);
  check(
      "daily counts of a folder",
      [&] { ok(db_->clips().daily_counts({.kinds = {"clip"}, .ids = ids})); }, "updated_at", key);
}

}  // namespace
}  // namespace vantorel::kit::db
