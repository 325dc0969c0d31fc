#include "components/platform/event_tap.h"

namespace vantorel::platform {

std::string EventTapError::to_string() const {
  return kind == Kind::TapRefused ? "TapRefused" : "NoRunLoopSource";
}

}  // namespace vantorel::platform
