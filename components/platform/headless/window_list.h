#pragma once

// A headless window server list: whatever a test puts there (empty at first), returned as is.
// Thread-safe.

#include <mutex>
#include <optional>
#include <vector>

#include "components/platform/window_list.h"

namespace vantorel::platform::headless {

class WindowList final : public platform::WindowList {
 public:
  std::optional<std::vector<WindowListEntry>> on_screen_windows() override;

  // Scripting: nullopt makes the server answer with no list at all.
  void set_windows(std::optional<std::vector<WindowListEntry>> windows);
  std::uint64_t queries() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::vector<WindowListEntry>> windows_{std::in_place};
  std::uint64_t queries_ = 0;
};

}  // namespace vantorel::platform::headless
