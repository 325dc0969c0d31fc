// ClipStore: the clip write transaction with its dimension rows.

#include <limits>

#include <fmt/format.h>

#include "components/kit/db/clip_database_internal.h"
#include "components/kit/db/clip_store.h"
#include "components/kit/db/history_index_ops.h"
#include "components/kit/db/rows.h"

namespace vantorel::kit::db {

using internal::to_sql;
using internal::void_of;

namespace {

database::Result<bool> exists(Connection& conn, std::string_view sql, std::string_view id) {
  return conn.query_scalar<bool>(sql, {id});
}

}  // namespace

namespace internal {

database::Result<void> check_device_id(Connection& conn, const clip::ClipDevice& device,
                                       std::optional<std::string>& device_id) {
  if (auto r = ClipStore::upsert_source_device_tx(conn, device); !r) return r;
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

}  // namespace internal

// --- Dimension rows --------------------------------------------------------------------------

database::Result<void> ClipStore::upsert_source_app_tx(Connection& conn, const clip::ClipApp& app) {
  auto known =
      exists(conn, "SELECT EXISTS (SELECT * FROM clip_apps WHERE id = ?)", app.identifier());
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  const ClipAppRecord r = ClipAppRecord::from_app(app);
  return void_of(conn.execute(rows::kClipApp.insert_sql(), rows::kClipApp.bind(r)));
}

database::Result<void> ClipStore::upsert_source_site_tx(Connection& conn,
                                                        const clip::ClipSite& site) {
  const ClipSiteRecord r = ClipSiteRecord::from_site(site);
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_sites WHERE id = ?)", r.id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  return void_of(conn.execute(rows::kClipSite.insert_sql(), rows::kClipSite.bind(r)));
}

database::Result<void> ClipStore::upsert_source_device_tx(Connection& conn,
                                                          const clip::ClipDevice& device) {
  if (device.id.empty()) return {};
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_devices WHERE id = ?)", device.id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  const ClipDeviceRecord r = ClipDeviceRecord::from_device(device);
  return void_of(conn.execute(rows::kClipDevice.insert_sql(), rows::kClipDevice.bind(r)));
}

database::Result<void> ClipStore::upsert_source_sender_tx(Connection& conn,
                                                          const clip::ClipSender& sender) {
  const ClipSenderRecord r = ClipSenderRecord::from_sender(sender);
  auto known = exists(conn, "SELECT EXISTS (SELECT * FROM clip_senders WHERE id = ?)", r.id);
  if (!known) return std::unexpected(std::move(known.error()));
  if (*known) return {};
  return void_of(conn.execute(rows::kClipSender.insert_sql(), rows::kClipSender.bind(r)));
}

// --- Clip write transaction ------------------------------------------------------------------

database::Result<ClipUpsertTimes> ClipStore::upsert_clip_tx(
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

asio::awaitable<Result<UpsertOutcome>> ClipStore::upsert_bundle_tx(BundleUpsert input) const {
  auto work = [store = *this, in = std::move(input)](Connection& c) -> SqlResult<UpsertOutcome> {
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
    auto times = store.upsert_clip_tx(c, in.clip, in.write_time);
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
  return internal::write_once(db(), std::move(work));
}

}  // namespace vantorel::kit::db
