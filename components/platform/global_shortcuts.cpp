#include "components/platform/global_shortcuts.h"

namespace vantorel::platform {

std::string ShortcutError::to_string() const {
  const char* name = "AlreadyRegistered";
  switch (kind) {
    case Kind::AlreadyRegistered:
      name = "AlreadyRegistered";
      break;
    case Kind::NotRegistered:
      name = "NotRegistered";
      break;
    case Kind::Refused:
      name = "Refused";
      break;
  }
  return std::string(name) + "(" + accelerator + ")";
}

}  // namespace vantorel::platform
