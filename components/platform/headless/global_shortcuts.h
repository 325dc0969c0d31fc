#pragma once

// Headless global shortcuts: registrations are kept in memory, tests and the shell press and
// release hotkeys by hand, and the handler runs on the event loop's main thread. Hotkeys that
// "another application" holds can be scripted, so registration refusals can be exercised.
// Every request is recorded. Thread-safe.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "components/platform/global_shortcuts.h"
#include "components/platform/headless/event_loop.h"
#include "components/platform/headless/request_log.h"

namespace vantorel::platform::headless {

struct ShortcutRequest {
  std::string action;       // "register", "unregister", "unregister_all"
  std::string accelerator;  // plain form; empty for unregister_all
  bool accepted = true;
};

class GlobalShortcuts final : public platform::GlobalShortcuts {
 public:
  explicit GlobalShortcuts(EventLoop& loop) : loop_(loop) {}

  void set_handler(ShortcutHandler handler) override;
  std::expected<void, ShortcutError> register_hotkey(const Hotkey& hotkey) override;
  std::expected<void, ShortcutError> unregister(const Hotkey& hotkey) override;
  std::expected<void, ShortcutError> unregister_all() override;
  bool is_registered(const Hotkey& hotkey) override;

  // The user presses or releases the keys of `hotkey`. The handler hears it (on the main
  // thread) only when the hotkey is registered; returns whether it was delivered.
  bool press(const Hotkey& hotkey);
  bool release(const Hotkey& hotkey);
  // Another application holds `hotkey`: registering it is refused.
  void hold_elsewhere(const Hotkey& hotkey);

  std::vector<Hotkey> registered() const;
  std::vector<ShortcutRequest> requests() const { return requests_.entries(); }

 private:
  bool deliver(const Hotkey& hotkey, ShortcutState state);

  EventLoop& loop_;
  mutable std::mutex mutex_;
  ShortcutHandler handler_;
  std::vector<Hotkey> registered_;
  std::vector<Hotkey> held_elsewhere_;
  RequestLog<ShortcutRequest> requests_;
};

}  // namespace vantorel::platform::headless
