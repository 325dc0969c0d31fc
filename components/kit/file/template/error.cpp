#include "components/kit/file/template/error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"

namespace vantorel::kit::file::template_ {

namespace {

using C = foundation::errors::ClipErrorCode;
using K = TemplateError::Kind;

struct KindRow {
  K kind;
  std::string_view name;
  C code;  // by the template rule
};

constexpr base::error::KindTable<K, K::Other, KindRow> kKinds{{
    {K::Other, "Other", C::Internal},
}};

}  // namespace

std::string TemplateError::debug_string() const {
  return base::error::quoted_debug(kKinds.name(kind()), text_);
}

foundation::errors::ClipErrorCode template_error_code(const TemplateError& error) {
  return kKinds[error.kind()].code;
}

foundation::errors::Error to_kit_error(const TemplateError& error) {
  return foundation::errors::Error::wrap<foundation::errors::ErrorKind::Template>(
      error, template_error_code(error));
}

}  // namespace vantorel::kit::file::template_
