#include "components/kit/file/doc/error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::doc {

namespace {

using C = foundation::errors::ClipErrorCode;
using K = Error::Kind;

struct KindRow {
  K kind;
  std::string_view name;
  C code;  // by the document rule
  bool reports_source;
};

constexpr base::error::KindTable<K, K::InvalidSnapshot, KindRow> kKinds{{
    {K::Json, "Json", C::SerializationError, true},
    {K::InvalidDocBundle, "InvalidDocBundle", C::CorruptData, false},
    {K::MissingSnapshotSource, "MissingSnapshotSource", C::CorruptData, false},
    {K::InvalidSnapshot, "InvalidSnapshot", C::CorruptData, false},
}};

}  // namespace

std::string_view kind_name(Error::Kind kind) { return kKinds.name(kind); }

bool Error::has_source() const { return kKinds[kind_].reports_source; }

std::string Error::to_string() const { return base::error::wrapped_text(kind_name(kind_), text_); }

std::string Error::debug_string() const {
  return base::error::quoted_debug(kind_name(kind_), text_);
}

foundation::errors::ClipErrorCode doc_error_code(const Error& error) {
  return kKinds[error.kind()].code;
}

foundation::errors::Error to_kit_error(const Error& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Doc>(error,
                                                                             doc_error_code(error));
}

}  // namespace vantorel::kit::file::doc
