#include "components/platform/notifications.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::platform {

namespace {

using K = NotificationError::Kind;

constexpr base::error::KindTable<K, K::Failed> kKinds{{
    {K::NotPermitted, "NotPermitted"},
    {K::Failed, "Failed"},
}};

}  // namespace

std::string NotificationError::to_string() const {
  if (kind == Kind::NotPermitted) return std::string(kKinds.name(kind));
  return base::error::wrapped_text(kKinds.name(kind), detail);
}

std::string NotificationError::debug_string() const {
  if (kind == Kind::NotPermitted) return std::string(kKinds.name(kind));
  return base::error::quoted_debug(kKinds.name(kind), detail);
}

}  // namespace vantorel::platform
