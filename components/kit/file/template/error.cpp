#include "components/kit/file/template/error.h"

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/foundation/errors/code_rules.h"

namespace vantorel::kit::file::template_ {

namespace {

using C = foundation::errors::ClipErrorCode;
using K = TemplateError::Kind;

// The template rule.
constexpr base::error::KindTable<K, K::Other, foundation::errors::KindCode<K>> kKinds{{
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
