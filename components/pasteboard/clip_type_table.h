#pragma once

// The static type table as the clip model consults it. The clip model looks types up through
// its own clip::UtTypeTable interface; this adapter answers from the rows of
// uniform_type_identifiers.h, so a clip file's type, a descriptor's conformance and the
// type-table questions of the pasteboard bridge all come from one table.

#include "components/clip/ut_type.h"

namespace vantorel::pasteboard {

// The adapter over the static rows, built on first use and kept for the rest of the process.
// Immutable once built; thread-safe.
const clip::UtTypeTable& clip_type_table();

// Installs clip_type_table() as the clip model's process-wide table. Call it once at start-up,
// before other threads look types up; calling it again changes nothing.
void install_clip_type_table();

}  // namespace vantorel::pasteboard
