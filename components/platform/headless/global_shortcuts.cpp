#include "components/platform/headless/global_shortcuts.h"

#include <algorithm>
#include <utility>

namespace vantorel::platform::headless {

namespace {

bool contains(const std::vector<Hotkey>& list, const Hotkey& hotkey) {
  return std::find(list.begin(), list.end(), hotkey) != list.end();
}

}  // namespace

void GlobalShortcuts::set_handler(ShortcutHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::expected<void, ShortcutError> GlobalShortcuts::register_hotkey(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  std::optional<ShortcutError::Kind> refusal;
  if (contains(registered_, hotkey)) {
    refusal = ShortcutError::Kind::AlreadyRegistered;
  } else if (contains(held_elsewhere_, hotkey)) {
    refusal = ShortcutError::Kind::Refused;
  }
  requests_.add({"register", hotkey.to_string(), !refusal});
  if (refusal) return std::unexpected(ShortcutError{*refusal, hotkey.to_string()});
  registered_.push_back(hotkey);
  return {};
}

std::expected<void, ShortcutError> GlobalShortcuts::unregister(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  auto it = std::find(registered_.begin(), registered_.end(), hotkey);
  requests_.add({"unregister", hotkey.to_string(), it != registered_.end()});
  if (it == registered_.end()) {
    return std::unexpected(ShortcutError{ShortcutError::Kind::NotRegistered, hotkey.to_string()});
  }
  registered_.erase(it);
  return {};
}

std::expected<void, ShortcutError> GlobalShortcuts::unregister_all() {
  std::lock_guard lock(mutex_);
  requests_.add({"unregister_all", {}, true});
  registered_.clear();
  return {};
}

bool GlobalShortcuts::is_registered(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  return contains(registered_, hotkey);
}

bool GlobalShortcuts::press(const Hotkey& hotkey) {
  return deliver(hotkey, ShortcutState::Pressed);
}

bool GlobalShortcuts::release(const Hotkey& hotkey) {
  return deliver(hotkey, ShortcutState::Released);
}

void GlobalShortcuts::hold_elsewhere(const Hotkey& hotkey) {
  std::lock_guard lock(mutex_);
  if (!contains(held_elsewhere_, hotkey)) held_elsewhere_.push_back(hotkey);
}

std::vector<Hotkey> GlobalShortcuts::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

bool GlobalShortcuts::deliver(const Hotkey& hotkey, ShortcutState state) {
  ShortcutHandler handler;
  {
    std::lock_guard lock(mutex_);
    if (!contains(registered_, hotkey) || !handler_) return false;
    handler = handler_;
  }
  return loop_.post([handler = std::move(handler), hotkey, state] {
    handler(hotkey, ShortcutEvent{hotkey.id, state});
  });
}

}  // namespace vantorel::platform::headless
