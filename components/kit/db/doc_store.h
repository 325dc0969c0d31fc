#pragma once

// DocStore: the docs of clips.db with their snapshot rows and timeline rows. A doc is stored by
// revision: a write whose revision is not above the stored one leaves the row alone. The doc
// writes and delete_doc run in one "BEGIN IMMEDIATE" transaction without retry, so a busy file
// is returned to the caller; reads are retried while the file is busy.
//
// Errors: Database (a runner's failure), unless a method says more. A cheap value over the
// file's shared state (see ClipDbStore); thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "components/clip/clip_source.h"
#include "components/kit/db/store.h"

namespace vantorel::kit::file::doc {
struct ClipDoc;
}  // namespace vantorel::kit::file::doc

namespace vantorel::kit::db {

class DocStore : public ClipDbStore {
 public:
  using ClipDbStore::ClipDbStore;

  // Stores the doc's row by revision (a stored revision equal or higher leaves everything
  // alone: Unchanged), its new snapshot rows and its timeline row, and the given device's row,
  // in one transaction. A device id naming no stored device is written as NULL.
  // Errors: Query (the doc's tags or metadata cannot be written as JSON; no SQL runs), Database.
  Task<UpsertOutcome> upsert_doc_tx(file::doc::ClipDoc doc, clip::ClipDevice device,
                                    std::optional<std::string> preview_type, std::int64_t byte_size,
                                    SyncIntent sync_intent) const;
  // Turns the clip `clip_id` into the doc in one transaction: as upsert_doc_tx (snapshots and
  // timeline row written whatever the revision outcome; the doc takes the clip's pin), then the
  // clip's row and timeline row are deleted. Fails, changing nothing, when the clip row is gone.
  Task<UpsertOutcome> upgrade_clip_to_doc_tx(file::doc::ClipDoc doc, clip::ClipDevice device,
                                             std::optional<std::string> preview_type,
                                             std::int64_t byte_size, SyncIntent sync_intent,
                                             std::string clip_id) const;
  // Deletes the doc (its snapshots by the cascade) and its timeline row, and writes an
  // unconfirmed tombstone stamped now, whether or not the doc existed. Returns the docs rows
  // deleted.
  Task<std::uint64_t> delete_doc(std::string id) const;
  Task<std::optional<DocRecord>> query_doc_by_id(std::string id) const;

  // The version rule on the caller's transaction: insert (Inserted, now), update when the stored
  // revision is lower (Updated, now), else (Unchanged, stored updated_at or 0).
  SqlResult<UpsertOutcome> upsert_doc_record_tx(Connection& conn, const NewDocRecord& record,
                                                std::int64_t incoming_revision) const;
  // The bundle ids of the doc's snapshot rows.
  static SqlResult<std::unordered_set<std::string>> get_existing_snapshot_ids(Connection& conn,
                                                                              std::string_view id);

 private:
  // The two doc writes share their steps; an upgrade names the clip it replaces.
  Task<UpsertOutcome> write_doc(file::doc::ClipDoc doc, clip::ClipDevice device,
                                std::optional<std::string> preview_type, std::int64_t byte_size,
                                SyncIntent sync_intent,
                                std::optional<std::string> upgraded_clip_id) const;
};

}  // namespace vantorel::kit::db
