#pragma once

// The schema of clips.db: its 19 embedded migrations, oldest first, and the greatest version
// among them. The file holds index data only (the content of a clip, doc or template lives in
// its bundle directory):
// - clips and their source dimensions: `clips`, `clip_apps`, `clip_sites`, `clip_devices`,
//   `clip_senders`;
// - docs and templates: `docs`, `doc_snapshots`, `templates`;
// - the timeline `history_index`, one row per clip, doc and template, from which every listing,
//   page, count, pin and storage figure is read without joining `clips`;
// - deletions: `tombstones`; search marks: `search_reindex_dirty`, `search_index_state`;
// - the retention preference: `retention_policy`.
//
// Constants only; thread-safe.

#include <optional>
#include <string>

#include "components/foundation/database/migrations.h"

namespace vantorel::kit::db {

// Every migration runs in its own transaction. "2026-06-29-000000_clean_schema_baseline"
// rebuilds tables and so runs with foreign-key enforcement switched off around its transaction.
const foundation::database::EmbeddedMigrations& clip_db_migrations();

// The greatest migration version (the name's part before the first "_" without its dashes),
// compared as text byte by byte; nullopt when the list is empty. No database access.
std::optional<std::string> max_migration_version(
    const foundation::database::EmbeddedMigrations& migrations);

}  // namespace vantorel::kit::db
