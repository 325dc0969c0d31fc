#include "components/platform/windows.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::platform {

namespace {

using K = WindowError::Kind;

constexpr base::error::KindTable<K, K::InvalidConfig> kKinds{{
    {K::NotFound, "NotFound"},
    {K::AlreadyExists, "AlreadyExists"},
    {K::InvalidConfig, "InvalidConfig"},
}};

}  // namespace

std::string WindowError::to_string() const {
  return base::error::wrapped_text(kKinds.name(kind), detail);
}

std::string WindowError::debug_string() const {
  return base::error::quoted_debug(kKinds.name(kind), detail);
}

}  // namespace vantorel::platform
