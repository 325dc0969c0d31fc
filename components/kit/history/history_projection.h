#pragma once

// Stored entities shown as clip items of the timeline. A doc bundle becomes the clip item of its
// current snapshot's clip, with the doc's own times; the search index's full rebuild indexes docs
// through it. Blocks on the file system (it reads the doc file and the snapshot bundle); run it
// on the blocking pool. Stateless; thread-safe.

#include <expected>

#include "components/foundation/errors/error.h"
#include "components/kit/file/doc/bundle.h"
#include "components/kit/history/history_item.h"

namespace vantorel::kit::history {

// The clip item of the doc's current snapshot: previews and summary of that clip, created_at and
// updated_at of the doc, never pinned. Errors: Doc when the doc file or the current snapshot's
// bundle cannot be read; Bundle when the snapshot's clip cannot be loaded from its bundle.
std::expected<ClipHistoryItem, foundation::errors::Error> to_history_item(
    const file::doc::ClipDocBundle& bundle);

}  // namespace vantorel::kit::history
