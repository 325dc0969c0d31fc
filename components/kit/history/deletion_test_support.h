#pragma once

// The fixture of the deletion tests of the history: a manager over a real clips.db, real bundle
// directories and (when it holds it) a real search index in a fresh directory, a manual clock,
// raw connections to look at the tables, and a capture of what the deletions log.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "components/foundation/database/connection.h"
#include "components/kit/data_manager/observer.h"
#include "components/kit/history/history_test_fixture.h"

namespace vantorel::kit::history::deletion_testing {

namespace fs = std::filesystem;

using testing::kNow;
inline constexpr std::int64_t kWeekMillis = 604'800'000;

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

class HistoryDeletionTest : public testing::HistoryTest {
 protected:
  // A migrated manager.
  std::shared_ptr<ClipHistoryManager> make(bool owns_index = true) {
    auto made = open(device_, restart_, nullptr, nullptr, owns_index);
    if (auto migrated = wait(made->run_migrations()); !migrated) {
      throw std::runtime_error(migrated.error().to_string());
    }
    return made;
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
  // Ids that have no rows: "id-0000", "id-0001", ...
  static std::vector<std::string> ids(std::size_t n, std::size_t first = 0) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < first + n; ++i) out.push_back(fmt::format("id-{:04}", i));
    return out;
  }
};

}  // namespace vantorel::kit::history::deletion_testing
