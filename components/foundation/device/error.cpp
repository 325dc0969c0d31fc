#include "components/foundation/device/error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::foundation::device {

namespace {

using K = Error::Kind;

constexpr base::error::KindTable<K, K::Unknown> kKinds{{
    {K::Database, "Database"},
    {K::Io, "Io"},
    {K::Unknown, "Unknown"},
}};

}  // namespace

std::string Error::to_string() const {
  return base::error::wrapped_text(kKinds.name(kind),
                                   kind == Kind::Database ? store.to_string() : detail);
}

std::string Error::debug_string() const {
  if (kind == Kind::Database) return base::error::wrapped_debug("Database", store.debug_string());
  return base::error::quoted_debug(kKinds.name(kind), detail);
}

errors::Error to_kit_error(const Error& error) {
  return errors::Error::wrap<errors::ErrorKind::Device>(error);
}

}  // namespace vantorel::foundation::device
