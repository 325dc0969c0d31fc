#include "components/base/codec/codec_error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::base {

namespace {

using K = CodecError::Kind;

constexpr error::KindTable<K, K::Internal> kKinds{{
    {K::Truncated, "Truncated"},
    {K::Corrupt, "Corrupt"},
    {K::LimitExceeded, "LimitExceeded"},
    {K::Unsupported, "Unsupported"},
    {K::Internal, "Internal"},
}};

}  // namespace

std::string CodecError::to_string() const { return error::wrapped_text(kKinds.name(kind), detail); }

std::string CodecError::debug_string() const {
  return error::quoted_debug(kKinds.name(kind), detail);
}

}  // namespace vantorel::base
