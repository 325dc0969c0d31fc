#pragma once

// The fixture of the deletion tests of the history: a manager over a real clips.db, real bundle
// directories and (when it holds it) a real search index in a fresh directory, a manual clock,
// raw connections to look at the tables, and a capture of what the deletions log.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/base/async/clock.h"
#include "components/base/async/task.h"
#include "components/foundation/database/connection.h"
#include "components/kit/data_manager/observer.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/sample_clips.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::history::deletion_testing {

namespace fs = std::filesystem;

// 2023-11-14T22:13:20Z.
inline constexpr std::int64_t kNow = 1'700'000'000'000;
inline constexpr std::int64_t kWeekMillis = 604'800'000;

class NoPassword final : public file::bundle::PasswordProvider {
 public:
  std::optional<std::string> get_master_password() const override { return std::nullopt; }
};

// Keeps every progress report; may set a cancel flag once a given count has been reported.
class RecordingObserver final : public data_manager::DataMaintenanceObserver {
 public:
  struct Report {
    std::uint64_t scanned, total, reclaimed;
    friend bool operator==(const Report&, const Report&) = default;
  };

  std::string debug_string() const override { return "RecordingObserver"; }
  void on_progress(std::uint64_t scanned, std::uint64_t total, std::uint64_t reclaimed) override {
    std::lock_guard lock(mutex_);
    reports_.push_back({scanned, total, reclaimed});
    if (cancel_ && scanned >= cancel_at_) cancel_->store(true);
  }
  void on_finished(const data_manager::MaintenanceOutcome&) override { ++finished_; }

  void cancel_after(std::uint64_t scanned, std::shared_ptr<std::atomic<bool>> flag) {
    cancel_at_ = scanned;
    cancel_ = std::move(flag);
  }
  std::vector<Report> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }
  int finished() const { return finished_; }

 private:
  mutable std::mutex mutex_;
  std::vector<Report> reports_;
  std::uint64_t cancel_at_ = 0;
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::atomic<int> finished_{0};
};

// One row of the tombstones table.
struct Tombstone {
  std::string kind;
  std::int64_t deleted_at = 0;
  bool confirmed = false;
  friend bool operator==(const Tombstone&, const Tombstone&) = default;
};

class HistoryDeletionTest : public ::testing::Test {
 protected:
  fs::path db_path() const { return dir_ / "clips.db"; }
  fs::path root() const { return dir_ / "data"; }

  std::shared_ptr<ClipHistoryManager> make(bool owns_index = true) {
    auto made = ClipHistoryManager::with_device(runtime_, db_path(), root(),
                                                std::make_shared<NoPassword>(), device_, restart_,
                                                nullptr, nullptr, owns_index, {.clock = clock_});
    if (!made) throw std::runtime_error(made.error().to_string());
    if (auto migrated = wait((*made)->run_migrations()); !migrated) {
      throw std::runtime_error(migrated.error().to_string());
    }
    return *made;
  }

  template <class T>
  static boost::asio::awaitable<std::optional<T>> boxed(boost::asio::awaitable<T> task) {
    co_return co_await std::move(task);
  }
  template <class T>
  T wait(boost::asio::awaitable<T> task) {
    return std::move(*vantorel::testing::wait_for(runtime_, boxed(std::move(task))));
  }
  void wait(boost::asio::awaitable<void> task) {
    vantorel::testing::wait_for(runtime_, std::move(task));
  }
  template <class T>
  T ok(boost::asio::awaitable<std::expected<T, foundation::errors::Error>> task) {
    auto r = wait(std::move(task));
    if (!r) throw std::runtime_error(r.error().to_string());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
  }

  std::unique_ptr<foundation::database::Connection> raw() {
    auto conn = foundation::database::Connection::open(db_path().string());
    if (!conn) throw std::runtime_error("cannot open " + db_path().string());
    (void)(*conn)->execute_batch("PRAGMA busy_timeout = 5000");
    return std::move(*conn);
  }
  void sql(const std::string& text) {
    auto r = raw()->execute_batch(text);
    ASSERT_TRUE(r) << r.error().to_string() << " in " << text;
  }
  std::int64_t count(const std::string& table, const std::string& where = "1") {
    auto n = raw()->query_scalar<std::int64_t>("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    EXPECT_TRUE(n) << table;
    return n ? *n : -1;
  }
  std::optional<Tombstone> tombstone(const std::string& id) {
    auto found = raw()->query_optional(
        "SELECT kind, deleted_at, cloud_confirmed FROM tombstones WHERE id = ?", {id},
        [](const foundation::database::Row& r) {
          return Tombstone{r.get<std::string>(0), r.get<std::int64_t>(1),
                           r.get<std::int64_t>(2) != 0};
        });
    EXPECT_TRUE(found);
    return found ? *found : std::nullopt;
  }
  // Writes a tombstone as an earlier deletion would have.
  void put_tombstone(const std::string& id, const std::string& kind, std::int64_t deleted_at,
                     bool confirmed) {
    sql("INSERT OR REPLACE INTO tombstones (id, kind, deleted_at, cloud_confirmed) VALUES ('" + id +
        "', '" + kind + "', " + std::to_string(deleted_at) + ", " + (confirmed ? "1" : "0") + ")");
  }
  // A timeline row of the given kind without any other row.
  void put_timeline_row(const std::string& id, const std::string& kind) {
    sql("INSERT INTO history_index (id, type, created_at, updated_at) VALUES ('" + id + "', '" +
        kind + "', 1, 1)");
  }

  // Stores a text clip through the history: bundle, rows and (when the index is held) entry.
  std::string store(const std::shared_ptr<ClipHistoryManager>& history, const std::string& text,
                    std::optional<std::uint8_t> intent = std::nullopt) {
    auto stored = ok(history->upsert_with_options(create_clip_from_text(text),
                                                  UpsertOptions{std::nullopt, 0, intent}));
    return stored.summary.id;
  }
  fs::path clip_dir(const std::string& id) const { return root() / "clips" / (id + ".clipbundle"); }
  fs::path doc_dir(const std::string& id) const {
    return root() / "docs" / (id + ".clipdocbundle");
  }
  // Whether the search index holds an entry for `id`.
  bool indexed(const std::shared_ptr<ClipHistoryManager>& history, const std::string& id) {
    return wait(has_entry(history->searcher(), id));
  }
  static boost::asio::awaitable<bool> has_entry(services::ClipSearchService searcher,
                                                std::string id) {
    auto lease = co_await searcher.active_lease();
    if (!lease) co_return false;
    auto reader = lease->service().searcher();
    auto hits = reader.search(
        text::search_core::query::TermClause{lease->service().fields().doc_id, id}, 2);
    co_return hits && !hits->empty();
  }
  // The generation of the item's re-index mark; 0 when it has none.
  std::int64_t mark_of(const std::string& id) {
    auto g = raw()->query_scalar<std::int64_t>(
        "SELECT COALESCE(MAX(queued_at), 0) FROM search_reindex_dirty WHERE clip_id = '" + id +
        "'");
    EXPECT_TRUE(g);
    return g ? *g : -1;
  }
  // Ids that have no rows: "id-0000", "id-0001", ...
  static std::vector<std::string> ids(std::size_t n, std::size_t first = 0) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < first + n; ++i) out.push_back(fmt::format("id-{:04}", i));
    return out;
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "deletion-test"}};
  vantorel::testing::TempDir dir_;
  std::shared_ptr<base::ManualClock> clock_ =
      std::make_shared<base::ManualClock>(base::Clock::WallTime{std::chrono::milliseconds(kNow)});
  clip::ClipDevice device_{.id = "device-1",
                           .name = "Desk",
                           .model = "",
                           .os = "linux",
                           .type = "desktop",
                           .ips = std::nullopt};
  RestartFlag restart_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vantorel::kit::history::deletion_testing
