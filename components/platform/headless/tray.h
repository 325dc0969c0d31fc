#pragma once

// Headless tray icons and application menu: kept as records, validated as the real menu bar
// would (PNG icons, accelerators that parse), with clicks and menu choices scripted by tests and
// delivered as run events. Every request is recorded. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "components/platform/headless/event_loop.h"
#include "components/platform/headless/request_log.h"
#include "components/platform/tray.h"

namespace vantorel::platform::headless {

struct TrayRequest {
  std::string action;  // "create_tray", "set_tray_menu", "set_item_text", ...
  std::string id;      // the tray icon's id (empty for the application menu)
  bool accepted = true;
};

class Tray final : public platform::Tray {
 public:
  explicit Tray(EventLoop& loop) : loop_(loop) {}

  std::expected<void, TrayError> create_tray(TrayIconSpec spec) override;
  bool has_tray(std::string_view id) override;
  std::expected<void, TrayError> set_tray_menu(std::string_view tray_id, Menu menu) override;
  std::expected<void, TrayError> set_item_text(std::string_view tray_id, std::string_view item_id,
                                               std::string text) override;
  std::expected<void, TrayError> set_item_enabled(std::string_view tray_id,
                                                  std::string_view item_id, bool enabled) override;
  std::expected<void, TrayError> set_app_menu(Menu menu) override;

  // The user clicks a tray icon; false when there is no such icon.
  bool click_icon(std::string_view tray_id, MouseButton button);
  // The user chooses a menu item (of a tray menu or the application menu); false when no
  // enabled item of a plain or check kind has the id.
  bool choose_item(std::string_view item_id);

  std::optional<TrayIconSpec> tray(std::string_view id) const;
  std::vector<std::string> tray_ids() const;
  std::optional<Menu> app_menu() const;
  std::vector<TrayRequest> requests() const { return requests_.entries(); }

 private:
  EventLoop& loop_;
  mutable std::mutex mutex_;
  std::map<std::string, TrayIconSpec, std::less<>> trays_;
  std::optional<Menu> app_menu_;
  RequestLog<TrayRequest> requests_;
};

}  // namespace vantorel::platform::headless
