#include "components/platform/drag_session.h"

namespace vantorel::platform {

std::string DragError::to_string() const {
  const char* name = "NoSourceView";
  switch (kind) {
    case Kind::NoSourceView:
      name = "NoSourceView";
      break;
    case Kind::NoPreviewImage:
      name = "NoPreviewImage";
      break;
    case Kind::NoItems:
      name = "NoItems";
      break;
  }
  return detail.empty() ? std::string(name) : std::string(name) + ": " + detail;
}

}  // namespace vantorel::platform
