#pragma once

// A history over a temporary data root for the tests of the index rebuild and the preview-type
// backfill: clips stored through the manager, doc and template bundles written beside them, raw
// SQL on clips.db, and reads of the search index's entries.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/doc/clip_doc.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/history/clip_history_manager.h"
#include "components/kit/history/history_test_fixture.h"

namespace vantorel::kit::history::upkeep_test {

namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;

using testing::Entry;
using testing::kNow;

inline clip::Clip text_clip(const std::string& text,
                            const std::string& type = "public.utf8-plain-text") {
  clip::Clip clip;
  clip.content.items = {clip::ClipItem{{clip::ClipEntry{clip::ClipData{
      clip::ClipDescriptor(type),
      clip::ClipDataStorage::from_bytes(clip::ClipBytes::from_text(text))}}}}};
  clip.content.change_count = 1;
  return clip;
}

class UpkeepTest : public testing::HistoryTest {
 protected:
  std::shared_ptr<ClipHistoryManager> make(bool owns_index = true) {
    return open(device_, restart_, nullptr, nullptr, owns_index);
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
    return wait(testing::entry_of(history->searcher(), id));
  }
};

}  // namespace vantorel::kit::history::upkeep_test
