#pragma once

// What the history reads of an item's alias and folder, so that a rewritten search entry keeps
// them: the alias store and the folder store implement these, and the history holds them without
// knowing either store. Implementations are thread-safe and shared; a call keeps whatever it
// needs alive until it completes (the caller holds a shared pointer to the source meanwhile).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "components/foundation/errors/error.h"
#include "components/kit/history/history_task.h"

namespace vantorel::kit::history {

using ItemTextMap = std::unordered_map<std::string, std::string>;

// How an alias that another item holds is bound: taken over, or made unique with a suffix.
enum class AliasConflictStrategy : std::uint8_t { Replace = 0, AutoSuffix = 1 };

// What binding an alias did; `conflict` says another item held it.
struct AliasUpsertOutcome {
  std::string alias;
  bool conflict = false;
};

class AliasMapSource {
 public:
  virtual ~AliasMapSource() = default;
  // The map from item id to its alias (may be cached for a short time); none when no map is
  // available. Errors: whatever the store fails with when it cannot be read.
  virtual Task<std::optional<ItemTextMap>> get_alias_map_cached() = 0;
  // Binds `alias` to `item_id`. The default refuses with Unsupported (a source that only reads).
  virtual Task<AliasUpsertOutcome> upsert_alias_with_strategy(std::string alias,
                                                              std::string item_id,
                                                              AliasConflictStrategy strategy) {
    (void)alias, (void)item_id, (void)strategy;
    co_return std::unexpected(foundation::errors::Error::unsupported("alias writes"));
  }
};

class FolderMapSource {
 public:
  virtual ~FolderMapSource() = default;
  // The map from item id to the id of the folder that holds it; none when no map is available.
  // Errors: whatever the store fails with when it cannot be read.
  virtual Task<std::optional<ItemTextMap>> get_folder_ids_map() = 0;
  // Puts the item into the folder. The default refuses with Unsupported (a source that only
  // reads).
  virtual Task<void> place_item_to_folder(std::string item_id, std::string folder_id) {
    (void)item_id, (void)folder_id;
    co_return std::unexpected(foundation::errors::Error::unsupported("folder writes"));
  }
  // Removes the item from every folder. The default refuses with Unsupported.
  virtual Task<void> remove_item_from_all_folders(std::string item_id) {
    (void)item_id;
    co_return std::unexpected(foundation::errors::Error::unsupported("folder writes"));
  }
};

}  // namespace vantorel::kit::history
