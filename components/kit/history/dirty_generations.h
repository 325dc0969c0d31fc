#pragma once

// The dirty marks of search entries: which items of a clips.db may have a stale entry in the
// search index, each with the generation of its latest mark. An operation that changes what an
// entry carries marks the item, makes its change and rewrites the entry, and only then clears
// the mark with the generation its own mark returned; a clear with an older generation removes
// nothing, so the mark of the last operation stays until that operation has rewritten the entry.
// Marks are rows of clips.db and outlive the process. Only the process that holds the search
// index clears marks; elsewhere they stay for it.
//
// Both calls take their handle by value and keep it for their whole run; any number may run at
// once, also for the same item. Neither looks at the restart flag.

#include <cstdint>
#include <string>

#include "components/kit/db/clip_database.h"
#include "components/kit/history/history_task.h"

namespace vantorel::kit::history {

// Marks `id` dirty and returns the generation of this mark: one more than the last generation
// handed out in the file, every call a new one. Errors: Database (nothing is left changed).
Task<std::uint64_t> mark_reindex_dirty(db::ClipDatabase db, std::string id);

// Removes the mark of `id` when it still carries `generation`; true when a mark was removed.
// Without the search index (`owns_index` false) nothing is done and the result is false.
// Errors: Database.
Task<bool> clear_reindex_dirty_if_generation(db::ClipDatabase db, bool owns_index, std::string id,
                                             std::uint64_t generation);

}  // namespace vantorel::kit::history
