#include "components/platform/notifications.h"

namespace vantorel::platform {

std::string NotificationError::to_string() const {
  if (kind == Kind::NotPermitted) return "NotPermitted";
  return "Failed: " + detail;
}

}  // namespace vantorel::platform
