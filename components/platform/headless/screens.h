#pragma once

// Headless monitors: one 1920 x 1080 monitor at scale 1 named "Headless" unless a test sets
// others, and a pointer that stays where it is put. Thread-safe.

#include <mutex>
#include <vector>

#include "components/platform/screens.h"

namespace vantorel::platform::headless {

class Screens final : public platform::Screens {
 public:
  Screens();

  std::vector<Monitor> monitors() override;
  std::optional<Monitor> primary_monitor() override;
  PhysicalPosition cursor_position() override;

  // Scripting: the first monitor is the primary one.
  void set_monitors(std::vector<Monitor> monitors);
  void set_cursor_position(PhysicalPosition position);

  // The monitor that contains `point`, else the primary one (nullopt without monitors).
  std::optional<Monitor> monitor_at(PhysicalPosition point) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Monitor> monitors_;
  PhysicalPosition cursor_;
};

}  // namespace vantorel::platform::headless
