// A history writer killed with SIGKILL in the middle of a burst of upserts: the database passes
// its integrity check, every clip whose upsert had returned is stored (rows and bundle), and
// every stored clip is either in the search index or marked for the reindex sweep.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/async/runtime.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/history_test_fixture.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::history {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::NoPassword;

std::vector<std::string> column(foundation::database::Connection& conn, const std::string& sql) {
  std::vector<std::string> out;
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql;
  if (!stmt) return out;
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row) << sql;
    if (!row || !*row) break;
    out.push_back(stmt->row().get<std::string>(0));
  }
  return out;
}

TEST(UpsertCrashTest, AKilledBurstLosesNoAcknowledgedClipAndLeavesTheStoreConsistent) {
  vantorel::testing::TempDir dir;
  const fs::path db = dir.path() / "clips.db";
  const fs::path root = dir.path() / "data";
  std::set<std::string> acknowledged;
  // Three writers in turn on the same store, each killed in the middle of its burst.
  for (int round = 0; round < 3; ++round) {
    auto child = vantorel::testing::ChildProcess::start(
        {.argv = {VANTOREL_UPSERT_BURST_PROBE, db.string(), root.string()}});
    ASSERT_TRUE(child) << child.error();
    for (int i = 0; i < 40; ++i) {
      auto line = child->read_line(30s);
      ASSERT_TRUE(line) << "the writer stopped after " << i << " clips in round " << round;
      acknowledged.insert(*line);
    }
    ASSERT_EQ(::kill(child->pid(), SIGKILL), 0);
    EXPECT_EQ(child->wait(10s), 128 + SIGKILL);
    // Lines written before the kill were acknowledged too.
    while (auto line = child->read_line(100ms)) acknowledged.insert(*line);
  }

  auto conn = foundation::database::Connection::open(db.string());
  ASSERT_TRUE(conn);
  EXPECT_EQ((*conn)->query_scalar<std::string>("PRAGMA integrity_check"), "ok");
  const auto clips = column(**conn, "SELECT id FROM clips");
  const std::set<std::string> stored(clips.begin(), clips.end());
  for (const auto& id : acknowledged) EXPECT_TRUE(stored.contains(id)) << id << " was lost";
  // Every timeline row of a clip has its clip row, and the other way round.
  EXPECT_EQ((*conn)->query_scalar<std::int64_t>(
                "SELECT COUNT(*) FROM history_index h LEFT JOIN clips c ON c.id = h.id "
                "WHERE h.type = 'clip' AND c.id IS NULL"),
            0);
  EXPECT_EQ((*conn)->query_scalar<std::int64_t>(
                "SELECT COUNT(*) FROM clips c LEFT JOIN history_index h ON h.id = c.id "
                "WHERE h.id IS NULL"),
            0);
  const auto dirty = column(**conn, "SELECT clip_id FROM search_reindex_dirty");
  const std::set<std::string> marked(dirty.begin(), dirty.end());

  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 2, .name = "after-kill"});
  auto history = ClipHistoryManager::with_device(
      runtime, db, root, std::make_shared<NoPassword>(), clip::ClipDevice{.id = "check"},
      std::make_shared<std::atomic<bool>>(false), nullptr, nullptr, /*owns_index=*/true);
  ASSERT_TRUE(history) << history.error().to_string();
  for (const auto& id : stored) {
    // Rows are written after the bundle, so a stored clip has its bundle.
    EXPECT_TRUE(file::bundle::ClipBundle::try_from(root / "clips" / (id + ".clipbundle")))
        << id << " has rows but no readable bundle";
    const bool in_index =
        vantorel::testing::wait_for(runtime, testing::has_entry((*history)->searcher(), id));
    EXPECT_TRUE(in_index || marked.contains(id))
        << id << " is neither in the index nor marked for the reindex";
  }
  EXPECT_GE(stored.size(), acknowledged.size());
}

}  // namespace
}  // namespace vantorel::kit::history
