#include "components/base/codec/codec_error.h"

namespace vantorel::base {

std::string CodecError::to_string() const {
  const char* name = "Internal";
  switch (kind) {
    case Kind::Truncated:
      name = "Truncated";
      break;
    case Kind::Corrupt:
      name = "Corrupt";
      break;
    case Kind::LimitExceeded:
      name = "LimitExceeded";
      break;
    case Kind::Unsupported:
      name = "Unsupported";
      break;
    case Kind::Internal:
      break;
  }
  return std::string(name) + ": " + detail;
}

}  // namespace vantorel::base
