#pragma once

// The process-wide gate that keeps the retention run apart from the other changes of the
// history: the retention run, clip upserts, pins, imports and deletions of cloud and nearby sync,
// deletion by filter, folder and alias changes each hold it for the length of their work, so a
// retention pass never deletes what another writer is about to keep, or the reverse.
//
// One asynchronous mutex with a single holder and no data, created unlocked on first use and
// never destroyed. Waiters suspend (no thread blocks) and are admitted in arrival order; it is
// not re-entrant, so a holder releases it before calling anything that takes it again.

#include "components/base/async/mutex.h"

namespace vantorel::foundation {

base::AsyncMutex& retention_protection_gate();

}  // namespace vantorel::foundation
