#pragma once

// A fixture for tests of the clip database: a runtime, a fresh directory, a manual clock, a
// ClipDatabase on a real file in that directory, and helpers that build rows. Test-only.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/base/async/clock.h"
#include "components/base/async/runtime.h"
#include "components/base/async/task.h"
#include "components/foundation/database/connection.h"
#include "components/kit/db/clip_database.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::db::testing {

// 2023-11-14T22:13:20Z.
inline constexpr std::int64_t kStartMillis = 1'700'000'000'000;

// Records the text of every statement that SQLite starts on connections opened after install(),
// while recording is on. Lets tests see the SQL a ClipDatabase runs (how many statements, how
// many bound values, what plan SQLite gives them). Process-wide; thread-safe.
class SqlTrace {
 public:
  static void install();
  static void start();
  // Stops recording and returns the statements recorded since start(), in order.
  static std::vector<std::string> stop();
};

// The number of `?` placeholders in a statement text.
std::size_t placeholder_count(const std::string& sql);

class ClipDatabaseTest : public ::testing::Test {
 protected:
  ClipDatabaseTest();

  std::filesystem::path path(const std::string& name = "clips.db") const { return dir_ / name; }

  // A handle on `file` (the fixture's clips.db by default), sharing the fixture's clock.
  ClipDatabase open(const std::filesystem::path& file = {});

  template <class T>
  T wait(boost::asio::awaitable<T> task) {
    return vantorel::testing::wait_for(runtime_, std::move(task));
  }
  // The value of a successful call; fails the test (and returns a default) otherwise.
  template <class T>
  T ok(boost::asio::awaitable<Result<T>> task) {
    auto r = wait(std::move(task));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    if constexpr (std::is_void_v<T>) {
      return;
    } else {
      return r ? std::move(*r) : T{};
    }
  }

  // A connection of the test's own on `file`, outside the handle.
  std::unique_ptr<foundation::database::Connection> raw(const std::filesystem::path& file = {});
  // Runs SQL on the fixture file through a raw connection; fails the test on error.
  void sql(const std::string& text);
  template <class T>
  T scalar(const std::string& text) {
    auto conn = raw();
    auto v = conn->query_scalar<T>(text);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().to_string()) << " in " << text;
    return v ? *v : T{};
  }
  std::int64_t count_rows(const std::string& table) {
    return scalar<std::int64_t>("SELECT COUNT(*) FROM " + table);
  }

  // The clip upsert of a clip row with id `id` and the given write time; no sources.
  static BundleUpsert clip_upsert(const std::string& id, std::optional<std::int64_t> write_time);
  // Writes a clip through upsert_bundle_tx.
  UpsertOutcome add_clip(const std::string& id, std::int64_t write_time,
                         std::int64_t byte_size = 0);
  // Writes a timeline row directly (any kind), bypassing the write paths.
  void put_row(const HistoryIndexRecord& row);
  static HistoryIndexRecord row(std::string id, std::string type, std::int64_t updated_at,
                                std::int64_t byte_size = 0);

  base::Runtime runtime_{{.worker_threads = 4, .blocking_threads = 12, .name = "clipdb-test"}};
  vantorel::testing::TempDir dir_;
  std::shared_ptr<base::ManualClock> clock_;
  std::optional<ClipDatabase> db_;
};

}  // namespace vantorel::kit::db::testing
