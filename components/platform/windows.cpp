#include "components/platform/windows.h"

namespace vantorel::platform {

std::string WindowError::to_string() const {
  const char* name = "NotFound";
  switch (kind) {
    case Kind::NotFound:
      name = "NotFound";
      break;
    case Kind::AlreadyExists:
      name = "AlreadyExists";
      break;
    case Kind::InvalidConfig:
      name = "InvalidConfig";
      break;
  }
  return std::string(name) + ": " + detail;
}

}  // namespace vantorel::platform
