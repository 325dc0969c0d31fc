#pragma once

// The window server's list of on-screen windows of every application (desktop elements left
// out), front to back, with the values it reports for each. A value the server does not give for
// a window is absent, so callers can apply their own rules for incomplete entries.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/platform/geometry.h"

namespace vantorel::platform {

struct WindowListEntry {
  std::optional<std::int32_t> number;  // the window server's window number
  std::optional<std::string> name;     // the window title
  std::optional<std::int32_t> owner_pid;
  std::optional<std::string> owner_name;
  std::optional<Rect> bounds;  // points, top-left origin
  std::optional<std::int32_t> layer;
  std::optional<double> alpha;
  std::optional<std::int32_t> is_onscreen;
  friend bool operator==(const WindowListEntry&, const WindowListEntry&) = default;
};

// Thread-safe; each call reads the window server afresh.
class WindowList {
 public:
  virtual ~WindowList() = default;

  // nullopt when the window server gives no list at all.
  virtual std::optional<std::vector<WindowListEntry>> on_screen_windows() = 0;
};

}  // namespace vantorel::platform
