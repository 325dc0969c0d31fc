#pragma once

// The fixture of the tests of the history's merges, imports and upgrade: a history over a real
// clips.db, data root and search index in a temporary directory, with a manual clock, stores
// that record their writes, and helpers that build doc and template bundles and packs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/base/async/task.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/history/history_test_fixture.h"

namespace vantorel::kit::history::write_testing {

namespace fs = std::filesystem;
using foundation::errors::Error;
using foundation::errors::ErrorKind;

using testing::kNow;
using testing::NoPassword;

// Alias and folder stores over maps; their writes change the maps, or fail when told to.
class RecordingStores final : public AliasMapSource, public FolderMapSource {
 public:
  Task<std::optional<ItemTextMap>> get_alias_map_cached() override { co_return aliases; }
  Task<std::optional<ItemTextMap>> get_folder_ids_map() override { co_return folders; }
  Task<AliasUpsertOutcome> upsert_alias_with_strategy(std::string alias, std::string item_id,
                                                      AliasConflictStrategy) override {
    if (fail_alias) co_return std::unexpected(Error::unknown("alias store down"));
    bool conflict = false;
    for (auto it = aliases.begin(); it != aliases.end();) {
      if (it->second == alias) {
        conflict = true;
        it = aliases.erase(it);
      } else {
        ++it;
      }
    }
    aliases[item_id] = alias;
    co_return AliasUpsertOutcome{alias, conflict};
  }
  Task<void> place_item_to_folder(std::string item_id, std::string folder_id) override {
    if (fail_place) co_return std::unexpected(Error::unknown("folder store down"));
    folders[item_id] = folder_id;
    co_return std::expected<void, Error>{};
  }
  Task<void> remove_item_from_all_folders(std::string item_id) override {
    if (fail_remove) co_return std::unexpected(Error::unknown("folder store down"));
    folders.erase(item_id);
    co_return std::expected<void, Error>{};
  }

  ItemTextMap aliases;
  ItemTextMap folders;
  bool fail_alias = false;
  bool fail_place = false;
  bool fail_remove = false;
};

class HistoryWriteTest : public testing::HistoryTest {
 protected:
  std::shared_ptr<ClipHistoryManager> make(bool owns_index = true,
                                           std::shared_ptr<RecordingStores> stores = nullptr,
                                           std::string device_id = "device-1") {
    clip::ClipDevice device = device_;
    device.id = std::move(device_id);
    return open(std::move(device), restart_, stores, stores, owns_index);
  }

  std::int64_t rows(const std::string& table, const std::string& where = "1") {
    return count(table, where);
  }

  // A clip bundle of `text` saved under `parent`.
  file::bundle::ClipBundle clip_bundle(const fs::path& parent, std::string_view text) {
    auto saved = file::bundle::save_as_bundle(create_clip_from_text(text), parent,
                                              file::bundle::FileAction::None);
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return std::move(*saved);
  }

  // A doc of `id` with one snapshot per text (the last current), its version vector and update
  // time, saved as a bundle under `parent`.
  file::doc::ClipDocBundle doc_bundle(const fs::path& parent, const std::string& id,
                                      const std::vector<std::string>& texts,
                                      sync::VersionVector vector, std::uint64_t updated_at,
                                      std::optional<std::string> title = std::nullopt) {
    const fs::path sources = dir_.path() / ("sources-" + id + std::to_string(++made_));
    file::doc::ClipDoc doc = file::doc::ClipDoc::create_empty(id);
    std::vector<file::bundle::ClipBundle> bundles;
    std::uint64_t at = 1;
    for (const auto& text : texts) {
      bundles.push_back(clip_bundle(sources, text));
      doc.snapshots.push_back({.bundle_id = bundles.back().summary().id, .created_at = at++});
    }
    if (!bundles.empty()) doc.current_snapshot_id = bundles.back().summary().id;
    doc.version_vector = std::move(vector);
    doc.updated_at = updated_at;
    doc.created_at = 1;
    doc.title = std::move(title);
    const auto map = file::doc::snapshot_sources_from_bundles(bundles);
    auto saved =
        file::doc::save_doc_as_bundle_internal(doc, parent, file::bundle::FileAction::Copy, &map);
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return std::move(*saved);
  }

  file::template_::Template template_of(const std::string& id, const std::string& content,
                                        sync::VersionVector vector, std::uint64_t updated_at) {
    file::template_::Template t;
    t.id = id;
    t.name = "name of " + id;
    t.snapshots.push_back({.id = "s-" + content, .content = content, .created_at = updated_at});
    t.current_snapshot_id = "s-" + content;
    t.version_vector = std::move(vector);
    t.created_at = 1;
    t.updated_at = updated_at;
    return t;
  }

  file::template_::ClipTemplateBundle template_bundle(const fs::path& parent,
                                                      const file::template_::Template& t) {
    auto saved = file::template_::save_as_template_bundle(t, parent);
    if (!saved) throw std::runtime_error(saved.error().to_string());
    return std::move(*saved);
  }

  int made_ = 0;
};

}  // namespace vantorel::kit::history::write_testing
