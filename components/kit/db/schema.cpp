#include "components/kit/db/schema.h"

namespace vantorel::kit::db {

namespace {

using foundation::database::EmbeddedMigrations;
using foundation::database::Migration;

// --- 1 ------------------------------------------------------------------------------------------

constexpr const char* kClipsUp = R"sql(
CREATE TABLE clips (
  id TEXT NOT NULL PRIMARY KEY,
  source_app_id TEXT NULL,
  change_time BIGINT NOT NULL,
  change_count BIGINT NOT NULL,
  item_ids VARCHAR NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE TABLE clip_items (
  id TEXT NOT NULL PRIMARY KEY,
  type INTEGER NOT NULL CHECK(type IN (0, 1, 2)) DEFAULT 0,
  descriptor TEXT NOT NULL,
  size BIGINT NOT NULL,
  name TEXT NULL
);
CREATE TABLE clip_apps (
  id TEXT NOT NULL PRIMARY KEY,
  macos TEXT NULL,
  windows TEXT NULL,
  linux TEXT NULL
);
)sql";

constexpr const char* kClipsDown = R"sql(
DROP TABLE clip_apps;
DROP TABLE clip_items;
DROP TABLE clips;
)sql";

// --- 2 ------------------------------------------------------------------------------------------

constexpr const char* kDevicesAndSitesUp = R"sql(
ALTER TABLE clips ADD COLUMN source_site_id TEXT NULL;
ALTER TABLE clips ADD COLUMN source_device_id TEXT NULL;
CREATE TABLE clip_devices (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NOT NULL,
  model TEXT NOT NULL,
  os TEXT NOT NULL,
  type TEXT NOT NULL
);
CREATE TABLE clip_sites (
  id TEXT NOT NULL PRIMARY KEY,
  url TEXT NOT NULL
);
ALTER TABLE clip_apps ADD COLUMN android TEXT NULL;
ALTER TABLE clip_apps ADD COLUMN ios TEXT NULL;
)sql";

constexpr const char* kDevicesAndSitesDown = R"sql(
ALTER TABLE clip_apps DROP COLUMN ios;
ALTER TABLE clip_apps DROP COLUMN android;
DROP TABLE clip_sites;
DROP TABLE clip_devices;
ALTER TABLE clips DROP COLUMN source_device_id;
ALTER TABLE clips DROP COLUMN source_site_id;
)sql";

// --- 3 ------------------------------------------------------------------------------------------

constexpr const char* kSendersUp = R"sql(
ALTER TABLE clips ADD COLUMN source_sender_id TEXT NULL;
CREATE TABLE clip_senders (
  id TEXT NOT NULL PRIMARY KEY,
  type INTEGER NOT NULL CHECK(type IN (0, 1, 2)) DEFAULT 0,
  phone TEXT NULL,
  email TEXT NULL
);
)sql";

constexpr const char* kSendersDown = R"sql(
DROP TABLE clip_senders;
ALTER TABLE clips DROP COLUMN source_sender_id;
)sql";

// --- 4 ------------------------------------------------------------------------------------------

constexpr const char* kDeleteClipItemsUp = "DROP TABLE clip_items;";

constexpr const char* kDeleteClipItemsDown = R"sql(
CREATE TABLE clip_items (
  id TEXT NOT NULL PRIMARY KEY,
  type INTEGER NOT NULL CHECK(type IN (0, 1, 2)) DEFAULT 0,
  descriptor TEXT NOT NULL,
  size BIGINT NOT NULL,
  name TEXT NULL
);
)sql";

// --- 5 ------------------------------------------------------------------------------------------

constexpr const char* kPinnedAtUp = R"sql(
ALTER TABLE clips ADD COLUMN pinned_at BIGINT NULL;
CREATE INDEX idx_clips_pinned_at ON clips (pinned_at DESC);
)sql";

constexpr const char* kPinnedAtDown = R"sql(
DROP INDEX idx_clips_pinned_at;
ALTER TABLE clips DROP COLUMN pinned_at;
)sql";

// --- 6 ------------------------------------------------------------------------------------------

// Templates come first: a doc refers to its template.
constexpr const char* kDocsAndTemplatesUp = R"sql(
CREATE TABLE templates (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NULL,
  description TEXT NULL,
  category TEXT NULL,
  tags TEXT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  revision BIGINT NOT NULL DEFAULT 1,
  device_id TEXT NULL,
  sync_revision BIGINT NULL,
  last_sync_at BIGINT NULL,
  FOREIGN KEY (device_id) REFERENCES clip_devices(id)
);
CREATE INDEX idx_templates_updated_at ON templates (updated_at DESC);
CREATE INDEX idx_templates_created_at ON templates (created_at DESC);
CREATE INDEX idx_templates_category ON templates (category);
CREATE INDEX idx_templates_name ON templates (name);
CREATE TABLE docs (
  id TEXT NOT NULL PRIMARY KEY,
  title TEXT NULL,
  tags TEXT NULL,
  metadata TEXT NULL,
  current_snapshot_id TEXT NULL,
  template_id TEXT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  revision BIGINT NOT NULL DEFAULT 1,
  device_id TEXT NULL,
  sync_revision BIGINT NULL,
  last_sync_at BIGINT NULL,
  FOREIGN KEY (template_id) REFERENCES templates(id) ON DELETE SET NULL,
  FOREIGN KEY (device_id) REFERENCES clip_devices(id)
);
CREATE INDEX idx_docs_updated_at ON docs (updated_at DESC);
CREATE INDEX idx_docs_created_at ON docs (created_at DESC);
CREATE INDEX idx_docs_template_id ON docs (template_id);
CREATE INDEX idx_docs_title ON docs (title);
CREATE TABLE doc_snapshots (
  id TEXT NOT NULL PRIMARY KEY,
  doc_id TEXT NOT NULL,
  bundle_id TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  source TEXT NOT NULL,
  FOREIGN KEY (doc_id) REFERENCES docs(id) ON DELETE CASCADE
);
CREATE INDEX idx_doc_snapshots_doc_id ON doc_snapshots (doc_id);
CREATE INDEX idx_doc_snapshots_bundle_id ON doc_snapshots (bundle_id);
CREATE INDEX idx_doc_snapshots_created_at ON doc_snapshots (created_at DESC);
)sql";

constexpr const char* kDocsAndTemplatesDown = R"sql(
DROP INDEX idx_doc_snapshots_created_at;
DROP INDEX idx_doc_snapshots_bundle_id;
DROP INDEX idx_doc_snapshots_doc_id;
DROP TABLE doc_snapshots;
DROP INDEX idx_docs_title;
DROP INDEX idx_docs_template_id;
DROP INDEX idx_docs_created_at;
DROP INDEX idx_docs_updated_at;
DROP TABLE docs;
DROP INDEX idx_templates_name;
DROP INDEX idx_templates_category;
DROP INDEX idx_templates_created_at;
DROP INDEX idx_templates_updated_at;
DROP TABLE templates;
)sql";

// --- 7 ------------------------------------------------------------------------------------------

// content_type is left NULL: the program derives it.
constexpr const char* kHistoryIndexUp = R"sql(
CREATE TABLE history_index (
  id TEXT NOT NULL PRIMARY KEY,
  type TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  content_type TEXT NULL,
  pinned_at BIGINT NULL,
  source_app_id TEXT NULL,
  source_site_id TEXT NULL,
  source_device_id TEXT NULL,
  source_sender_id TEXT NULL
);
CREATE INDEX idx_history_index_updated_at ON history_index (updated_at DESC);
CREATE INDEX idx_history_index_created_at ON history_index (created_at DESC);
CREATE INDEX idx_history_index_type ON history_index (type);
CREATE INDEX idx_history_index_updated_at_id ON history_index (updated_at DESC, id DESC);
CREATE INDEX idx_history_index_content_type ON history_index (content_type);
CREATE INDEX idx_history_index_pinned_at ON history_index (pinned_at);
CREATE INDEX idx_history_index_source_app ON history_index (source_app_id);
INSERT INTO history_index (id, type, created_at, updated_at, content_type, pinned_at,
                           source_app_id, source_site_id, source_device_id, source_sender_id)
  SELECT id, 'clip', created_at, updated_at, NULL, pinned_at,
         source_app_id, source_site_id, source_device_id, source_sender_id
  FROM clips;
INSERT INTO history_index (id, type, created_at, updated_at)
  SELECT id, 'doc', created_at, updated_at FROM docs;
INSERT INTO history_index (id, type, created_at, updated_at)
  SELECT id, 'template', created_at, updated_at FROM templates;
)sql";

constexpr const char* kHistoryIndexDown = "DROP TABLE history_index;";

// --- 8 ------------------------------------------------------------------------------------------

constexpr const char* kClipsUpdatedAtIndexUp = R"sql(
CREATE INDEX idx_clips_updated_at ON clips (updated_at DESC);
CREATE INDEX idx_clips_updated_at_id ON clips (updated_at DESC, id DESC);
)sql";

constexpr const char* kClipsUpdatedAtIndexDown = R"sql(
DROP INDEX idx_clips_updated_at_id;
DROP INDEX idx_clips_updated_at;
)sql";

// --- 9 ------------------------------------------------------------------------------------------

// The pin already lives in history_index (pin and unpin wrote both in one transaction), so no
// data moves.
constexpr const char* kDropClipsPinnedAtUp = R"sql(
DROP INDEX idx_clips_pinned_at;
ALTER TABLE clips DROP COLUMN pinned_at;
)sql";

constexpr const char* kDropClipsPinnedAtDown = R"sql(
ALTER TABLE clips ADD COLUMN pinned_at BIGINT NULL;
CREATE INDEX idx_clips_pinned_at ON clips (pinned_at DESC);
)sql";

// --- 10 -----------------------------------------------------------------------------------------

constexpr const char* kSourceLanguageUp = "ALTER TABLE clips ADD COLUMN source_language TEXT NULL;";
constexpr const char* kSourceLanguageDown = "ALTER TABLE clips DROP COLUMN source_language;";

// --- 11 -----------------------------------------------------------------------------------------

constexpr const char* kSearchReindexDirtyUp = R"sql(
CREATE TABLE search_reindex_dirty (
  clip_id TEXT PRIMARY KEY,
  queued_at INTEGER NOT NULL CHECK (queued_at > 0)
);
)sql";

constexpr const char* kSearchReindexDirtyDown = "DROP TABLE IF EXISTS search_reindex_dirty;";

// --- 12 -----------------------------------------------------------------------------------------

constexpr const char* kDropContentTypeUp = R"sql(
DROP INDEX idx_history_index_content_type;
ALTER TABLE history_index DROP COLUMN content_type;
)sql";

constexpr const char* kDropContentTypeDown = R"sql(
ALTER TABLE history_index ADD COLUMN content_type TEXT NULL;
CREATE INDEX idx_history_index_content_type ON history_index (content_type);
)sql";

// --- 13 -----------------------------------------------------------------------------------------

constexpr const char* kPreviewTypeUp = R"sql(
ALTER TABLE history_index ADD COLUMN preview_type TEXT NULL;
CREATE INDEX idx_history_index_preview_type ON history_index (preview_type);
)sql";

constexpr const char* kPreviewTypeDown = R"sql(
DROP INDEX idx_history_index_preview_type;
ALTER TABLE history_index DROP COLUMN preview_type;
)sql";

// --- 14 -----------------------------------------------------------------------------------------

constexpr const char* kByteSizeUp =
    "ALTER TABLE history_index ADD COLUMN byte_size BIGINT NOT NULL DEFAULT 0;";
constexpr const char* kByteSizeDown = "ALTER TABLE history_index DROP COLUMN byte_size;";

// --- 15 -----------------------------------------------------------------------------------------

constexpr const char* kRetentionPolicyUp = R"sql(
CREATE TABLE retention_policy (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  policy_json TEXT NOT NULL,
  last_executed_at BIGINT NULL,
  updated_at BIGINT NOT NULL
);
)sql";

constexpr const char* kRetentionPolicyDown = "DROP TABLE retention_policy;";

// --- 16 -----------------------------------------------------------------------------------------

constexpr const char* kByteSizeIndexUp = R"sql(
CREATE INDEX idx_history_index_byte_size ON history_index (byte_size DESC, id DESC);
CREATE INDEX idx_history_index_type_byte_size ON history_index (type, byte_size DESC);
CREATE INDEX idx_history_index_preview_type_byte_size ON history_index (preview_type, byte_size);
)sql";

constexpr const char* kByteSizeIndexDown = R"sql(
DROP INDEX idx_history_index_preview_type_byte_size;
DROP INDEX idx_history_index_type_byte_size;
DROP INDEX idx_history_index_byte_size;
)sql";

// --- 17 -----------------------------------------------------------------------------------------

constexpr const char* kSourceDimensionIndexesUp = R"sql(
CREATE INDEX idx_history_index_source_device_byte_size
  ON history_index (source_device_id, byte_size);
CREATE INDEX idx_history_index_source_site_byte_size
  ON history_index (source_site_id, byte_size);
)sql";

constexpr const char* kSourceDimensionIndexesDown = R"sql(
DROP INDEX idx_history_index_source_site_byte_size;
DROP INDEX idx_history_index_source_device_byte_size;
)sql";

// --- 18 -----------------------------------------------------------------------------------------

// Columns are removed by rebuilding the table (create, copy the kept columns, drop, rename),
// and each rebuilt table's foreign keys and indexes are declared again.
//
// SQLite ignores a change of foreign_keys inside a transaction, so the two PRAGMA lines below do
// nothing by themselves: the migration is marked to run with enforcement switched off around its
// transaction. With enforcement on, dropping the old `docs` would delete every doc_snapshots row
// through the cascade, and copying docs and templates would check their device references.
constexpr const char* kCleanBaselineUp = R"sql(
PRAGMA foreign_keys = OFF;

DROP TABLE IF EXISTS deletions;
DROP TABLE IF EXISTS upload_outbox;

ALTER TABLE history_index ADD COLUMN sync_intent SMALLINT NOT NULL DEFAULT 0;
CREATE INDEX idx_history_index_type_sync_intent ON history_index (type, sync_intent);

CREATE TABLE tombstones (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  deleted_at BIGINT NOT NULL,
  cloud_confirmed BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE clips_new (
  id TEXT NOT NULL PRIMARY KEY,
  change_time BIGINT NOT NULL,
  change_count BIGINT NOT NULL,
  item_ids VARCHAR NOT NULL,
  source_language TEXT NULL
);
INSERT INTO clips_new (id, change_time, change_count, item_ids, source_language)
  SELECT id, change_time, change_count, item_ids, source_language FROM clips;
DROP TABLE clips;
ALTER TABLE clips_new RENAME TO clips;

CREATE TABLE docs_new (
  id TEXT NOT NULL PRIMARY KEY,
  title TEXT NULL,
  tags TEXT NULL,
  metadata TEXT NULL,
  current_snapshot_id TEXT NULL,
  revision BIGINT NOT NULL DEFAULT 1,
  device_id TEXT NULL,
  FOREIGN KEY (device_id) REFERENCES clip_devices(id)
);
INSERT INTO docs_new (id, title, tags, metadata, current_snapshot_id, revision, device_id)
  SELECT id, title, tags, metadata, current_snapshot_id, revision, device_id FROM docs;
DROP TABLE docs;
ALTER TABLE docs_new RENAME TO docs;
CREATE INDEX idx_docs_title ON docs (title);

CREATE TABLE templates_new (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NULL,
  description TEXT NULL,
  category TEXT NULL,
  tags TEXT NULL,
  revision BIGINT NOT NULL DEFAULT 1,
  device_id TEXT NULL,
  FOREIGN KEY (device_id) REFERENCES clip_devices(id)
);
INSERT INTO templates_new (id, name, description, category, tags, revision, device_id)
  SELECT id, name, description, category, tags, revision, device_id FROM templates;
DROP TABLE templates;
ALTER TABLE templates_new RENAME TO templates;
CREATE INDEX idx_templates_category ON templates (category);
CREATE INDEX idx_templates_name ON templates (name);

PRAGMA foreign_keys = ON;
)sql";

// Values of the dropped columns are not restored; `deletions` and `upload_outbox` are not made
// again.
constexpr const char* kCleanBaselineDown = R"sql(
PRAGMA foreign_keys = OFF;

CREATE TABLE templates_old (
  id TEXT NOT NULL PRIMARY KEY,
  name TEXT NULL,
  description TEXT NULL,
  category TEXT NULL,
  tags TEXT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  revision BIGINT NOT NULL DEFAULT 1,
  device_id TEXT NULL,
  sync_revision BIGINT NULL,
  last_sync_at BIGINT NULL,
  FOREIGN KEY (device_id) REFERENCES clip_devices(id)
);
INSERT INTO templates_old (id, name, description, category, tags, created_at, updated_at,
                           revision, device_id, sync_revision, last_sync_at)
  SELECT id, name, description, category, tags, 0, 0, revision, device_id, NULL, NULL
  FROM templates;
DROP TABLE templates;
ALTER TABLE templates_old RENAME TO templates;
CREATE INDEX idx_templates_updated_at ON templates (updated_at DESC);
CREATE INDEX idx_templates_created_at ON templates (created_at DESC);
CREATE INDEX idx_templates_category ON templates (category);
CREATE INDEX idx_templates_name ON templates (name);

CREATE TABLE docs_old (
  id TEXT NOT NULL PRIMARY KEY,
  title TEXT NULL,
  tags TEXT NULL,
  metadata TEXT NULL,
  current_snapshot_id TEXT NULL,
  template_id TEXT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  revision BIGINT NOT NULL DEFAULT 1,
  device_id TEXT NULL,
  sync_revision BIGINT NULL,
  last_sync_at BIGINT NULL,
  FOREIGN KEY (template_id) REFERENCES templates(id) ON DELETE SET NULL,
  FOREIGN KEY (device_id) REFERENCES clip_devices(id)
);
INSERT INTO docs_old (id, title, tags, metadata, current_snapshot_id, template_id, created_at,
                      updated_at, revision, device_id, sync_revision, last_sync_at)
  SELECT id, title, tags, metadata, current_snapshot_id, NULL, 0, 0, revision, device_id,
         NULL, NULL
  FROM docs;
DROP TABLE docs;
ALTER TABLE docs_old RENAME TO docs;
CREATE INDEX idx_docs_updated_at ON docs (updated_at DESC);
CREATE INDEX idx_docs_created_at ON docs (created_at DESC);
CREATE INDEX idx_docs_template_id ON docs (template_id);
CREATE INDEX idx_docs_title ON docs (title);

CREATE TABLE clips_old (
  id TEXT NOT NULL PRIMARY KEY,
  source_app_id TEXT NULL,
  change_time BIGINT NOT NULL,
  change_count BIGINT NOT NULL,
  item_ids VARCHAR NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  source_site_id TEXT NULL,
  source_device_id TEXT NULL,
  source_sender_id TEXT NULL,
  source_language TEXT NULL
);
INSERT INTO clips_old (id, source_app_id, change_time, change_count, item_ids, created_at,
                       updated_at, source_site_id, source_device_id, source_sender_id,
                       source_language)
  SELECT id, NULL, change_time, change_count, item_ids, 0, 0, NULL, NULL, NULL, source_language
  FROM clips;
DROP TABLE clips;
ALTER TABLE clips_old RENAME TO clips;
CREATE INDEX idx_clips_updated_at ON clips (updated_at DESC);
CREATE INDEX idx_clips_updated_at_id ON clips (updated_at DESC, id DESC);

DROP TABLE tombstones;

DROP INDEX idx_history_index_type_sync_intent;
CREATE TABLE history_index_old (
  id TEXT NOT NULL PRIMARY KEY,
  type TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  pinned_at BIGINT NULL,
  source_app_id TEXT NULL,
  source_site_id TEXT NULL,
  source_device_id TEXT NULL,
  source_sender_id TEXT NULL,
  preview_type TEXT NULL,
  byte_size BIGINT NOT NULL DEFAULT 0
);
INSERT INTO history_index_old (id, type, created_at, updated_at, pinned_at, source_app_id,
                               source_site_id, source_device_id, source_sender_id, preview_type,
                               byte_size)
  SELECT id, type, created_at, updated_at, pinned_at, source_app_id, source_site_id,
         source_device_id, source_sender_id, preview_type, byte_size
  FROM history_index;
DROP TABLE history_index;
ALTER TABLE history_index_old RENAME TO history_index;
CREATE INDEX idx_history_index_updated_at ON history_index (updated_at DESC);
CREATE INDEX idx_history_index_created_at ON history_index (created_at DESC);
CREATE INDEX idx_history_index_type ON history_index (type);
CREATE INDEX idx_history_index_updated_at_id ON history_index (updated_at DESC, id DESC);
CREATE INDEX idx_history_index_pinned_at ON history_index (pinned_at);
CREATE INDEX idx_history_index_source_app ON history_index (source_app_id);
CREATE INDEX idx_history_index_preview_type ON history_index (preview_type);
CREATE INDEX idx_history_index_byte_size ON history_index (byte_size DESC, id DESC);
CREATE INDEX idx_history_index_type_byte_size ON history_index (type, byte_size DESC);
CREATE INDEX idx_history_index_preview_type_byte_size ON history_index (preview_type, byte_size);
CREATE INDEX idx_history_index_source_device_byte_size
  ON history_index (source_device_id, byte_size);
CREATE INDEX idx_history_index_source_site_byte_size
  ON history_index (source_site_id, byte_size);

PRAGMA foreign_keys = ON;
)sql";

// --- 19 -----------------------------------------------------------------------------------------

// Seeded above every existing mark (older marks hold Unix seconds), so generations handed out
// later are greater than any value already in search_reindex_dirty.
constexpr const char* kSearchIndexGenerationUp = R"sql(
CREATE TABLE search_index_state (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  dirty_generation INTEGER NOT NULL CHECK (dirty_generation >= 0),
  indexed_generation INTEGER NOT NULL CHECK (indexed_generation >= 0),
  CHECK (indexed_generation <= dirty_generation)
);
INSERT INTO search_index_state (id, dirty_generation, indexed_generation)
  SELECT 1, COALESCE((SELECT MAX(queued_at) FROM search_reindex_dirty), 0), 0;
)sql";

constexpr const char* kSearchIndexGenerationDown = "DROP TABLE IF EXISTS search_index_state;";

Migration migration(const char* name, const char* up, const char* down,
                    bool foreign_keys_off = false) {
  return Migration{.name = name,
                   .up = up,
                   .down = down,
                   .run_in_transaction = true,
                   .foreign_keys_off = foreign_keys_off};
}

}  // namespace

const EmbeddedMigrations& clip_db_migrations() {
  static const EmbeddedMigrations kMigrations(std::vector<Migration>{
      migration("2024-01-10-113947_clips", kClipsUp, kClipsDown),
      migration("2024-03-20-064910_devices_and_sites", kDevicesAndSitesUp, kDevicesAndSitesDown),
      migration("2024-05-16-080518_senders", kSendersUp, kSendersDown),
      migration("2024-06-24-132452_delete_clip_items", kDeleteClipItemsUp, kDeleteClipItemsDown),
      migration("2025-06-27-042211_add_pinned_at_to_clips", kPinnedAtUp, kPinnedAtDown),
      migration("2026-01-26-112156_add_docs_and_templates", kDocsAndTemplatesUp,
                kDocsAndTemplatesDown),
      migration("2026-03-20-000000_add_history_index", kHistoryIndexUp, kHistoryIndexDown),
      migration("2026-05-24-000000_add_clips_updated_at_index", kClipsUpdatedAtIndexUp,
                kClipsUpdatedAtIndexDown),
      migration("2026-05-30-000000_drop_clips_pinned_at", kDropClipsPinnedAtUp,
                kDropClipsPinnedAtDown),
      migration("2026-05-30-120000_add_source_language", kSourceLanguageUp, kSourceLanguageDown),
      migration("2026-06-02-000000_add_search_reindex_dirty", kSearchReindexDirtyUp,
                kSearchReindexDirtyDown),
      migration("2026-06-06-000000_drop_history_index_content_type", kDropContentTypeUp,
                kDropContentTypeDown),
      migration("2026-06-07-000000_add_history_index_preview_type", kPreviewTypeUp,
                kPreviewTypeDown),
      migration("2026-06-19-000000_add_history_index_byte_size", kByteSizeUp, kByteSizeDown),
      migration("2026-06-20-000000_add_retention_policy", kRetentionPolicyUp, kRetentionPolicyDown),
      migration("2026-06-21-000000_add_history_index_byte_size_index", kByteSizeIndexUp,
                kByteSizeIndexDown),
      migration("2026-06-28-000000_add_source_dimension_indexes", kSourceDimensionIndexesUp,
                kSourceDimensionIndexesDown),
      migration("2026-06-29-000000_clean_schema_baseline", kCleanBaselineUp, kCleanBaselineDown,
                /*foreign_keys_off=*/true),
      migration("2026-08-25-000000_add_search_index_generation", kSearchIndexGenerationUp,
                kSearchIndexGenerationDown),
  });
  return kMigrations;
}

std::optional<std::string> max_migration_version(const EmbeddedMigrations& migrations) {
  std::optional<std::string> best;
  for (const Migration& m : migrations.list()) {
    std::string version = foundation::database::migration_version(m.name);
    // std::string compares byte by byte, a prefix counting as smaller.
    if (!best || version > *best) best = std::move(version);
  }
  return best;
}

}  // namespace vantorel::kit::db
