#pragma once

// The monitors attached to the machine and the pointer's position, in physical pixels of the
// global desktop space.

#include <optional>
#include <string>
#include <vector>

#include "components/platform/geometry.h"

namespace vantorel::platform {

struct Monitor {
  std::string name;
  PhysicalPosition position;  // top-left corner
  PhysicalSize size;
  PhysicalPosition work_area_position;  // the part not covered by the menu bar and the Dock
  PhysicalSize work_area_size;
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// Thread-safe; the answers describe the moment of the call.
class Screens {
 public:
  virtual ~Screens() = default;

  // Every monitor, the primary one first.
  virtual std::vector<Monitor> monitors() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual PhysicalPosition cursor_position() = 0;
};

}  // namespace vantorel::platform
