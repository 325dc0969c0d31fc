// ClipHistoryManager: rewrites of search entries.

#include <unordered_map>
#include <unordered_set>

#include "components/base/log/log.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/file/template/bundle.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

void log_skipped(std::string_view id) {
  if (!base::log::enabled(base::log::Level::Debug, kHistoryLogTarget)) return;
  base::log::debug(kHistoryLogTarget,
                   {{"event", "reindex.skipped"},
                    {"reason", "not_found"},
                    {"clip", file::bundle::short_id(id)}},
                   "");
}

using foundation::logging::error_text;

void log_warn(std::initializer_list<base::log::Kv> kvs, std::string_view message) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget, kvs, "{}", message);
}

template <class E>
void log_bundle_failed(std::string_view kind, std::string_view id, const E& error) {
  log_warn({{"event", "bundle.load_failed"},
            {"kind", kind},
            {"clip", file::bundle::short_id(id)},
            {"error", error_text(error)}},
           "existing index entry kept");
}

template <class E>
void log_index_failed(std::string_view event, std::string_view id, const E& error) {
  log_warn({{"event", event}, {"clip", file::bundle::short_id(id)}, {"error", error_text(error)}},
           "search index not updated");
}

void log_discarded(std::string_view id) {
  log_warn({{"event", "index_entry.discarded"},
            {"reason", "absent_from_history"},
            {"clip", file::bundle::short_id(id)}},
           "");
}

template <class E>
void log_phase_failed(std::string_view kind, std::size_t count, const E& error) {
  log_warn({{"event", "reindex.failed"},
            {"kind", kind},
            {"count", count},
            {"error", error_text(error)}},
           "");
}

template <class E>
void log_read_failed(std::string_view event, std::string_view kind, const E& error,
                     std::string_view message) {
  log_warn({{"event", event}, {"kind", kind}, {"error", error_text(error)}}, message);
}

template <class E>
void log_clip_load_failed(std::string_view id, const E& error) {
  log_warn({{"event", "clip.load_failed"},
            {"clip", file::bundle::short_id(id)},
            {"code", foundation::errors::stable_code(error.code())},
            {"error", error_text(error)}},
           "clip skipped by the reindex");
}

// One history item as the reindex needs it: its id, kind ("clip", "doc", "template") and
// change time. Items come from the timeline rows, in the order of the ids, each id once.
struct HistoryEntry {
  std::string id;
  std::string kind;
  std::int64_t updated_at = 0;
};

}  // namespace

Task<void> ClipHistoryManager::reindex_clip(std::string id) const {
  // Kept alive for the whole rewrite, whoever drops their handle meanwhile.
  const auto self = shared_from_this();
  auto record = co_await self->service_->query_summary_by_id(id);
  if (!record) co_return std::unexpected(std::move(record.error()));
  if (!*record) {
    log_skipped(id);
    co_return std::expected<void, Error>{};
  }
  const std::int64_t record_time = (*record)->updated_at;
  auto clip = co_await self->service_->load_clip_by_summary(std::move(**record));
  if (!clip) co_return std::unexpected(std::move(clip.error()));

  std::int64_t time = record_time;
  std::vector<std::string> ids(1, id);
  if (auto rows = co_await self->db().clips().query_history_index_by_ids(std::move(ids))) {
    for (const auto& row : *rows) {
      if (row.id == id) {
        time = row.updated_at;
        break;
      }
    }
  }
  auto alias = co_await self->current_alias_for(id);
  auto folder = co_await self->current_folder_for(id);
  auto pinned_at = co_await self->current_pinned_at_for(id);
  co_return co_await self->searcher_.reindex_one(std::move(*clip), time, pinned_at,
                                                 std::move(alias), std::move(folder));
}

}  // namespace vantorel::kit::history

namespace vantorel::kit::history {

namespace {

using Manager = std::shared_ptr<const ClipHistoryManager>;
using foundation::errors::Error;

// The history items of `ids` that have a timeline row, in the order of the ids, each once.
Task<std::vector<HistoryEntry>> history_entries(const Manager& self, std::vector<std::string> ids) {
  std::vector<std::string> unique;
  std::unordered_set<std::string> seen;
  for (auto& id : ids) {
    if (seen.insert(id).second) unique.push_back(std::move(id));
  }
  auto rows = co_await self->db().clips().query_history_index_by_ids(unique);
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  std::unordered_map<std::string, const db::HistoryIndexRecord*> by_id;
  for (const auto& row : *rows) by_id.emplace(row.id, &row);
  std::vector<HistoryEntry> entries;
  for (const auto& id : unique) {
    const auto it = by_id.find(id);
    if (it == by_id.end()) continue;
    entries.push_back(HistoryEntry{id, it->second->type, it->second->updated_at});
  }
  co_return entries;
}

template <class Map>
auto find_in(const Map& map, const std::string& id) -> std::optional<typename Map::mapped_type> {
  const auto it = map.find(id);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

query::SearchService::TextMap text_map_of(const std::optional<ItemTextMap>& map) {
  query::SearchService::TextMap out;
  if (map) out.insert(map->begin(), map->end());
  return out;
}

}  // namespace

Task<void> ClipHistoryManager::reindex_entity(std::string id) const {
  const auto self = shared_from_this();
  std::vector<std::string> ids(1, id);
  auto items = co_await history_entries(self, std::move(ids));
  if (!items) co_return std::unexpected(std::move(items.error()));
  if (items->empty()) {
    auto deleted = co_await self->searcher_.delete_id(id);
    if (!deleted) co_return std::unexpected(std::move(deleted.error()));
    log_discarded(id);
    co_return std::expected<void, Error>{};
  }
  const HistoryEntry item = std::move(items->front());
  if (item.kind == "doc") {
    auto folder = co_await self->current_folder_for(id);
    auto pinned_at = co_await self->current_pinned_at_for(id);
    auto bundle = file::doc::ClipDocBundle::try_from(self->doc_bundle_path(id));
    if (!bundle) {
      log_bundle_failed("doc", id, bundle.error());
      co_return std::expected<void, Error>{};
    }
    auto written = co_await self->searcher_.index_doc_bundle(std::move(*bundle), item.updated_at,
                                                             std::move(folder), pinned_at);
    if (!written) log_index_failed("doc.index_failed", id, written.error());
    co_return std::expected<void, Error>{};
  }
  if (item.kind == "template") {
    auto folder = co_await self->current_folder_for(id);
    auto pinned_at = co_await self->current_pinned_at_for(id);
    auto loaded = self->load_template(id);
    if (!loaded) {
      log_bundle_failed("template", id, loaded.error());
      co_return std::expected<void, Error>{};
    }
    auto written = co_await self->searcher_.index_template(std::move(*loaded), item.updated_at,
                                                           std::move(folder), pinned_at);
    if (!written) log_index_failed("template.index_failed", id, written.error());
    co_return std::expected<void, Error>{};
  }
  co_return co_await self->reindex_clip(std::move(id));
}

namespace {

// The clip phase of a batch: every loaded clip in one index write (or a mark per clip without
// the index).
Task<void> reindex_clip_batch(Manager self, std::vector<std::string> ids) {
  std::vector<std::pair<clip::Clip, std::int64_t>> loaded;
  std::vector<std::string> loaded_ids;
  for (const auto& id : ids) {
    auto record = co_await self->service()->query_summary_by_id(id);
    if (!record) co_return std::unexpected(std::move(record.error()));
    if (!*record) {
      log_skipped(id);
      continue;
    }
    const std::int64_t time = (*record)->updated_at;
    auto clip = co_await self->service()->load_clip_by_summary(std::move(**record));
    if (!clip) {
      log_clip_load_failed(id, clip.error());
      continue;
    }
    loaded_ids.push_back(clip->content.content_id());
    loaded.emplace_back(std::move(*clip), time);
  }
  auto rows = co_await self->db().clips().query_history_index_by_ids(loaded_ids);
  if (rows) {
    std::unordered_map<std::string, std::int64_t> times;
    for (const auto& row : *rows) times.emplace(row.id, row.updated_at);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      if (auto t = find_in(times, loaded_ids[i])) loaded[i].second = *t;
    }
  } else {
    log_read_failed("updated_at.read_failed", "clip", rows.error(),
                    "falling back to the clip's own time");
  }
  if (loaded.empty()) co_return std::expected<void, Error>{};

  std::optional<ItemTextMap> aliases;
  if (self->patterns()) {
    if (auto map = co_await self->patterns()->get_alias_map_cached()) aliases = std::move(*map);
  }
  std::optional<ItemTextMap> folders;
  if (self->collection()) {
    if (auto map = co_await self->collection()->get_folder_ids_map()) folders = std::move(*map);
  }
  query::SearchService::PinMap pinned;
  if (auto pins = co_await self->db().clips().query_pinned_at_for_ids(ids)) {
    pinned.insert(pins->begin(), pins->end());
  } else {
    log_read_failed("pinned.read_failed", "clip", pins.error(), "clips treated as not pinned");
  }
  auto written = co_await self->searcher().reindex_batch(std::move(loaded), text_map_of(aliases),
                                                         text_map_of(folders), std::move(pinned));
  if (!written) co_return std::unexpected(std::move(written.error()));
  co_return std::expected<void, Error>{};
}

}  // namespace

Task<void> ClipHistoryManager::reindex_entities(std::vector<std::string> ids) const {
  const auto self = shared_from_this();
  if (ids.empty()) co_return std::expected<void, Error>{};
  auto items = co_await history_entries(self, ids);
  if (!items) co_return std::unexpected(std::move(items.error()));

  std::vector<std::string> clip_ids;
  std::vector<std::string> doc_ids;
  std::vector<std::string> template_ids;
  std::unordered_map<std::string, std::int64_t> times;
  for (const auto& item : *items) {
    times.emplace(item.id, item.updated_at);
    if (item.kind == "doc") {
      doc_ids.push_back(item.id);
    } else if (item.kind == "template") {
      template_ids.push_back(item.id);
    } else {
      clip_ids.push_back(item.id);
    }
  }

  if (!clip_ids.empty()) {
    const std::size_t count = clip_ids.size();
    auto done = co_await reindex_clip_batch(self, std::move(clip_ids));
    if (!done) log_phase_failed("clip", count, done.error());
  }

  std::optional<ItemTextMap> folder_map;
  if (collection_) {
    if (auto map = co_await collection_->get_folder_ids_map()) folder_map = std::move(*map);
  }
  const query::SearchService::TextMap folders = text_map_of(folder_map);
  query::SearchService::PinMap pinned;
  if (!doc_ids.empty() || !template_ids.empty()) {
    std::vector<std::string> pin_ids = doc_ids;
    pin_ids.insert(pin_ids.end(), template_ids.begin(), template_ids.end());
    if (auto pins = co_await db().clips().query_pinned_at_for_ids(std::move(pin_ids))) {
      pinned.insert(pins->begin(), pins->end());
    } else {
      log_read_failed("pinned.read_failed", "doc_template", pins.error(),
                      "docs and templates treated as not pinned");
    }
  }

  if (!doc_ids.empty()) {
    std::vector<std::pair<file::doc::ClipDocBundle, std::int64_t>> bundles;
    for (const auto& id : doc_ids) {
      auto bundle = file::doc::ClipDocBundle::try_from(doc_bundle_path(id));
      if (!bundle) {
        log_bundle_failed("doc", id, bundle.error());
        continue;
      }
      std::int64_t time = 0;
      if (auto t = find_in(times, id)) {
        time = *t;
      } else if (auto doc = bundle->load_doc()) {
        time = static_cast<std::int64_t>(doc->updated_at);
      }
      bundles.emplace_back(std::move(*bundle), time);
    }
    if (!bundles.empty()) {
      const std::size_t count = bundles.size();
      auto written = co_await searcher_.index_doc_bundles(std::move(bundles), folders, pinned);
      if (!written) log_phase_failed("doc", count, written.error());
    }
  }

  for (const auto& id : template_ids) {
    auto loaded = self->load_template(id);
    if (!loaded) {
      log_bundle_failed("template", id, loaded.error());
      continue;
    }
    const std::int64_t time =
        find_in(times, id).value_or(static_cast<std::int64_t>(loaded->updated_at));
    auto written = co_await searcher_.index_template(std::move(*loaded), time,
                                                     find_in(folders, id), find_in(pinned, id));
    if (!written) log_index_failed("template.index_failed", id, written.error());
  }

  for (const auto& id : ids) {
    if (times.contains(id)) continue;
    (void)co_await searcher_.delete_id(id);
  }
  co_return std::expected<void, Error>{};
}

}  // namespace vantorel::kit::history
