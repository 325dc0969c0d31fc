#pragma once

// The retry rule for work that failed because the database file was busy or locked: the whole
// attempt runs again after a growing pause. Pure functions; thread-safe.

#include <chrono>
#include <string_view>

#include "components/foundation/database/error.h"

namespace vantorel::foundation::database {

// How often and how patiently a busy or locked attempt is repeated. The default is the rule every
// store uses: at most 3 attempts, 50 ms and then 100 ms apart.
struct RetryPolicy {
  std::chrono::milliseconds first_delay{50};
  std::chrono::milliseconds max_delay{1000};
  double factor = 2.0;
  int max_retries = 2;  // retries after the first attempt
};

// The pause after `delay`: delay × factor rounded to the nearest millisecond, at most max_delay.
std::chrono::milliseconds next_delay(const RetryPolicy& policy, std::chrono::milliseconds delay);

// True when the message (ASCII letters compared without case) mentions "busy" or "locked"; this
// covers SQLite's "database is locked" and "database is busy".
bool msg_has_busy_locked(std::string_view message);

// True for failures worth another attempt: a statement that SQLite failed with a busy or locked
// message, and a pooled-connection interaction whose text says so. Everything else is final.
bool is_retryable(const Error& error);

}  // namespace vantorel::foundation::database
