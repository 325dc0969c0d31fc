#pragma once

// Headless windows: each window is a record (label, title, page, visibility, position, size,
// panel style) that the calls change as a window server would, with the window events
// (focus, move, resize, close request, destruction) delivered through the event loop. Nothing
// is drawn. Every request is recorded. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "components/platform/headless/event_loop.h"
#include "components/platform/headless/request_log.h"
#include "components/platform/headless/screens.h"
#include "components/platform/windows.h"

namespace vantorel::platform::headless {

struct WindowSnapshot {
  WindowConfig config;  // as created; title, position and size follow later changes
  bool visible = false;
  bool focused = false;
  bool panel = false;
  PanelStyle panel_style;
  bool can_become_key = true;
  bool prevents_activation = false;
};

struct WindowRequest {
  std::string action;  // "create", "show", "hide", "set_focus", "close", "make_key", ...
  std::string label;
};

class Windows final : public platform::Windows {
 public:
  Windows(EventLoop& loop, Screens& screens) : loop_(loop), screens_(screens) {}

  std::expected<void, WindowError> create(WindowConfig config) override;
  bool exists(std::string_view label) override;
  std::vector<std::string> labels() override;
  std::expected<void, WindowError> show(std::string_view label) override;
  std::expected<void, WindowError> hide(std::string_view label) override;
  std::expected<void, WindowError> set_focus(std::string_view label) override;
  std::expected<void, WindowError> close(std::string_view label) override;
  std::expected<void, WindowError> destroy(std::string_view label) override;
  std::expected<bool, WindowError> is_visible(std::string_view label) override;
  std::expected<bool, WindowError> is_focused(std::string_view label) override;
  std::expected<void, WindowError> set_title(std::string_view label, std::string title) override;
  std::expected<void, WindowError> set_position(std::string_view label,
                                                LogicalPosition position) override;
  std::expected<void, WindowError> set_size(std::string_view label, LogicalSize size) override;
  std::expected<PhysicalPosition, WindowError> outer_position(std::string_view label) override;
  std::expected<PhysicalSize, WindowError> outer_size(std::string_view label) override;
  std::expected<double, WindowError> scale_factor(std::string_view label) override;
  std::expected<void, WindowError> make_panel(std::string_view label, PanelStyle style) override;
  std::expected<void, WindowError> order_front_regardless(std::string_view label) override;
  std::expected<void, WindowError> make_key(std::string_view label) override;
  std::expected<void, WindowError> order_out(std::string_view label) override;
  std::expected<bool, WindowError> is_key(std::string_view label) override;
  std::expected<void, WindowError> set_can_become_key(std::string_view label, bool can) override;
  std::expected<void, WindowError> set_prevents_activation(std::string_view label,
                                                           bool prevent) override;

  // Scripting: the user activates another application, so the focused window loses focus.
  void focus_leaves_application();

  std::optional<WindowSnapshot> snapshot(std::string_view label) const;
  std::vector<WindowSnapshot> snapshots() const;
  std::vector<WindowRequest> requests() const { return requests_.entries(); }

 private:
  struct State {
    WindowSnapshot snapshot;
  };
  using Map = std::map<std::string, State, std::less<>>;

  // Looks the window up under the lock; NotFound when missing.
  std::expected<Map::iterator, WindowError> find(std::string_view label);
  // Moves the focus to `label` (nullopt: nowhere) and queues the focus events. Lock held.
  void move_focus(const std::optional<std::string>& label);
  void record(const char* action, std::string_view label);
  double scale_at(LogicalPosition position) const;

  EventLoop& loop_;
  Screens& screens_;
  mutable std::mutex mutex_;
  Map windows_;
  std::optional<std::string> focused_;
  RequestLog<WindowRequest> requests_;
};

}  // namespace vantorel::platform::headless
