// TemplateStore: templates and their timeline rows.

#include "components/kit/db/template_store.h"

#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/keyed_rows.h"
#include "components/kit/db/rows.h"

namespace vantorel::kit::db {

using internal::to_sql;
using internal::void_of;

asio::awaitable<Result<TemplateRecord>> TemplateStore::write_template(
    bool insert, clip::ClipDevice device, TemplateRecord record, std::int64_t byte_size,
    SyncIntent sync_intent) const {
  auto work = [clock = clock(), insert, device = std::move(device), record = std::move(record),
               byte_size, sync_intent](Connection& c) -> SqlResult<TemplateRecord> {
    const std::int64_t now = clock->now_millis();
    TemplateRecord row = record;
    if (auto r = internal::check_device_id(c, device, row.device_id); !r) {
      return std::unexpected(std::move(r.error()));
    }
    if (insert) {
      auto stored = keyed_rows::insert(c, rows::kTemplate, row);
      if (!stored) return std::unexpected(std::move(stored.error()));
      auto timeline = NewHistoryIndexRecord::template_with_byte_size(stored->id, now, now,
                                                                     byte_size, sync_intent);
      if (auto r = to_sql(history_index_ops::upsert(c, std::move(timeline))); !r) {
        return std::unexpected(std::move(r.error()));
      }
      return stored;
    }
    auto stored = keyed_rows::update(c, rows::kTemplate, row);
    if (!stored) return std::unexpected(std::move(stored.error()));
    // Plain updates: they write the given size and intent even over a larger size or Managed.
    if (auto r = to_sql(history_index_ops::touch(c, stored->id, now)); !r) {
      return std::unexpected(std::move(r.error()));
    }
    if (auto r = to_sql(history_index_ops::update_byte_size(c, stored->id, byte_size)); !r) {
      return std::unexpected(std::move(r.error()));
    }
    if (auto r = to_sql(history_index_ops::update_sync_intent(c, stored->id, sync_intent)); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return stored;
  };
  return internal::write_once(db(), std::move(work));
}

asio::awaitable<Result<TemplateRecord>> TemplateStore::insert_template(
    clip::ClipDevice device, TemplateRecord record, std::int64_t byte_size,
    SyncIntent sync_intent) const {
  return write_template(true, std::move(device), std::move(record), byte_size, sync_intent);
}

asio::awaitable<Result<TemplateRecord>> TemplateStore::update_template(
    clip::ClipDevice device, TemplateRecord record, std::int64_t byte_size,
    SyncIntent sync_intent) const {
  return write_template(false, std::move(device), std::move(record), byte_size, sync_intent);
}

asio::awaitable<Result<std::uint64_t>> TemplateStore::delete_template(std::string id) const {
  auto work = [clock = clock(), id = std::move(id)](Connection& c) {
    return internal::delete_item_tombstoned(c, rows::kTemplate, id, "template",
                                            clock->now_millis());
  };
  return internal::write_once(db(), std::move(work));
}

asio::awaitable<Result<std::optional<TemplateRecord>>> TemplateStore::query_template_by_id(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) {
    return keyed_rows::query_by_id(c, rows::kTemplate, id);
  };
  return internal::read(db(), std::move(work));
}

}  // namespace vantorel::kit::db
