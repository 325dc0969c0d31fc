#include "components/platform/tray.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::platform {

namespace {

using K = TrayError::Kind;

constexpr base::error::KindTable<K, K::InvalidMenu> kKinds{{
    {K::AlreadyExists, "AlreadyExists"},
    {K::NotFound, "NotFound"},
    {K::InvalidIcon, "InvalidIcon"},
    {K::InvalidMenu, "InvalidMenu"},
}};

}  // namespace

std::string TrayError::to_string() const {
  return base::error::wrapped_text(kKinds.name(kind), detail);
}

std::string TrayError::debug_string() const {
  return base::error::quoted_debug(kKinds.name(kind), detail);
}

}  // namespace vantorel::platform
