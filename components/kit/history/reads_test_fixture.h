#pragma once

// The fixture of the history's read tests: a history over a temporary data root with a real
// clips.db and a real index, and helpers that store clips, doc and template bundles and timeline
// rows the way the writers leave them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/history/history_test_fixture.h"

namespace vantorel::kit::history::testing {

class HistoryReadsTest : public HistoryTest {
 protected:
  void SetUp() override {
    history_ = make(device_);
    ok(history_->run_migrations());
  }

  // A second history over the same root must leave the index to the first.
  std::shared_ptr<ClipHistoryManager> make(clip::ClipDevice device, bool owns_index = true) {
    return open(std::move(device), nullptr, nullptr, nullptr, owns_index);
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

  std::shared_ptr<ClipHistoryManager> history_;
};

}  // namespace vantorel::kit::history::testing
