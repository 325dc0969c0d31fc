#include "components/platform/headless/window_list.h"

#include <utility>

namespace vantorel::platform::headless {

std::optional<std::vector<WindowListEntry>> WindowList::on_screen_windows() {
  std::lock_guard lock(mutex_);
  ++queries_;
  return windows_;
}

void WindowList::set_windows(std::optional<std::vector<WindowListEntry>> windows) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
}

std::uint64_t WindowList::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

}  // namespace vantorel::platform::headless
