#pragma once

// The fixture of the history's read tests: a history over a temporary data root with a real
// clips.db and a real index, and helpers that store clips, doc and template bundles and timeline
// rows the way the writers leave them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/base/async/clock.h"
#include "components/foundation/database/connection.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"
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

class HistoryReadsTest : public ::testing::Test {
 protected:
  using Error = foundation::errors::Error;
  using ErrorKind = foundation::errors::ErrorKind;

  void SetUp() override {
    history_ = make(device_);
    ok(history_->run_migrations());
  }

  fs::path db_path() const { return dir_ / "clips.db"; }
  fs::path root() const { return dir_ / "data"; }

  // A second history over the same root must leave the index to the first.
  std::shared_ptr<ClipHistoryManager> make(clip::ClipDevice device, bool owns_index = true) {
    auto made = ClipHistoryManager::with_device(
        runtime_, db_path(), root(), std::make_shared<NoPassword>(), std::move(device), nullptr,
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
    if (!r) throw std::runtime_error(r.error().to_string() + " in " + text);
  }
  std::int64_t scalar(const std::string& text) {
    auto n = raw()->query_scalar<std::int64_t>(text);
    if (!n) throw std::runtime_error("failed: " + text);
    return *n;
  }

  // Stores a text clip at `time` as the history does; its id.
  std::string add_clip(std::string_view text, std::int64_t time) {
    return ok(history_->upsert_with_options(create_clip_from_text(text), UpsertOptions{time}))
        .summary.id;
  }

  // A timeline row of any type, not pinned, Managed.
  void add_row(const std::string& id, const std::string& type, std::int64_t updated_at,
               std::optional<std::int64_t> pinned_at = std::nullopt) {
    sql("INSERT INTO history_index (id, type, created_at, updated_at, pinned_at) VALUES ('" + id +
        "', '" + type + "', " + std::to_string(updated_at - 1) + ", " + std::to_string(updated_at) +
        ", " + (pinned_at ? std::to_string(*pinned_at) : "NULL") + ")");
  }

  // A doc bundle under "docs" whose one (current) snapshot is a clip of `text`.
  file::doc::ClipDocBundle add_doc_bundle(const std::string& id, std::string_view text) {
    return add_doc_bundle_of(id, create_clip_from_text(text));
  }
  file::doc::ClipDocBundle add_doc_bundle_of(const std::string& id, const clip::Clip& clip) {
    const fs::path staging = dir_ / "staging" / id;
    fs::create_directories(staging);
    auto clip_bundle = file::bundle::save_as_bundle(clip, staging, file::bundle::FileAction::None);
    if (!clip_bundle) throw std::runtime_error("clip bundle");
    file::doc::ClipDoc doc = file::doc::ClipDoc::create(id, *clip_bundle);
    const std::vector<file::bundle::ClipBundle> bundles{*clip_bundle};
    const auto sources = file::doc::snapshot_sources_from_bundles(bundles);
    auto saved = file::doc::save_doc_as_bundle_internal(doc, root() / "docs",
                                                        file::bundle::FileAction::Copy, &sources);
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return *saved;
  }

  // A template bundle under "templates" whose current snapshot holds `content` with one
  // variable, "name".
  file::template_::Template add_template_bundle(const std::string& id, std::string content,
                                                std::string device_id = "") {
    file::template_::Template t;
    t.id = id;
    t.name = "Template " + id;
    t.current_snapshot_id = "s1";
    file::template_::TemplateSnapshot snapshot;
    snapshot.id = "s1";
    snapshot.content = std::move(content);
    snapshot.variables.push_back(file::template_::TemplateVariable{.name = "name"});
    snapshot.device_id = device_id;
    t.snapshots.push_back(std::move(snapshot));
    t.created_at = 100;
    t.updated_at = 200;
    t.local_device_id = std::move(device_id);
    auto saved = file::template_::save_as_template_bundle(t, root() / "templates");
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return t;
  }

  base::Runtime runtime_{{.worker_threads = 2, .blocking_threads = 4, .name = "reads-test"}};
  vantorel::testing::TempDir dir_;
  std::shared_ptr<base::ManualClock> clock_ =
      std::make_shared<base::ManualClock>(base::Clock::WallTime{std::chrono::milliseconds(kNow)});
  clip::ClipDevice device_{.id = "device-1",
                           .name = "Desk",
                           .model = "",
                           .os = "linux",
                           .type = "desktop",
                           .ips = std::nullopt};
  std::shared_ptr<ClipHistoryManager> history_;
};

}  // namespace vantorel::kit::history::testing
