// DocStore: docs, their snapshot rows and their timeline rows.

#include "components/kit/db/doc_store.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/keyed_rows.h"
#include "components/kit/db/rows.h"
#include "components/kit/file/doc/clip_doc.h"

namespace vantorel::kit::db {

using internal::to_sql;
using internal::void_of;

namespace {

// Inserts the snapshot row unless its id is stored, then reads the stored row back.
database::Result<void> insert_doc_snapshot(Connection& conn, const DocSnapshotRecord& snapshot) {
  const std::string sql = rows::kDocSnapshot.insert_sql() + " ON CONFLICT (id) DO NOTHING";
  if (auto r = conn.execute(sql, rows::kDocSnapshot.bind(snapshot)); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return void_of(keyed_rows::read_back(conn, rows::kDocSnapshot, snapshot.id));
}

}  // namespace

database::Result<UpsertOutcome> DocStore::upsert_doc_record_tx(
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

database::Result<std::unordered_set<std::string>> DocStore::get_existing_snapshot_ids(
    Connection& conn, std::string_view id) {
  std::unordered_set<std::string> out;
  auto rows = conn.for_each("SELECT bundle_id FROM doc_snapshots WHERE doc_id = ?", {id},
                            [&out](const Row& r) { out.insert(r.get<std::string>(0)); });
  if (!rows) return std::unexpected(std::move(rows.error()));
  return out;
}

asio::awaitable<Result<UpsertOutcome>> DocStore::write_doc(
    file::doc::ClipDoc doc, clip::ClipDevice device, std::optional<std::string> preview_type,
    std::int64_t byte_size, SyncIntent sync_intent,
    std::optional<std::string> upgraded_clip_id) const {
  auto row = doc.to_db_record();
  if (!row) {
    Error error = Error::query(database::Error::query(
        fmt::format("Failed to deserialize the doc row: {}", row.error().to_string())));
    return internal::ready(Result<UpsertOutcome>(std::unexpected(std::move(error))));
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
  auto work = [store = *this, in = std::move(in)](Connection& c) -> SqlResult<UpsertOutcome> {
    NewDocRecord record = in.row;
    if (auto r = internal::check_device_id(c, in.device, record.device_id); !r) {
      return std::unexpected(std::move(r.error()));
    }
    auto outcome = store.upsert_doc_record_tx(c, record, in.incoming_revision);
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
  return internal::write_once(db(), std::move(work));
}

asio::awaitable<Result<UpsertOutcome>> DocStore::upsert_doc_tx(
    file::doc::ClipDoc doc, clip::ClipDevice device, std::optional<std::string> preview_type,
    std::int64_t byte_size, SyncIntent sync_intent) const {
  return write_doc(std::move(doc), std::move(device), std::move(preview_type), byte_size,
                   sync_intent, std::nullopt);
}

asio::awaitable<Result<UpsertOutcome>> DocStore::upgrade_clip_to_doc_tx(
    file::doc::ClipDoc doc, clip::ClipDevice device, std::optional<std::string> preview_type,
    std::int64_t byte_size, SyncIntent sync_intent, std::string clip_id) const {
  return write_doc(std::move(doc), std::move(device), std::move(preview_type), byte_size,
                   sync_intent, std::move(clip_id));
}

asio::awaitable<Result<std::uint64_t>> DocStore::delete_doc(std::string id) const {
  auto work = [clock = clock(), id = std::move(id)](Connection& c) {
    return internal::delete_item_tombstoned(c, rows::kDoc, id, "doc", clock->now_millis());
  };
  return internal::write_once(db(), std::move(work));
}

asio::awaitable<Result<std::optional<DocRecord>>> DocStore::query_doc_by_id(std::string id) const {
  auto work = [id = std::move(id)](Connection& c) {
    return keyed_rows::query_by_id(c, rows::kDoc, id);
  };
  return internal::read(db(), std::move(work));
}

}  // namespace vantorel::kit::db
