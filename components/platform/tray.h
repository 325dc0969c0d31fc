#pragma once

// The menu-bar (tray) icons of the application with their menus, and the application menu.
// A chosen menu item reaches the application as a MenuItemChosen run event, a click on a tray
// icon as TrayIconClicked.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/bytes.h"

namespace vantorel::platform {

struct MenuItem {
  enum class Kind { Item, Check, Separator, Submenu };
  Kind kind = Kind::Item;
  std::string id;  // reported when chosen; a submenu's id names it for in-place updates
  std::string text;
  bool enabled = true;
  bool checked = false;                    // Check items
  std::optional<std::string> accelerator;  // shown beside the item; must parse as an accelerator
  std::vector<MenuItem> items;             // Submenu items

  static MenuItem item(std::string id, std::string text) {
    return {Kind::Item, std::move(id), std::move(text)};
  }
  static MenuItem separator() { return {Kind::Separator}; }
  static MenuItem submenu(std::string id, std::string text, std::vector<MenuItem> items) {
    return {Kind::Submenu, std::move(id), std::move(text), true,
            false,         std::nullopt,  std::move(items)};
  }
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct Menu {
  std::vector<MenuItem> items;
  friend bool operator==(const Menu&, const Menu&) = default;
};

struct TrayIconSpec {
  std::string id;
  base::Bytes icon_png;
  bool icon_is_template = false;  // recoloured by the menu bar for light and dark appearance
  std::optional<Menu> menu;
  bool menu_on_left_click = true;  // false: left clicks go to the application only
  std::optional<std::string> tooltip;
};

struct TrayError {
  enum class Kind {
    AlreadyExists,  // a tray icon has the id
    NotFound,       // no tray icon, or no menu item, has the id
    InvalidIcon,    // the image is not a PNG
    InvalidMenu,    // an item's accelerator does not parse
  };
  Kind kind;
  std::string detail;

  // "NotFound: app.tray" and the like.
  std::string to_string() const;
  // "NotFound(\"app.tray\")" and the like.
  std::string debug_string() const;
};

// Thread-safe; the work is carried out on the main thread.
class Tray {
 public:
  virtual ~Tray() = default;

  // Errors: AlreadyExists, InvalidIcon, InvalidMenu.
  [[nodiscard]] virtual std::expected<void, TrayError> create_tray(TrayIconSpec spec) = 0;
  virtual bool has_tray(std::string_view id) = 0;
  // Replaces the whole menu of a tray icon. Errors: NotFound, InvalidMenu.
  [[nodiscard]] virtual std::expected<void, TrayError> set_tray_menu(std::string_view tray_id,
                                                                     Menu menu) = 0;
  // Changes one item of a tray icon's menu in place. Errors: NotFound.
  [[nodiscard]] virtual std::expected<void, TrayError> set_item_text(std::string_view tray_id,
                                                                     std::string_view item_id,
                                                                     std::string text) = 0;
  [[nodiscard]] virtual std::expected<void, TrayError> set_item_enabled(std::string_view tray_id,
                                                                        std::string_view item_id,
                                                                        bool enabled) = 0;
  // Replaces the application menu. Errors: InvalidMenu.
  [[nodiscard]] virtual std::expected<void, TrayError> set_app_menu(Menu menu) = 0;
};

}  // namespace vantorel::platform
