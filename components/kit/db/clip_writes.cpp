// ClipDatabase: the clip write transaction with its dimension rows, and the doc and template
// writes.

#include <limits>

#include <fmt/format.h>

#include "components/kit/db/clip_database.h"
#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/keyed_rows.h"
#include "components/kit/db/rows.h"
#include "components/kit/file/doc/clip_doc.h"

namespace vantorel::kit::db {

namespace asio = boost::asio;
namespace database = foundation::database;
using database::Row;
using internal::from_runner;
using internal::kRetry;
using internal::to_sql;

namespace {

template <class T>
database::Result<void> void_of(database::Result<T> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

database::Result<bool> exists(ClipDatabase::Connection& conn, std::string_view sql,
                              std::string_view id) {
  return conn.query_scalar<bool>(sql, {id});
}

// Stores the device, then drops from `device_id` an id that is empty or names no stored device,
// so the write cannot fail on the foreign key (an update then keeps the stored device).
database::Result<void> check_device_id(ClipDatabase::Connection& conn,
                                       const clip::ClipDevice& device,
                                       std::optional<std::string>& device_id) {
  if (auto r = ClipDatabase::upsert_source_device_tx(conn, device); !r) return r;
  if (!device_id) return {};
  if (device_id->empty()) {
    device_id.reset();
    return {};
  }
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_devices WHERE id = ?)", *device_id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (!*known) device_id.reset();
  return {};
}

// Inserts the snapshot row unless its id is stored, then reads the stored row back.
database::Result<void> insert_doc_snapshot(ClipDatabase::Connection& conn,
                                           const DocSnapshotRecord& snapshot) {
  const std::string sql = rows::kDocSnapshot.insert_sql() + " ON CONFLICT (id) DO NOTHING";
  if (auto r = conn.execute(sql, rows::kDocSnapshot.bind(snapshot)); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return void_of(keyed_rows::read_back(conn, rows::kDocSnapshot, snapshot.id));
}

}  // namespace

// --- Dimension rows --------------------------------------------------------------------------

database::Result<void> ClipDatabase::upsert_source_app_tx(Connection& conn,
                                                          const clip::ClipApp& app) {
  auto known =
      exists(conn, "SELECT EXISTS (SELECT * FROM clip_apps WHERE id = ?)", app.identifier());
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  const ClipAppRecord r = ClipAppRecord::from_app(app);
  return void_of(conn.execute(rows::kClipApp.insert_sql(), rows::kClipApp.bind(r)));
}

database::Result<void> ClipDatabase::upsert_source_site_tx(Connection& conn,
                                                           const clip::ClipSite& site) {
  const ClipSiteRecord r = ClipSiteRecord::from_site(site);
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_sites WHERE id = ?)", r.id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  return void_of(conn.execute(rows::kClipSite.insert_sql(), rows::kClipSite.bind(r)));
}

database::Result<void> ClipDatabase::upsert_source_device_tx(Connection& conn,
                                                             const clip::ClipDevice& device) {
  if (device.id.empty()) return {};
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_devices WHERE id = ?)", device.id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  const ClipDeviceRecord r = ClipDeviceRecord::from_device(device);
  return void_of(conn.execute(rows::kClipDevice.insert_sql(), rows::kClipDevice.bind(r)));
}

database::Result<void> ClipDatabase::upsert_source_sender_tx(Connection& conn,
                                                             const clip::ClipSender& sender) {
  const ClipSenderRecord r = ClipSenderRecord::from_sender(sender);
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_senders WHERE id = ?)", r.id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  return void_of(conn.execute(rows::kClipSender.insert_sql(), rows::kClipSender.bind(r)));
}

// --- Clip write transaction ------------------------------------------------------------------

database::Result<ClipUpsertTimes> ClipDatabase::upsert_clip_tx(
    Connection& conn, const ClipRecord& record, std::optional<std::int64_t> write_time) const {
  auto times = conn.query_optional(
      "SELECT created_at, updated_at FROM history_index WHERE id = ? LIMIT 1", {record.id},
      [](const Row& r) { return std::pair(r.get<std::int64_t>(0), r.get<std::int64_t>(1)); });
  if (!times) return std::unexpected(std::move(times.error()));
  const std::int64_t ts = write_time.value_or(now_millis());
  auto clip_exists = exists(conn, "SELECT EXISTS (SELECT * FROM clips WHERE id = ?)", record.id);
  if (!clip_exists) return std::unexpected(std::move(clip_exists.error()));

  // An absent language keeps the stored one.
  auto update = [&]() -> database::Result<std::int64_t> {
    if (record.source_language) {
      return conn.execute(
          "UPDATE clips SET change_time = ?, change_count = ?, item_ids = ?, source_language = ? "
          "WHERE id = ?",
          {record.change_time, record.change_count, record.item_ids, record.source_language,
           record.id});
    }
    return conn.execute(
        "UPDATE clips SET change_time = ?, change_count = ?, item_ids = ? WHERE id = ?",
        {record.change_time, record.change_count, record.item_ids, record.id});
  };

  if (*clip_exists && *times) {
    const auto [created_at, updated_at] = **times;
    if (updated_at >= ts) return ClipUpsertTimes{updated_at, UpsertResult::Unchanged, created_at};
    auto changed = update();
    if (!changed) return std::unexpected(std::move(changed.error()));
    return ClipUpsertTimes{ts, *changed > 0 ? UpsertResult::Updated : UpsertResult::Unchanged,
                           created_at};
  }
  if (*clip_exists) {
    // The timeline row is gone: the clip counts as new, whatever the stored times said.
    auto changed = update();
    if (!changed) return std::unexpected(std::move(changed.error()));
    return ClipUpsertTimes{ts, UpsertResult::Inserted, ts};
  }
  auto inserted = conn.execute(rows::kClip.insert_sql(), rows::kClip.bind(record));
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  return ClipUpsertTimes{ts, UpsertResult::Inserted, ts};
}

asio::awaitable<Result<UpsertOutcome>> ClipDatabase::upsert_bundle_tx(BundleUpsert input) const {
  auto work = [self = this, in = std::move(input)](Connection& c) -> SqlResult<UpsertOutcome> {
    if (in.app) {
      if (auto r = upsert_source_app_tx(c, *in.app); !r) return std::unexpected(r.error());
    }
    if (in.site) {
      if (auto r = upsert_source_site_tx(c, *in.site); !r) return std::unexpected(r.error());
    }
    if (in.device) {
      if (auto r = upsert_source_device_tx(c, *in.device); !r) return std::unexpected(r.error());
    }
    if (in.sender) {
      if (auto r = upsert_source_sender_tx(c, *in.sender); !r) return std::unexpected(r.error());
    }
    auto times = self->upsert_clip_tx(c, in.clip, in.write_time);
    if (!times) return std::unexpected(std::move(times.error()));
    auto row = NewHistoryIndexRecord::clip_full(
        in.timeline_id, times->created_at, times->updated_at, in.preview_type, std::nullopt,
        in.source_app_id, in.source_site_id, in.source_device_id, in.source_sender_id, in.byte_size,
        in.sync_intent);
    if (auto r = to_sql(history_index_ops::upsert(c, std::move(row))); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return UpsertOutcome{times->result, times->updated_at};
  };
  auto r = co_await db_.run_transaction(std::move(work));
  co_return from_runner(std::move(r));
}

// --- Docs ------------------------------------------------------------------------------------

database::Result<UpsertOutcome> ClipDatabase::upsert_doc_record_tx(
    Connection& conn, const NewDocRecord& record, std::int64_t incoming_revision) const {
  auto stored = keyed_rows::query_by_id(conn, rows::kDoc, record.id);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (!*stored) {
    if (auto r = keyed_rows::insert(conn, rows::kDoc, record); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return UpsertOutcome{UpsertResult::Inserted, now_millis()};
  }
  if ((*stored)->revision < incoming_revision) {
    if (auto r = keyed_rows::update(conn, rows::kDoc, record); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return UpsertOutcome{UpsertResult::Updated, now_millis()};
  }
  auto updated_at =
      conn.query_optional("SELECT updated_at FROM history_index WHERE id = ? LIMIT 1", {record.id},
                          [](const Row& r) { return r.get<std::int64_t>(0); });
  if (!updated_at) return std::unexpected(std::move(updated_at.error()));
  return UpsertOutcome{UpsertResult::Unchanged, updated_at->value_or(0)};
}

database::Result<std::unordered_set<std::string>> ClipDatabase::get_existing_snapshot_ids(
    Connection& conn, std::string_view id) {
  std::unordered_set<std::string> out;
  auto rows = conn.for_each("SELECT bundle_id FROM doc_snapshots WHERE doc_id = ?", {id},
                            [&out](const Row& r) { out.insert(r.get<std::string>(0)); });
  if (!rows) return std::unexpected(std::move(rows.error()));
  return out;
}

asio::awaitable<Result<UpsertOutcome>> ClipDatabase::write_doc(
    file::doc::ClipDoc doc, clip::ClipDevice device, std::optional<std::string> preview_type,
    std::int64_t byte_size, SyncIntent sync_intent,
    std::optional<std::string> upgraded_clip_id) const {
  auto row = doc.to_db_record();
  if (!row) {
    co_return std::unexpected(Error::query(database::Error::query(
        fmt::format("Failed to deserialize the doc row: {}", row.error().to_string()))));
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  struct Input {
    NewDocRecord row;
    clip::ClipDevice device;
    std::vector<file::doc::ClipDocSnapshot> snapshots;
    std::int64_t incoming_revision;
    std::int64_t created_at;
    std::optional<std::string> preview_type;
    std::int64_t byte_size;
    SyncIntent sync_intent;
    std::optional<std::string> clip_id;
  };
  Input in{
      .row = std::move(*row),
      .device = std::move(device),
      .snapshots = std::move(doc.snapshots),
      .incoming_revision = static_cast<std::int64_t>(doc.revision > kMax ? kMax : doc.revision),
      .created_at = static_cast<std::int64_t>(doc.created_at > kMax ? kMax : doc.created_at),
      .preview_type = std::move(preview_type),
      .byte_size = byte_size,
      .sync_intent = sync_intent,
      .clip_id = std::move(upgraded_clip_id),
  };
  auto work = [self = this, in = std::move(in)](Connection& c) -> SqlResult<UpsertOutcome> {
    NewDocRecord record = in.row;
    if (auto r = check_device_id(c, in.device, record.device_id); !r) {
      return std::unexpected(std::move(r.error()));
    }
    auto outcome = self->upsert_doc_record_tx(c, record, in.incoming_revision);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    const bool upgrade = in.clip_id.has_value();
    if (!upgrade && outcome->result == UpsertResult::Unchanged) return *outcome;

    auto recorded = get_existing_snapshot_ids(c, record.id);
    if (!recorded) return std::unexpected(std::move(recorded.error()));
    for (const auto& snapshot : in.snapshots) {
      if (recorded->contains(snapshot.bundle_id)) continue;
      DocSnapshotRecord snapshot_row{
          .id = record.id + ":" + snapshot.bundle_id,
          .doc_id = record.id,
          .bundle_id = snapshot.bundle_id,
          .created_at = static_cast<std::int64_t>(std::min<std::uint64_t>(
              snapshot.created_at, std::numeric_limits<std::int64_t>::max())),
          .source = std::string(file::snapshot_source_text(snapshot.source)),
      };
      if (auto r = insert_doc_snapshot(c, snapshot_row); !r) {
        return std::unexpected(std::move(r.error()));
      }
    }

    std::optional<std::int64_t> pinned_at;
    if (upgrade) {
      auto clip_row = to_sql(history_index_ops::query_by_id(c, *in.clip_id));
      if (!clip_row) return std::unexpected(std::move(clip_row.error()));
      if (*clip_row) pinned_at = (*clip_row)->pinned_at;
    }
    auto timeline =
        NewHistoryIndexRecord::doc_full(record.id, in.created_at, outcome->updated_at, pinned_at,
                                        in.preview_type, in.byte_size, in.sync_intent);
    if (auto r = to_sql(history_index_ops::upsert(c, std::move(timeline))); !r) {
      return std::unexpected(std::move(r.error()));
    }
    if (!upgrade) return *outcome;

    auto clip_present = c.query_optional("SELECT id FROM clips WHERE id = ? LIMIT 1", {*in.clip_id},
                                         [](const Row& r) { return r.get<std::string>(0); });
    if (!clip_present) return std::unexpected(std::move(clip_present.error()));
    if (!*clip_present) {
      // Returning an error rolls back everything this upgrade wrote.
      return std::unexpected(database::Error::query(
          fmt::format("the clip {} is gone; the upgrade to a doc was rolled back", *in.clip_id)));
    }
    if (auto r = c.execute("DELETE FROM clips WHERE id = ?", {*in.clip_id}); !r) {
      return std::unexpected(std::move(r.error()));
    }
    if (auto r = to_sql(history_index_ops::delete_by_id(c, *in.clip_id)); !r) {
      return std::unexpected(std::move(r.error()));
    }
    return *outcome;
  };
  auto r = co_await db_.run_transaction(std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<UpsertOutcome>> ClipDatabase::upsert_doc_tx(
    file::doc::ClipDoc doc, clip::ClipDevice device, std::optional<std::string> preview_type,
    std::int64_t byte_size, SyncIntent sync_intent) const {
  auto r = co_await write_doc(std::move(doc), std::move(device), std::move(preview_type), byte_size,
                              sync_intent, std::nullopt);
  co_return r;
}

asio::awaitable<Result<UpsertOutcome>> ClipDatabase::upgrade_clip_to_doc_tx(
    file::doc::ClipDoc doc, clip::ClipDevice device, std::optional<std::string> preview_type,
    std::int64_t byte_size, SyncIntent sync_intent, std::string clip_id) const {
  auto r = co_await write_doc(std::move(doc), std::move(device), std::move(preview_type), byte_size,
                              sync_intent, std::move(clip_id));
  co_return r;
}

asio::awaitable<Result<std::uint64_t>> ClipDatabase::delete_doc(std::string id) const {
  auto work = [self = this, id = std::move(id)](Connection& c) -> SqlResult<std::uint64_t> {
    if (auto r = internal::delete_tombstone_of(c, id, "doc", self->now_millis()); !r) {
      return std::unexpected(std::move(r.error()));
    }
    auto deleted = keyed_rows::delete_by_id(c, rows::kDoc, id);
    if (!deleted) return std::unexpected(std::move(deleted.error()));
    // The timeline row goes as a best effort; a left-over row does not undo the delete.
    (void)history_index_ops::delete_by_id(c, id);
    return *deleted;
  };
  auto r = co_await db_.run_transaction(std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::optional<DocRecord>>> ClipDatabase::query_doc_by_id(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) {
    return keyed_rows::query_by_id(c, rows::kDoc, id);
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

// --- Templates -------------------------------------------------------------------------------

asio::awaitable<Result<TemplateRecord>> ClipDatabase::write_template(bool insert,
                                                                     clip::ClipDevice device,
                                                                     TemplateRecord record,
                                                                     std::int64_t byte_size,
                                                                     SyncIntent sync_intent) const {
  auto work = [self = this, insert, device = std::move(device), record = std::move(record),
               byte_size, sync_intent](Connection& c) -> SqlResult<TemplateRecord> {
    const std::int64_t now = self->now_millis();
    TemplateRecord row = record;
    if (auto r = check_device_id(c, device, row.device_id); !r) {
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
  auto r = co_await db_.run_transaction(std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<TemplateRecord>> ClipDatabase::insert_template(
    clip::ClipDevice device, TemplateRecord record, std::int64_t byte_size,
    SyncIntent sync_intent) const {
  auto r =
      co_await write_template(true, std::move(device), std::move(record), byte_size, sync_intent);
  co_return r;
}

asio::awaitable<Result<TemplateRecord>> ClipDatabase::update_template(
    clip::ClipDevice device, TemplateRecord record, std::int64_t byte_size,
    SyncIntent sync_intent) const {
  auto r =
      co_await write_template(false, std::move(device), std::move(record), byte_size, sync_intent);
  co_return r;
}

asio::awaitable<Result<std::uint64_t>> ClipDatabase::delete_template(std::string id) const {
  auto work = [self = this, id = std::move(id)](Connection& c) -> SqlResult<std::uint64_t> {
    if (auto r = internal::delete_tombstone_of(c, id, "template", self->now_millis()); !r) {
      return std::unexpected(std::move(r.error()));
    }
    auto deleted = keyed_rows::delete_by_id(c, rows::kTemplate, id);
    if (!deleted) return std::unexpected(std::move(deleted.error()));
    (void)history_index_ops::delete_by_id(c, id);
    return *deleted;
  };
  auto r = co_await db_.run_transaction(std::move(work));
  co_return from_runner(std::move(r));
}

asio::awaitable<Result<std::optional<TemplateRecord>>> ClipDatabase::query_template_by_id(
    std::string id) const {
  auto work = [id = std::move(id)](Connection& c) {
    return keyed_rows::query_by_id(c, rows::kTemplate, id);
  };
  auto r = co_await db_.run_with_retry(kRetry, std::move(work));
  co_return from_runner(std::move(r));
}

}  // namespace vantorel::kit::db
