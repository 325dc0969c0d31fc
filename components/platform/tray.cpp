#include "components/platform/tray.h"

namespace vantorel::platform {

std::string TrayError::to_string() const {
  const char* name = "AlreadyExists";
  switch (kind) {
    case Kind::AlreadyExists:
      name = "AlreadyExists";
      break;
    case Kind::NotFound:
      name = "NotFound";
      break;
    case Kind::InvalidIcon:
      name = "InvalidIcon";
      break;
    case Kind::InvalidMenu:
      name = "InvalidMenu";
      break;
  }
  return std::string(name) + ": " + detail;
}

}  // namespace vantorel::platform
