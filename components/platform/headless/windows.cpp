#include "components/platform/headless/windows.h"

#include <cmath>
#include <utility>

#include "components/base/error/try.h"

namespace vantorel::platform::headless {

namespace {

WindowError not_found(std::string_view label) {
  return {WindowError::Kind::NotFound, std::string(label)};
}

PhysicalPosition to_physical(LogicalPosition p, double scale) {
  return {static_cast<std::int32_t>(std::lround(p.x * scale)),
          static_cast<std::int32_t>(std::lround(p.y * scale))};
}

PhysicalSize to_physical(LogicalSize s, double scale) {
  return {static_cast<std::uint32_t>(std::lround(s.width * scale)),
          static_cast<std::uint32_t>(std::lround(s.height * scale))};
}

bool positive(LogicalSize s) {
  return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

}  // namespace

std::expected<void, WindowError> Windows::create(WindowConfig config) {
  record("create", config.label);
  if (config.label.empty())
    return std::unexpected(WindowError{WindowError::Kind::InvalidConfig, "empty label"});
  if (!positive(config.size)) {
    return std::unexpected(
        WindowError{WindowError::Kind::InvalidConfig, config.label + ": size must be positive"});
  }
  if (!config.position) {
    // Centred in the primary monitor's work area, as a window server places a new window.
    auto primary = screens_.primary_monitor();
    const double scale = primary ? primary->scale_factor : 1.0;
    const double area_x = primary ? primary->work_area_position.x / scale : 0;
    const double area_y = primary ? primary->work_area_position.y / scale : 0;
    const double area_w = primary ? primary->work_area_size.width / scale : config.size.width;
    const double area_h = primary ? primary->work_area_size.height / scale : config.size.height;
    config.position = LogicalPosition{area_x + (area_w - config.size.width) / 2,
                                      area_y + (area_h - config.size.height) / 2};
  }
  std::lock_guard lock(mutex_);
  if (windows_.contains(config.label)) {
    return std::unexpected(WindowError{WindowError::Kind::AlreadyExists, config.label});
  }
  const std::string label = config.label;
  const bool visible = config.visible;
  const bool focus = config.focus;
  windows_.emplace(label, State{WindowSnapshot{.config = std::move(config), .visible = visible}});
  if (visible && focus) move_focus(label);
  return {};
}

bool Windows::exists(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.find(label) != windows_.end();
}

std::vector<std::string> Windows::labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [label, state] : windows_) out.push_back(label);
  return out;
}

std::expected<void, WindowError> Windows::show(std::string_view label) {
  record("show", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  auto& w = it->second.snapshot;
  w.visible = true;
  // Showing a window brings it forward as the key window when it may become key.
  if (w.can_become_key) move_focus(std::string(label));
  return {};
}

std::expected<void, WindowError> Windows::hide(std::string_view label) {
  record("hide", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.visible = false;
  if (focused_ == label) move_focus(std::nullopt);
  return {};
}

std::expected<void, WindowError> Windows::set_focus(std::string_view label) {
  record("set_focus", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  auto& w = it->second.snapshot;
  w.visible = true;
  if (w.can_become_key) move_focus(std::string(label));
  return {};
}

std::expected<void, WindowError> Windows::close(std::string_view label) {
  record("close", label);
  {
    std::lock_guard lock(mutex_);
    VANTOREL_TRY(find(label));
  }
  loop_.deliver(WindowEvent{std::string(label), CloseRequested{}},
                [this, label = std::string(label)](const RunEvent& event) {
                  const auto& request =
                      std::get<CloseRequested>(std::get<WindowEvent>(event).event);
                  if (!request.prevented) (void)destroy(label);
                });
  return {};
}

std::expected<void, WindowError> Windows::destroy(std::string_view label) {
  record("destroy", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  if (focused_ == label) move_focus(std::nullopt);
  windows_.erase(it);
  loop_.deliver(WindowEvent{std::string(label), Destroyed{}});
  return {};
}

std::expected<bool, WindowError> Windows::is_visible(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  return it->second.snapshot.visible;
}

std::expected<bool, WindowError> Windows::is_focused(std::string_view label) {
  std::lock_guard lock(mutex_);
  VANTOREL_TRY(find(label));
  return focused_ == label;
}

std::expected<void, WindowError> Windows::set_title(std::string_view label, std::string title) {
  record("set_title", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.config.title = std::move(title);
  return {};
}

std::expected<void, WindowError> Windows::set_position(std::string_view label,
                                                       LogicalPosition position) {
  record("set_position", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.config.position = position;
  loop_.deliver(WindowEvent{std::string(label), Moved{to_physical(position, scale_at(position))}});
  return {};
}

std::expected<void, WindowError> Windows::set_size(std::string_view label, LogicalSize size) {
  record("set_size", label);
  if (!positive(size)) {
    return std::unexpected(WindowError{WindowError::Kind::InvalidConfig,
                                       std::string(label) + ": size must be positive"});
  }
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  auto& config = it->second.snapshot.config;
  config.size = size;
  loop_.deliver(WindowEvent{
      std::string(label),
      Resized{to_physical(size, scale_at(config.position.value_or(LogicalPosition{})))}});
  return {};
}

std::expected<PhysicalPosition, WindowError> Windows::outer_position(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  const auto position = it->second.snapshot.config.position.value_or(LogicalPosition{});
  return to_physical(position, scale_at(position));
}

std::expected<PhysicalSize, WindowError> Windows::outer_size(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  const auto& config = it->second.snapshot.config;
  return to_physical(config.size, scale_at(config.position.value_or(LogicalPosition{})));
}

std::expected<double, WindowError> Windows::scale_factor(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  return scale_at(it->second.snapshot.config.position.value_or(LogicalPosition{}));
}

std::expected<void, WindowError> Windows::make_panel(std::string_view label, PanelStyle style) {
  record("make_panel", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  auto& w = it->second.snapshot;
  w.panel = true;
  w.panel_style = style;
  return {};
}

std::expected<void, WindowError> Windows::order_front_regardless(std::string_view label) {
  record("order_front_regardless", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.visible = true;
  return {};
}

std::expected<void, WindowError> Windows::make_key(std::string_view label) {
  record("make_key", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  const auto& w = it->second.snapshot;
  if (w.visible && w.can_become_key) move_focus(std::string(label));
  return {};
}

std::expected<void, WindowError> Windows::order_out(std::string_view label) {
  record("order_out", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.visible = false;
  if (focused_ == label) move_focus(std::nullopt);
  return {};
}

std::expected<bool, WindowError> Windows::is_key(std::string_view label) {
  return is_focused(label);
}

std::expected<void, WindowError> Windows::set_can_become_key(std::string_view label, bool can) {
  record(can ? "set_can_become_key" : "set_cannot_become_key", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.can_become_key = can;
  return {};
}

std::expected<void, WindowError> Windows::set_prevents_activation(std::string_view label,
                                                                  bool prevent) {
  record("set_prevents_activation", label);
  std::lock_guard lock(mutex_);
  auto it = VANTOREL_TRY(find(label));
  it->second.snapshot.prevents_activation = prevent;
  return {};
}

void Windows::focus_leaves_application() {
  std::lock_guard lock(mutex_);
  move_focus(std::nullopt);
}

std::optional<WindowSnapshot> Windows::snapshot(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  auto out = it->second.snapshot;
  out.focused = focused_ == label;
  return out;
}

std::vector<WindowSnapshot> Windows::snapshots() const {
  std::lock_guard lock(mutex_);
  std::vector<WindowSnapshot> out;
  for (const auto& [label, state] : windows_) {
    out.push_back(state.snapshot);
    out.back().focused = focused_ == label;
  }
  return out;
}

std::expected<Windows::Map::iterator, WindowError> Windows::find(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(not_found(label));
  return it;
}

void Windows::move_focus(const std::optional<std::string>& label) {
  if (focused_ == label) return;
  if (focused_) loop_.deliver(WindowEvent{*focused_, Focused{false}});
  focused_ = label;
  if (focused_) loop_.deliver(WindowEvent{*focused_, Focused{true}});
}

void Windows::record(const char* action, std::string_view label) {
  requests_.add({action, std::string(label)});
}

double Windows::scale_at(LogicalPosition position) const {
  for (const auto& m : screens_.monitors()) {
    const double s = m.scale_factor > 0 ? m.scale_factor : 1.0;
    const double x0 = m.position.x / s, y0 = m.position.y / s;
    if (position.x >= x0 && position.y >= y0 && position.x < x0 + m.size.width / s &&
        position.y < y0 + m.size.height / s) {
      return s;
    }
  }
  auto primary = screens_.primary_monitor();
  return primary && primary->scale_factor > 0 ? primary->scale_factor : 1.0;
}

}  // namespace vantorel::platform::headless
