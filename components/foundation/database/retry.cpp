#include "components/foundation/database/retry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "components/base/text/ascii.h"

namespace vantorel::foundation::database {

std::chrono::milliseconds next_delay(const RetryPolicy& policy, std::chrono::milliseconds delay) {
  const double grown = std::round(static_cast<double>(delay.count()) * policy.factor);
  const double capped = std::min(grown, static_cast<double>(policy.max_delay.count()));
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::max(0.0, capped)));
}

bool msg_has_busy_locked(std::string_view message) {
  const std::string lower = base::text::ascii_lowercase(message);
  return lower.find("locked") != std::string::npos || lower.find("busy") != std::string::npos;
}

bool is_retryable(const Error& error) {
  switch (error.kind) {
    case Error::Kind::Query:
      return error.is_sqlite_error() && msg_has_busy_locked(error.detail);
    case Error::Kind::PoolInteract:
      return msg_has_busy_locked(error.detail);
    default:
      return false;
  }
}

}  // namespace vantorel::foundation::database
