#pragma once

// Test-only: the common base of the history manager's test fixtures. A runtime, a temporary
// directory holding clips.db and the data root, a manual clock, the local device and restart
// flag, a way to open a manager over them, waiting helpers for its tasks, and raw connections
// to look at (and change) the tables behind the manager's back.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "components/base/async/clock.h"
#include "components/base/async/task.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/sample_clips.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::history::testing {

namespace fs = std::filesystem;

// 2023-11-14T22:13:20Z.
inline constexpr std::int64_t kNow = 1'700'000'000'000;

class NoPassword final : public file::bundle::PasswordProvider {
 public:
  std::optional<std::string> get_master_password() const override { return std::nullopt; }
};

// Alias and folder stores holding fixed maps that a test may change.
class Maps final : public AliasMapSource, public FolderMapSource {
 public:
  Task<std::optional<ItemTextMap>> get_alias_map_cached() override { co_return aliases; }
  Task<std::optional<ItemTextMap>> get_folder_ids_map() override { co_return folders; }

  ItemTextMap aliases;
  ItemTextMap folders;
};

// Whether the search index behind `searcher` holds exactly one document of `id`.
inline boost::asio::awaitable<bool> has_entry(services::ClipSearchService searcher,
                                              std::string id) {
  auto lease = co_await searcher.active_lease();
  if (!lease) co_return false;
  const auto& fields = lease->service().fields();
  auto hits = lease->service().searcher().search(
      text::search_core::query::TermClause{fields.doc_id, id}, 2);
  co_return hits && hits->size() == 1;
}

// What the search index stores for one item.
struct Entry {
  std::int64_t created_at = 0;
  std::optional<std::int64_t> pinned_at;
  std::optional<std::string> folder_id;
  std::optional<std::string> alias;
  std::optional<std::string> kind;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// The stored entry of `id` in the search index behind `searcher`; none when it has none (or
// more than one), or without a lease.
inline boost::asio::awaitable<std::optional<Entry>> entry_of(services::ClipSearchService searcher,
                                                             std::string id) {
  auto lease = co_await searcher.active_lease();
  if (!lease) co_return std::nullopt;
  const auto& fields = lease->service().fields();
  auto reader = lease->service().searcher();
  auto hits = reader.search(text::search_core::query::TermClause{fields.doc_id, id}, 2);
  if (!hits || hits->size() != 1) co_return std::nullopt;
  auto doc = reader.doc(hits->front().doc);
  if (!doc) co_return std::nullopt;
  const auto text = [&](text::search_core::schema::Field field) -> std::optional<std::string> {
    auto value = doc->first_text(field);
    if (!value) return std::nullopt;
    return std::string(*value);
  };
  co_return Entry{doc->first_i64(fields.created_at).value_or(-1),
                  doc->first_i64(fields.extras.at("pinned_at")),
                  text(fields.extras.at("folder_id")), text(fields.alias_raw),
                  text(fields.extras.at("kind"))};
}

class HistoryTest : public ::testing::Test {
 protected:
  using Error = foundation::errors::Error;
  using ErrorKind = foundation::errors::ErrorKind;

  fs::path db_path() const { return dir_ / "clips.db"; }
  fs::path root() const { return dir_ / "data"; }

  // A manager over this fixture's database and data root.
  std::shared_ptr<ClipHistoryManager> open(clip::ClipDevice device, RestartFlag restart,
                                           std::shared_ptr<AliasMapSource> patterns,
                                           std::shared_ptr<FolderMapSource> collection,
                                           bool owns_index) {
    auto made = ClipHistoryManager::with_device(
        runtime_, db_path(), root(), std::make_shared<NoPassword>(), std::move(device),
        std::move(restart), std::move(patterns), std::move(collection), owns_index,
        {.clock = clock_});
    if (!made) throw std::runtime_error(made.error().to_string());
    return *made;
  }

  template <class T>
  T wait(boost::asio::awaitable<T> task) {
    return vantorel::testing::wait_value(runtime_, std::move(task));
  }
  void wait(boost::asio::awaitable<void> task) {
    vantorel::testing::wait_for(runtime_, std::move(task));
  }
  // The value of a call that must succeed; a failure ends the test with its text.
  template <class T, class E>
  T ok(boost::asio::awaitable<std::expected<T, E>> task) {
    return vantorel::testing::wait_ok(runtime_, std::move(task));
  }

  std::unique_ptr<foundation::database::Connection> raw() {
    auto conn = foundation::database::Connection::open(db_path().string());
    if (!conn) throw std::runtime_error("cannot open " + db_path().string());
    (void)(*conn)->execute_batch("PRAGMA busy_timeout = 5000");
    return std::move(*conn);
  }
  void sql(const std::string& text) {
    auto r = raw()->execute_batch(text);
    if (!r) throw std::runtime_error(r.error().to_string() + " in " + text);
  }
  std::int64_t scalar(const std::string& query) {
    auto n = raw()->query_scalar<std::int64_t>(query);
    if (!n) throw std::runtime_error("failed: " + query);
    return *n;
  }
  std::int64_t count(const std::string& table, const std::string& where = "1") {
    return scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }
  // The generation of the item's dirty mark; 0 when it has none.
  std::int64_t mark_of(const std::string& id) {
    return scalar("SELECT COALESCE(MAX(queued_at), 0) FROM search_reindex_dirty WHERE clip_id = '" +
                  id + "'");
  }
  // How many clip bundles the data root holds.
  std::size_t bundles() const {
    std::error_code ec;
    if (!fs::is_directory(root() / "clips", ec)) return 0;
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(root() / "clips")) n += entry.is_directory();
    return n;
  }

  // Whether the search index of `history` holds exactly one document of `id`.
  bool indexed(const std::shared_ptr<ClipHistoryManager>& history, const std::string& id) {
    return wait(has_entry(history->searcher(), id));
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "history-test"}};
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

}  // namespace vantorel::kit::history::testing
