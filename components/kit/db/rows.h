#pragma once

// The row descriptor of each table of clips.db that has a record: its columns in stored order,
// read into and bound from that record. A test checks every list against the migrated schema.

#include "components/kit/db/models.h"
#include "components/kit/db/row_descriptor.h"

namespace vantorel::kit::db::rows {

inline const RowDescriptor kClip{
    "clips",
    column("id", &ClipRecord::id),
    column("change_time", &ClipRecord::change_time),
    column("change_count", &ClipRecord::change_count),
    column("item_ids", &ClipRecord::item_ids),
    column("source_language", &ClipRecord::source_language),
};

inline const RowDescriptor kClipApp{
    "clip_apps",
    column("id", &ClipAppRecord::id),
    column("macos", &ClipAppRecord::macos),
    column("windows", &ClipAppRecord::windows),
    column("linux", &ClipAppRecord::linux),
    column("android", &ClipAppRecord::android),
    column("ios", &ClipAppRecord::ios),
};

inline const RowDescriptor kClipSite{
    "clip_sites",
    column("id", &ClipSiteRecord::id),
    column("url", &ClipSiteRecord::url),
};

inline const RowDescriptor kClipDevice{
    "clip_devices",
    column("id", &ClipDeviceRecord::id),
    column("name", &ClipDeviceRecord::name),
    column("model", &ClipDeviceRecord::model),
    column("os", &ClipDeviceRecord::os),
    column("type", &ClipDeviceRecord::type),
};

inline const RowDescriptor kClipSender{
    "clip_senders",
    column("id", &ClipSenderRecord::id),
    column("type", &ClipSenderRecord::type),
    column("phone", &ClipSenderRecord::phone),
    column("email", &ClipSenderRecord::email),
};

inline const RowDescriptor kHistoryIndex{
    "history_index",
    column("id", &HistoryIndexRecord::id),
    column("type", &HistoryIndexRecord::type),
    column("created_at", &HistoryIndexRecord::created_at),
    column("updated_at", &HistoryIndexRecord::updated_at),
    column("pinned_at", &HistoryIndexRecord::pinned_at),
    column("source_app_id", &HistoryIndexRecord::source_app_id),
    column("source_site_id", &HistoryIndexRecord::source_site_id),
    column("source_device_id", &HistoryIndexRecord::source_device_id),
    column("source_sender_id", &HistoryIndexRecord::source_sender_id),
    column("preview_type", &HistoryIndexRecord::preview_type),
    column("byte_size", &HistoryIndexRecord::byte_size),
    column("sync_intent", &HistoryIndexRecord::sync_intent),
};

inline const RowDescriptor kDoc{
    "docs",
    column("id", &DocRecord::id),
    column("title", &DocRecord::title),
    column("tags", &DocRecord::tags),
    column("metadata", &DocRecord::metadata),
    column("current_snapshot_id", &DocRecord::current_snapshot_id),
    column("revision", &DocRecord::revision),
    column("device_id", &DocRecord::device_id),
};

inline const RowDescriptor kDocSnapshot{
    "doc_snapshots",
    column("id", &DocSnapshotRecord::id),
    column("doc_id", &DocSnapshotRecord::doc_id),
    column("bundle_id", &DocSnapshotRecord::bundle_id),
    column("created_at", &DocSnapshotRecord::created_at),
    column("source", &DocSnapshotRecord::source),
};

inline const RowDescriptor kTemplate{
    "templates",
    column("id", &TemplateRecord::id),
    column("name", &TemplateRecord::name),
    column("description", &TemplateRecord::description),
    column("category", &TemplateRecord::category),
    column("tags", &TemplateRecord::tags),
    column("revision", &TemplateRecord::revision),
    column("device_id", &TemplateRecord::device_id),
};

}  // namespace vantorel::kit::db::rows
