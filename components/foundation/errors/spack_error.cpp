#include "components/foundation/errors/spack_error.h"

#include "components/base/error/kind_table.h"

namespace vantorel::foundation::errors {

namespace {

using K = SpackError::Kind;

constexpr base::error::KindTable<K, K::QrPng> kKinds{{
    {K::Core, "Core"},
    {K::QrSvg, "QrSvg"},
    {K::QrPng, "QrPng"},
}};

}  // namespace

std::string SpackError::to_string() const {
  return base::error::wrapped_text(kKinds.name(kind), inner);
}

std::string SpackError::debug_string() const {
  return base::error::wrapped_debug(kKinds.name(kind), inner_debug);
}

}  // namespace vantorel::foundation::errors
