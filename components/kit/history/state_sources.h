#pragma once

// What the history reads of an item's alias and folder, so that a rewritten search entry keeps
// them: the alias store and the folder store implement these, and the history holds them without
// knowing either store. Implementations are thread-safe and shared; a call keeps whatever it
// needs alive until it completes (the caller holds a shared pointer to the source meanwhile).

#include <optional>
#include <string>
#include <unordered_map>

#include "components/kit/history/history_task.h"

namespace vantorel::kit::history {

using ItemTextMap = std::unordered_map<std::string, std::string>;

class AliasMapSource {
 public:
  virtual ~AliasMapSource() = default;
  // The map from item id to its alias (may be cached for a short time); none when no map is
  // available. Errors: whatever the store fails with when it cannot be read.
  virtual Task<std::optional<ItemTextMap>> get_alias_map_cached() = 0;
};

class FolderMapSource {
 public:
  virtual ~FolderMapSource() = default;
  // The map from item id to the id of the folder that holds it; none when no map is available.
  // Errors: whatever the store fails with when it cannot be read.
  virtual Task<std::optional<ItemTextMap>> get_folder_ids_map() = 0;
};

}  // namespace vantorel::kit::history
