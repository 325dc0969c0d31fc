#pragma once

// A history over a temporary data root for the tests of the index rebuild and the preview-type
// backfill: clips stored through the manager, doc and template bundles written beside them, raw
// SQL on clips.db, and reads of the search index's entries.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/async/clock.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/history/clip_history_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vantorel::kit::history::upkeep_test {

namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;

// 2023-11-14T22:13:20Z.
inline constexpr std::int64_t kNow = 1'700'000'000'000;

class NoPassword final : public file::bundle::PasswordProvider {
 public:
  std::optional<std::string> get_master_password() const override { return std::nullopt; }
};

inline clip::Clip text_clip(const std::string& text,
                            const std::string& type = "public.utf8-plain-text") {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{clip::ClipEntry{clip::ClipData{
      clip::ClipDescriptor(type),
      clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))}}}}};
  clip.content.change_count = 1;
  return clip;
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

class UpkeepTest : public ::testing::Test {
 protected:
  fs::path db_path() const { return dir_ / "clips.db"; }
  fs::path root() const { return dir_ / "data"; }

  std::shared_ptr<ClipHistoryManager> make(bool owns_index = true) {
    auto made = ClipHistoryManager::with_device(runtime_, db_path(), root(),
                                                std::make_shared<NoPassword>(), device_, restart_,
                                                nullptr, nullptr, owns_index, {.clock = clock_});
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
  std::optional<std::string> text_of(const std::string& query) {
    auto v = raw()->query_scalar<std::optional<std::string>>(query);
    EXPECT_TRUE(v) << query;
    return v ? *v : std::nullopt;
  }

  // Stores a text clip at `time` and gives its id.
  std::string store(const std::shared_ptr<ClipHistoryManager>& history, const std::string& text,
                    std::int64_t time) {
    auto written = ok(history->upsert_with_options(text_clip(text),
                                                   clip_service::UpsertOptions{.time = time}));
    return written.summary.id;
  }

  // A doc bundle in "docs" whose one snapshot holds `text`; its summary times are `time`.
  std::string write_doc(const std::string& id, const std::string& text, std::uint64_t time) {
    const fs::path staging = dir_ / "staging";
    auto clip = file::bundle::save_as_bundle(text_clip(text), staging,
                                             file::bundle::FileAction::None);
    if (!clip) throw std::runtime_error(clip.error().to_string());
    file::doc::ClipDoc doc = file::doc::ClipDoc::create(id, *clip);
    doc.created_at = doc.updated_at = time;
    const auto sources = file::doc::snapshot_sources_from_bundles(std::span(&*clip, 1));
    auto saved = file::doc::save_doc_as_bundle_internal(doc, root() / "docs",
                                                        file::bundle::FileAction::Move, &sources);
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return id;
  }

  // A template bundle in "templates" whose text is `text`; its times are `time`.
  std::string write_template(const std::string& id, const std::string& text,
                             std::uint64_t time) {
    file::template_::Template t;
    t.id = id;
    t.name = "Template " + id;
    t.snapshots = {file::template_::TemplateSnapshot{.id = "s1", .content = text}};
    t.current_snapshot_id = "s1";
    t.created_at = t.updated_at = time;
    auto saved = file::template_::save_as_template_bundle(t, root() / "templates");
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return id;
  }

  // A timeline row of a doc or template.
  void add_row(const std::string& id, const std::string& type, std::int64_t updated_at,
               std::optional<std::int64_t> pinned_at = std::nullopt) {
    sql("INSERT INTO history_index (id, type, created_at, updated_at, pinned_at) VALUES ('" + id +
        "', '" + type + "', " + std::to_string(updated_at) + ", " + std::to_string(updated_at) +
        ", " + (pinned_at ? std::to_string(*pinned_at) : "NULL") + ")");
  }

  // The number of documents of the index, or none without a lease.
  std::optional<std::uint64_t> doc_count(const std::shared_ptr<ClipHistoryManager>& history) {
    return wait(doc_count_of(history->searcher()));
  }
  static boost::asio::awaitable<std::optional<std::uint64_t>> doc_count_of(
      services::ClipSearchService searcher) {
    auto lease = co_await searcher.active_lease();
    if (!lease) co_return std::nullopt;
    auto reader = lease->service().searcher();
    auto n = reader.num_docs();
    if (!n) co_return std::nullopt;
    co_return *n;
  }

  // The stored entry of `id`; none when it has none (or more than one).
  std::optional<Entry> entry(const std::shared_ptr<ClipHistoryManager>& history,
                             const std::string& id) {
    return wait(entry_of(history->searcher(), id));
  }
  static boost::asio::awaitable<std::optional<Entry>> entry_of(
      services::ClipSearchService searcher, std::string id) {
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

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "upkeep-test"}};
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

}  // namespace vantorel::kit::history::upkeep_test
