#pragma once

// TemplateStore: the templates of clips.db with their timeline rows. The writes run in one
// "BEGIN IMMEDIATE" transaction without retry, so a busy file is returned to the caller; reads
// are retried while the file is busy.
//
// Errors: Database (a runner's failure; a stored id on insert or an unknown id on update
// included). A cheap value over the file's shared state (see ClipDbStore); thread-safe.

#include <cstdint>
#include <optional>
#include <string>

#include "components/clip/clip_source.h"
#include "components/kit/db/store.h"

namespace vantorel::kit::db {

class TemplateStore : public ClipDbStore {
 public:
  using ClipDbStore::ClipDbStore;

  // Inserts the row (a stored id fails) and upserts its timeline row (created_at = updated_at =
  // now); records the device. Returns the stored row.
  Task<TemplateRecord> insert_template(clip::ClipDevice device, TemplateRecord record,
                                       std::int64_t byte_size, SyncIntent sync_intent) const;
  // Updates the stored row (an unknown id fails), then sets the timeline row's updated_at to
  // now and its byte_size and sync_intent to the given values.
  Task<TemplateRecord> update_template(clip::ClipDevice device, TemplateRecord record,
                                       std::int64_t byte_size, SyncIntent sync_intent) const;
  // Deletes the template and its timeline row, and writes an unconfirmed tombstone stamped now,
  // whether or not the template existed. Returns the templates rows deleted.
  Task<std::uint64_t> delete_template(std::string id) const;
  Task<std::optional<TemplateRecord>> query_template_by_id(std::string id) const;

 private:
  Task<TemplateRecord> write_template(bool insert, clip::ClipDevice device, TemplateRecord record,
                                      std::int64_t byte_size, SyncIntent sync_intent) const;
};

}  // namespace vantorel::kit::db
