// Timeline pages: rows of history_index turned into timeline items, a page at a time or for a
// list of ids. Rows load one after another; one that cannot be loaded is left out with a warning
// and never fails the call. A clip row whose clip cannot be loaded and whose bundle directory is
// gone is removed (self-heal), together with any clips row left for it.

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "components/base/async/task.h"
#include "components/base/log/log.h"
#include "components/foundation/errors/clip_error_code.h"
#include "components/foundation/logging/redaction.h"
#include "components/kit/file/bundle/storage.h"
#include "components/kit/file/template/error.h"
#include "components/kit/history/bundle_locations.h"
#include "components/kit/history/clip_history_manager.h"

namespace vantorel::kit::history {

namespace {

namespace fs = std::filesystem;
using foundation::errors::Error;
using Manager = std::shared_ptr<const ClipHistoryManager>;

void log_load_failed(std::string_view kind, std::string_view id, const Error& error) {
  if (!base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) return;
  base::log::warn(kHistoryLogTarget,
                  {{"event", "item.load_failed"},
                   {"kind", kind},
                   {"clip", file::bundle::short_id(id)},
                   {"code", foundation::errors::stable_code(error.code())},
                   {"error", foundation::logging::error_text(error)}},
                  "item left out of the list");
}

// Whether the clip's bundle directory is there; a path that cannot be examined, or an id that is
// not one plain name, counts as absent.
bool clip_bundle_exists(const fs::path& root, std::string_view id) {
  if (!is_plain_item_id(id)) return false;
  std::error_code ec;
  return fs::is_directory(clip_bundle_path(root, id), ec) && !ec;
}

Task<ClipHistoryItem> load_clip_item(Manager self, base::Runtime& runtime, std::string id) {
  auto row = co_await self->db().clips().query_by_id_with_timestamps(id);
  if (!row) co_return std::unexpected(db::to_kit_error(row.error()));
  if (!*row) co_return std::unexpected(Error::unknown("Clip not found: " + id));
  const auto& service = *self->service();
  auto record = co_await base::run_blocking(
      runtime, [&service, &row] { return service.record_to_summary_sync(**row); });
  if (!record) co_return std::unexpected(std::move(record.error()));
  auto clip = co_await service.load_clip_by_summary(*record);
  if (!clip) co_return std::unexpected(std::move(clip.error()));
  co_return ClipHistoryItem::from_record(*record, *clip);
}

// Removes the timeline row (and any clips row) of a clip that is gone, when its bundle is gone
// too; the item stays left out either way.
boost::asio::awaitable<void> self_heal(Manager self, base::Runtime& runtime, std::string id) {
  const fs::path root = self->data_root();
  const bool present =
      co_await base::run_blocking(runtime, [&root, &id] { return clip_bundle_exists(root, id); });
  if (present) co_return;
  auto deleted = co_await self->db().clips().delete_by_id(id);
  if (deleted) {
    if (base::log::enabled(base::log::Level::Info, kHistoryLogTarget)) {
      base::log::info(kHistoryLogTarget,
                      {{"event", "self_heal.completed"}, {"clip", file::bundle::short_id(id)}},
                      "dangling history row removed");
    }
    co_return;
  }
  if (base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
    base::log::warn(kHistoryLogTarget,
                    {{"event", "self_heal.failed"},
                     {"clip", file::bundle::short_id(id)},
                     {"error", foundation::logging::error_text(deleted.error())}},
                    "");
  }
}

// The template from its bundle, or, when the bundle is missing or unreadable, from its templates
// row with the times of its timeline row (0 and 0 without one).
Task<ClipTemplateHistoryItem> load_template_item(Manager self, base::Runtime& runtime,
                                                 std::string id) {
  const fs::path root = self->data_root();
  auto from_bundle = co_await base::run_blocking(
      runtime, [&root, &id]() -> std::optional<ClipTemplateHistoryItem> {
        if (!template_bundle_exists(root, id)) return std::nullopt;
        auto bundle = file::template_::ClipTemplateBundle::try_from(template_bundle_path(root, id));
        if (!bundle) return std::nullopt;
        auto loaded = bundle->load_template();
        if (!loaded) return std::nullopt;
        return ClipTemplateHistoryItem::from_template(*loaded, std::nullopt);
      });
  if (from_bundle) co_return std::move(*from_bundle);

  auto record = co_await self->db().templates().query_template_by_id(id);
  if (!record) co_return std::unexpected(db::to_kit_error(record.error()));
  if (!*record) co_return std::unexpected(Error::unknown("Template not found: " + id));
  std::vector<std::string> just_this(1, id);
  auto rows = co_await self->db().clips().query_history_index_by_ids(std::move(just_this));
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  if (!rows->empty()) {
    created_at = rows->front().created_at;
    updated_at = rows->front().updated_at;
  }
  co_return ClipTemplateHistoryItem::from_db_record(**record, created_at, updated_at);
}

boost::asio::awaitable<std::vector<HistoryItem>> load_rows(
    Manager self, base::Runtime& runtime, std::vector<db::HistoryIndexRecord> rows) {
  // Rows are handled in input order, so the items come out in row order without a sort.
  std::vector<HistoryItem> items;
  items.reserve(rows.size());
  for (db::HistoryIndexRecord& row : rows) {
    if (row.type == "clip") {
      auto item = co_await load_clip_item(self, runtime, row.id);
      if (item) {
        // The timeline row is the only source of the pin state.
        item->pinned_at = row.pinned_at;
        items.emplace_back(std::move(*item));
        continue;
      }
      log_load_failed("clip", row.id, item.error());
      co_await self_heal(self, runtime, std::move(row.id));
    } else if (row.type == "doc") {
      auto item = co_await base::run_blocking(
          runtime, [&self, &row] { return self->load_doc_history_item_by_id(row.id); });
      if (!item) {
        log_load_failed("doc", row.id, item.error());
        continue;
      }
      std::get<ClipDocHistoryItem>(*item).pinned_at = row.pinned_at;
      items.push_back(std::move(*item));
    } else if (row.type == "template") {
      auto item = co_await load_template_item(self, runtime, row.id);
      if (!item) {
        log_load_failed("template", row.id, item.error());
        continue;
      }
      item->pinned_at = row.pinned_at;
      items.emplace_back(std::move(*item));
    } else if (base::log::enabled(base::log::Level::Warn, kHistoryLogTarget)) {
      base::log::warn(kHistoryLogTarget,
                      {{"event", "item.skipped"},
                       {"reason", "unknown_type"},
                       {"clip", file::bundle::short_id(row.id)}},
                      "");
    }
  }
  co_return items;
}

Task<foundation::types::QueryResult<HistoryItem>> page_task(Manager self, base::Runtime& runtime,
                                                            std::optional<std::int64_t> offset,
                                                            std::int64_t limit, bool ascending) {
  auto total = co_await self->db().clips().count_history_index(std::nullopt);
  if (!total) co_return std::unexpected(db::to_kit_error(total.error()));
  auto rows =
      co_await self->db().clips().query_history_index_paged(offset, limit, ascending, std::nullopt);
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  auto items = co_await load_rows(self, runtime, std::move(*rows));
  co_return foundation::types::QueryResult<HistoryItem>{std::move(items), *total};
}

Task<std::vector<HistoryItem>> by_ids_task(Manager self, base::Runtime& runtime,
                                           std::vector<std::string> ids) {
  auto rows = co_await self->db().clips().query_history_index_by_ids(std::move(ids));
  if (!rows) co_return std::unexpected(db::to_kit_error(rows.error()));
  co_return co_await load_rows(self, runtime, std::move(*rows));
}

}  // namespace

Task<foundation::types::QueryResult<HistoryItem>> ClipHistoryManager::query_histories_with_options(
    std::optional<std::int64_t> offset, std::int64_t limit, std::optional<bool> ascending) const {
  return page_task(shared_from_this(), *runtime_, offset, limit, ascending.value_or(false));
}

Task<std::vector<HistoryItem>> ClipHistoryManager::query_unified_history_items_by_ids(
    std::vector<std::string> ids) const {
  return by_ids_task(shared_from_this(), *runtime_, std::move(ids));
}

boost::asio::awaitable<std::vector<HistoryItem>> ClipHistoryManager::load_history_items_from_index(
    std::vector<db::HistoryIndexRecord> rows) const {
  return load_rows(shared_from_this(), *runtime_, std::move(rows));
}

}  // namespace vantorel::kit::history
