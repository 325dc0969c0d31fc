#include "components/platform/global_shortcuts.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::platform {

namespace {

using K = ShortcutError::Kind;

constexpr base::error::KindTable<K, K::Refused> kKinds{{
    {K::AlreadyRegistered, "AlreadyRegistered"},
    {K::NotRegistered, "NotRegistered"},
    {K::Refused, "Refused"},
}};

}  // namespace

std::string ShortcutError::to_string() const {
  return base::error::wrapped_debug(kKinds.name(kind), accelerator);
}

std::string ShortcutError::debug_string() const {
  return base::error::quoted_debug(kKinds.name(kind), accelerator);
}

}  // namespace vantorel::platform
