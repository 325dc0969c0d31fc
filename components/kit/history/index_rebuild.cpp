// The full rebuild of the search index: emptied, then refilled with every clip, doc and template.

#include <chrono>
#include <unordered_map>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/db/error.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

using foundation::errors::Error;
using Manager = std::shared_ptr<const ClipHistoryManager>;
using TimeMap = std::unordered_map<std::string, std::int64_t>;

bool warn_enabled() { return base::log::enabled(base::log::Level::Warn, kHistoryLogTarget); }

template <class E>
void log_read_failed(std::string_view event, std::string_view kind, const E& error,
                     std::string_view message) {
  if (!warn_enabled()) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", event}, {"kind", kind}, {"error", foundation::logging::error_text(error)}},
                  "{}", message);
}

template <class E>
void log_item_failed(std::string_view event, std::optional<std::string_view> kind,
                     std::string_view id, const E& error, std::string_view message) {
  if (!warn_enabled()) return;
  const std::string text = foundation::logging::error_text(error);
  if (kind) {
    base::log::warn(kHistoryLogTarget,
                    {{"event", event},
                     {"kind", *kind},
                     {"clip", file::bundle::short_id(id)},
                     {"error", text}},
                    "{}", message);
  } else {
    base::log::warn(kHistoryLogTarget,
                    {{"event", event}, {"clip", file::bundle::short_id(id)}, {"error", text}},
                    "{}", message);
  }
}

template <class Map>
auto lookup(const Map* map, const std::string& id) -> std::optional<typename Map::mapped_type> {
  if (!map) return std::nullopt;
  const auto it = map->find(id);
  if (it == map->end()) return std::nullopt;
  return it->second;
}

// updated_at and pinned_at of the timeline rows of `ids`; a failed read is logged and leaves its
// map empty (`kind` names the items in the log).
boost::asio::awaitable<std::pair<TimeMap, TimeMap>> row_times(Manager self,
                                                             std::vector<std::string> ids,
                                                             std::string_view kind,
                                                             std::string_view unpinned_message) {
  TimeMap updated_at;
  auto rows = co_await self->db().clips().query_history_index_by_ids(ids);
  if (rows) {
    for (db::HistoryIndexRecord& row : *rows) updated_at.emplace(std::move(row.id), row.updated_at);
  } else {
    log_read_failed("updated_at.read_failed", kind, rows.error(), "falling back to file time");
  }
  TimeMap pinned;
  auto pins = co_await self->db().clips().query_pinned_at_for_ids(std::move(ids));
  if (pins) {
    pinned = std::move(*pins);
  } else {
    log_read_failed("pinned.read_failed", kind, pins.error(), unpinned_message);
  }
  co_return std::pair(std::move(updated_at), std::move(pinned));
}

boost::asio::awaitable<void> index_docs(Manager self, const ItemTextMap* folders,
                                        ReindexStats& stats, std::vector<file::doc::ClipDocSummary>
                                                                 summaries) {
  std::vector<std::string> ids;
  ids.reserve(summaries.size());
  for (const auto& summary : summaries) ids.push_back(summary.id);
  auto [updated_at, pinned] =
      co_await row_times(self, std::move(ids), "doc", "docs treated as not pinned");
  for (const file::doc::ClipDocSummary& summary : summaries) {
    ++stats.docs_total;
    const std::string& id = summary.id;
    auto folder = lookup(folders, id);
    auto pin = lookup(&pinned, id);
    const std::filesystem::path path = self->doc_bundle_path(id);
    auto bundle = co_await base::run_blocking(self->runtime(), [&path, &id] {
      // An id that would lead out of "docs/" names no bundle of this history.
      if (!is_plain_item_id(id)) {
        return std::expected<file::doc::ClipDocBundle, file::doc::Error>(std::unexpected(
            file::doc::Error::invalid_doc_bundle("Invalid doc id: " + id)));
      }
      return file::doc::ClipDocBundle::try_from(path);
    });
    if (!bundle) {
      log_item_failed("bundle.load_failed", "doc", id, bundle.error(),
                      "doc skipped by the rebuild");
      ++stats.docs_skipped;
      continue;
    }
    const std::int64_t time =
        lookup(&updated_at, id).value_or(static_cast<std::int64_t>(summary.updated_at));
    auto written =
        co_await self->searcher().index_doc_bundle(std::move(*bundle), time, std::move(folder), pin);
    if (!written) {
      log_item_failed("doc.index_failed", std::nullopt, id, written.error(),
                      "doc skipped by the rebuild");
      ++stats.docs_skipped;
      continue;
    }
    stats.docs_indexed += written->indexed;
    stats.docs_skipped += written->skipped;
  }
}

boost::asio::awaitable<void> index_templates(
    Manager self, const ItemTextMap* folders, ReindexStats& stats,
    std::vector<file::template_::ClipTemplateSummary> summaries) {
  std::vector<std::string> ids;
  ids.reserve(summaries.size());
  for (const auto& summary : summaries) ids.push_back(summary.id);
  auto [updated_at, pinned] =
      co_await row_times(self, std::move(ids), "template", "templates treated as not pinned");
  for (const file::template_::ClipTemplateSummary& summary : summaries) {
    ++stats.templates_total;
    const std::string& id = summary.id;
    auto folder = lookup(folders, id);
    auto pin = lookup(&pinned, id);
    auto loaded = co_await base::run_blocking(self->runtime(),
                                              [&self, &id] { return self->load_template(id); });
    if (!loaded) {
      log_item_failed("bundle.load_failed", "template", id, loaded.error(),
                      "template skipped by the rebuild");
      ++stats.templates_skipped;
      continue;
    }
    const std::int64_t time =
        lookup(&updated_at, id).value_or(static_cast<std::int64_t>(summary.updated_at));
    auto written =
        co_await self->searcher().index_template(std::move(*loaded), time, std::move(folder), pin);
    if (!written) {
      log_item_failed("template.index_failed", std::nullopt, id, written.error(),
                      "template skipped by the rebuild");
      ++stats.templates_skipped;
      continue;
    }
    stats.templates_indexed += written->indexed;
    stats.templates_skipped += written->skipped;
  }
}

Task<ReindexStats> index_all_impl(Manager self, std::shared_ptr<const ItemTextMap> aliases,
                                  std::shared_ptr<const ItemTextMap> folders) {
  const bool info = base::log::enabled(base::log::Level::Info, kHistoryLogTarget);
  if (info) base::log::info(kHistoryLogTarget, {{"event", "index.started"}}, "");
  const auto start = std::chrono::steady_clock::now();

  if (auto cleared = co_await self->searcher().clear_all(); !cleared) {
    co_return std::unexpected(std::move(cleared.error()));
  }

  ReindexStats stats;
  auto clips = co_await self->searcher().index_all(self->service(), aliases, folders);
  if (!clips) co_return std::unexpected(std::move(clips.error()));
  stats.clips_total = clips->total;
  stats.clips_indexed = clips->indexed;
  stats.clips_skipped = clips->skipped;

  auto docs = co_await self->query_all_doc_summaries();
  if (!docs) co_return std::unexpected(std::move(docs.error()));
  co_await index_docs(self, folders.get(), stats, std::move(*docs));

  auto templates = co_await self->query_all_template_summaries();
  if (!templates) co_return std::unexpected(std::move(templates.error()));
  co_await index_templates(self, folders.get(), stats, std::move(*templates));

  if (info && base::log::enabled(base::log::Level::Info, kHistoryLogTarget)) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto dur_ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    base::log::info(kHistoryLogTarget,
                    {{"event", "index.completed"},
                     {"dur_ms", static_cast<std::uint64_t>(dur_ms < 0 ? 0 : dur_ms)},
                     {"clips_indexed", stats.clips_indexed},
                     {"clips_skipped", stats.clips_skipped},
                     {"clips_total", stats.clips_total},
                     {"docs_indexed", stats.docs_indexed},
                     {"docs_skipped", stats.docs_skipped},
                     {"docs_total", stats.docs_total},
                     {"templates_indexed", stats.templates_indexed},
                     {"templates_skipped", stats.templates_skipped},
                     {"templates_total", stats.templates_total}},
                    "");
  }
  co_return stats;
}

}  // namespace

Task<ReindexStats> ClipHistoryManager::index_all(std::shared_ptr<const ItemTextMap> aliases,
                                                 std::shared_ptr<const ItemTextMap> folders) const {
  return index_all_impl(shared_from_this(), std::move(aliases), std::move(folders));
}

}  // namespace vantorel::kit::history
