#pragma once

// Test-only: a history manager over a temporary data root, with a second manager on the same
// database that does not hold the search index. Used by the search and reindex tests.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "components/base/async/clock.h"
#include "components/foundation/database/connection.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/sample_clips.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::history::testing {

class NoPasswordProvider final : public file::bundle::PasswordProvider {
 public:
  std::optional<std::string> get_master_password() const override { return std::nullopt; }
};

class HistorySearchTest : public ::testing::Test {
 protected:
  using Error = foundation::errors::Error;

  std::shared_ptr<ClipHistoryManager> make(bool owns_index) {
    auto made = ClipHistoryManager::with_device(
        runtime_, dir_ / "clips.db", dir_ / "data", std::make_shared<NoPasswordProvider>(),
        clip::ClipDevice{.id = "device-1", .name = "Desk", .model = "", .os = "linux",
                         .type = "desktop", .ips = std::nullopt},
        std::make_shared<std::atomic<bool>>(false), nullptr, nullptr, owns_index,
        {.clock = clock_});
    if (!made) throw std::runtime_error(made.error().to_string());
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
  template <class T>
  T ok(boost::asio::awaitable<std::expected<T, Error>> task) {
    auto r = wait(std::move(task));
    if (!r) throw std::runtime_error(r.error().to_string());
    if constexpr (!std::is_void_v<T>) return std::move(*r);
  }

  // Stores a text clip at `time` through `history`; gives its id.
  std::string add(const std::shared_ptr<ClipHistoryManager>& history, std::string_view text,
                  std::int64_t time) {
    auto stored = ok(history->upsert_with_options(create_clip_from_text(text),
                                                  UpsertOptions{time, std::nullopt, std::nullopt}));
    return stored.summary.id;
  }

  std::unique_ptr<foundation::database::Connection> raw() {
    auto conn = foundation::database::Connection::open((dir_ / "clips.db").string());
    if (!conn) throw std::runtime_error("cannot open the database");
    (void)(*conn)->execute_batch("PRAGMA busy_timeout = 5000");
    return std::move(*conn);
  }
  void sql(const std::string& text) {
    auto r = raw()->execute_batch(text);
    ASSERT_TRUE(r) << r.error().to_string() << " in " << text;
  }
  // The generation of the item's dirty mark; 0 when it has none.
  std::int64_t mark_of(const std::string& id) {
    auto g = raw()->query_scalar<std::int64_t>(
        "SELECT COALESCE(MAX(queued_at), 0) FROM search_reindex_dirty WHERE clip_id = '" + id +
        "'");
    return g ? *g : -1;
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "history-search"}};
  vantorel::testing::TempDir dir_;
  std::shared_ptr<base::ManualClock> clock_ = std::make_shared<base::ManualClock>(
      base::Clock::WallTime{std::chrono::milliseconds(1'700'000'000'000)});
};

}  // namespace vantorel::kit::history::testing
