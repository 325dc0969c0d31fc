#pragma once

// TombstoneStore: deletes that leave a tombstone for synchronisation, and the tombstone
// lifecycle (confirmed by the cloud, pruned a week later). Writes run in one retried
// transaction; id lists are cleared of repeats and bound at most 900 per statement, and an
// empty list runs no SQL.
//
// Errors: Database (a runner's failure). A cheap value over the file's shared state (see
// ClipDbStore); thread-safe.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "components/kit/db/store.h"

namespace vantorel::kit::db {

class TombstoneStore : public ClipDbStore {
 public:
  using ClipDbStore::ClipDbStore;

  // Ids of a live tombstone: unconfirmed, or deleted less than this long ago.
  static constexpr std::int64_t kTombstoneTtlMillis = 604'800'000;  // 7 days

  // Deletes the clips row and (best effort) the timeline row, and writes (or renews) an
  // unconfirmed tombstone stamped now whose kind is the item's timeline type ("clip" without a
  // row).
  Task<void> delete_tombstoned(std::string id) const;
  Task<void> delete_by_ids_tombstoned(std::vector<std::string> ids) const;
  // Marks the tombstone confirmed; returns 1, or 0 without a tombstone.
  Task<std::uint64_t> confirm_tombstone(std::string id) const;
  // Removes confirmed tombstones deleted at least 7 days ago; returns how many.
  Task<std::uint64_t> prune_expired_tombstones() const;
  // The ids among `ids` with a live tombstone of kind "clip" (of any kind).
  Task<std::unordered_set<std::string>> query_deleted_clip_ids(std::vector<std::string> ids) const;
  Task<std::unordered_set<std::string>> query_tombstoned_ids(std::vector<std::string> ids) const;
};

}  // namespace vantorel::kit::db
