#include "components/platform/headless/tray.h"

#include <utility>

#include "components/platform/accelerator.h"
#include "components/platform/headless/png.h"

namespace vantorel::platform::headless {

namespace {

std::optional<TrayError> check_menu(const std::vector<MenuItem>& items) {
  for (const auto& item : items) {
    if (item.accelerator) {
      auto parsed = parse_accelerator(*item.accelerator);
      if (!parsed) {
        return TrayError{TrayError::Kind::InvalidMenu, item.id + ": " + parsed.error().to_string()};
      }
    }
    if (auto error = check_menu(item.items)) return error;
  }
  return std::nullopt;
}

MenuItem* find_item(std::vector<MenuItem>& items, std::string_view id) {
  for (auto& item : items) {
    if (item.kind != MenuItem::Kind::Separator && item.id == id) return &item;
    if (auto* found = find_item(item.items, id)) return found;
  }
  return nullptr;
}

bool choosable(const std::vector<MenuItem>& items, std::string_view id) {
  for (const auto& item : items) {
    if ((item.kind == MenuItem::Kind::Item || item.kind == MenuItem::Kind::Check) &&
        item.id == id && item.enabled) {
      return true;
    }
    if (item.kind == MenuItem::Kind::Submenu && item.enabled && choosable(item.items, id)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::expected<void, TrayError> Tray::create_tray(TrayIconSpec spec) {
  std::optional<TrayError> error;
  if (!png_dimensions(spec.icon_png)) {
    error = TrayError{TrayError::Kind::InvalidIcon, spec.id + ": the icon is not a PNG image"};
  } else if (spec.menu) {
    error = check_menu(spec.menu->items);
  }
  std::lock_guard lock(mutex_);
  if (!error && trays_.contains(spec.id))
    error = TrayError{TrayError::Kind::AlreadyExists, spec.id};
  requests_.add({"create_tray", spec.id, !error});
  if (error) return std::unexpected(*error);
  auto id = spec.id;
  trays_.emplace(std::move(id), std::move(spec));
  return {};
}

bool Tray::has_tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  return trays_.find(id) != trays_.end();
}

std::expected<void, TrayError> Tray::set_tray_menu(std::string_view tray_id, Menu menu) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(tray_id);
  std::optional<TrayError> error;
  if (it == trays_.end()) {
    error = TrayError{TrayError::Kind::NotFound, std::string(tray_id)};
  } else {
    error = check_menu(menu.items);
  }
  requests_.add({"set_tray_menu", std::string(tray_id), !error});
  if (error) return std::unexpected(*error);
  it->second.menu = std::move(menu);
  return {};
}

std::expected<void, TrayError> Tray::set_item_text(std::string_view tray_id,
                                                   std::string_view item_id, std::string text) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(tray_id);
  MenuItem* item =
      it != trays_.end() && it->second.menu ? find_item(it->second.menu->items, item_id) : nullptr;
  requests_.add({"set_item_text", std::string(tray_id), item != nullptr});
  if (!item) {
    return std::unexpected(
        TrayError{TrayError::Kind::NotFound, std::string(tray_id) + "/" + std::string(item_id)});
  }
  item->text = std::move(text);
  return {};
}

std::expected<void, TrayError> Tray::set_item_enabled(std::string_view tray_id,
                                                      std::string_view item_id, bool enabled) {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(tray_id);
  MenuItem* item =
      it != trays_.end() && it->second.menu ? find_item(it->second.menu->items, item_id) : nullptr;
  requests_.add({"set_item_enabled", std::string(tray_id), item != nullptr});
  if (!item) {
    return std::unexpected(
        TrayError{TrayError::Kind::NotFound, std::string(tray_id) + "/" + std::string(item_id)});
  }
  item->enabled = enabled;
  return {};
}

std::expected<void, TrayError> Tray::set_app_menu(Menu menu) {
  auto error = check_menu(menu.items);
  std::lock_guard lock(mutex_);
  requests_.add({"set_app_menu", {}, !error});
  if (error) return std::unexpected(*error);
  app_menu_ = std::move(menu);
  return {};
}

bool Tray::click_icon(std::string_view tray_id, MouseButton button) {
  {
    std::lock_guard lock(mutex_);
    if (trays_.find(tray_id) == trays_.end()) return false;
  }
  // A click is a press and a release; both reach the application.
  loop_.deliver(TrayIconClicked{std::string(tray_id), button, ButtonState::Down});
  return loop_.deliver(TrayIconClicked{std::string(tray_id), button, ButtonState::Up});
}

bool Tray::choose_item(std::string_view item_id) {
  {
    std::lock_guard lock(mutex_);
    bool found = app_menu_ && choosable(app_menu_->items, item_id);
    for (const auto& [id, spec] : trays_) {
      if (found) break;
      found = spec.menu && choosable(spec.menu->items, item_id);
    }
    if (!found) return false;
  }
  return loop_.deliver(MenuItemChosen{std::string(item_id)});
}

std::optional<TrayIconSpec> Tray::tray(std::string_view id) const {
  std::lock_guard lock(mutex_);
  auto it = trays_.find(id);
  if (it == trays_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> Tray::tray_ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [id, spec] : trays_) out.push_back(id);
  return out;
}

std::optional<Menu> Tray::app_menu() const {
  std::lock_guard lock(mutex_);
  return app_menu_;
}

}  // namespace vantorel::platform::headless
