#include "components/platform/headless/screens.h"

#include <utility>

namespace vantorel::platform::headless {

namespace {

bool contains(const Monitor& m, PhysicalPosition p) {
  const std::int64_t x0 = m.position.x, y0 = m.position.y;
  return p.x >= x0 && p.y >= y0 && p.x < x0 + static_cast<std::int64_t>(m.size.width) &&
         p.y < y0 + static_cast<std::int64_t>(m.size.height);
}

}  // namespace

Screens::Screens() {
  monitors_.push_back(Monitor{.name = "Headless",
                              .position = {0, 0},
                              .size = {1920, 1080},
                              .work_area_position = {0, 25},
                              .work_area_size = {1920, 1055},
                              .scale_factor = 1.0});
}

std::vector<Monitor> Screens::monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

std::optional<Monitor> Screens::primary_monitor() {
  std::lock_guard lock(mutex_);
  if (monitors_.empty()) return std::nullopt;
  return monitors_.front();
}

PhysicalPosition Screens::cursor_position() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

void Screens::set_monitors(std::vector<Monitor> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void Screens::set_cursor_position(PhysicalPosition position) {
  std::lock_guard lock(mutex_);
  cursor_ = position;
}

std::optional<Monitor> Screens::monitor_at(PhysicalPosition point) const {
  std::lock_guard lock(mutex_);
  for (const auto& m : monitors_) {
    if (contains(m, point)) return m;
  }
  if (monitors_.empty()) return std::nullopt;
  return monitors_.front();
}

}  // namespace vantorel::platform::headless
