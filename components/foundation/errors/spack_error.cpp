#include "components/foundation/errors/spack_error.h"

#include <string_view>

namespace vantorel::foundation::errors {

namespace {

std::string_view name(SpackError::Kind kind) {
  switch (kind) {
    case SpackError::Kind::Core:
      return "Core";
    case SpackError::Kind::QrSvg:
      return "QrSvg";
    case SpackError::Kind::QrPng:
      return "QrPng";
  }
  return "Core";
}

}  // namespace

std::string SpackError::to_string() const { return std::string(name(kind)) + ": " + inner; }

std::string SpackError::debug_string() const {
  return std::string(name(kind)) + "(" + inner_debug + ")";
}

}  // namespace vantorel::foundation::errors
