#include "components/kit/db/error.h"

#include "components/base/error/kind_table.h"
#include "components/foundation/errors/code_rules.h"

namespace vantorel::kit::db {

namespace {

using C = foundation::errors::ClipErrorCode;
using K = Error::Kind;

constexpr base::error::KindTable<K, K::Json, foundation::errors::KindCode<K>> kCodes{{
    {K::Database, "Database", C::Internal},
    {K::Query, "Query", C::Internal},
    {K::Count, "Count", C::Internal},
    {K::InvalidClipSenderEmail, "InvalidClipSenderEmail", C::CorruptData},
    {K::InvalidClipSenderPhone, "InvalidClipSenderPhone", C::CorruptData},
    {K::InvalidClipSenderType, "InvalidClipSenderType", C::CorruptData},
    {K::InvalidClipSenderId, "InvalidClipSenderId", C::CorruptData},
    {K::InvalidClipAppRecord, "InvalidClipAppRecord", C::CorruptData},
    {K::InvalidClipItemType, "InvalidClipItemType", C::CorruptData},
    {K::Json, "Json", C::SerializationError},
}};

}  // namespace

foundation::errors::ClipErrorCode clip_error_code(const Error& error) {
  return kCodes[error.kind()].code;
}

foundation::errors::Error to_kit_error(const Error& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Database>(
      error, clip_error_code(error));
}

}  // namespace vantorel::kit::db
