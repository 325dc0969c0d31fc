#pragma once

// System-wide keyboard shortcuts. The application registers hotkeys (parsed accelerators) and
// gives one handler for all of them; the service reports every press and every release of a
// registered hotkey, so the application can act when the shortcut is released.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "components/platform/accelerator.h"

namespace vantorel::platform {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
  std::uint32_t id = 0;  // the hotkey's id
  ShortcutState state = ShortcutState::Pressed;
};

using ShortcutHandler = std::function<void(const Hotkey&, const ShortcutEvent&)>;

struct ShortcutError {
  enum class Kind {
    AlreadyRegistered,  // this application holds the hotkey already
    NotRegistered,      // unregister: the application does not hold it
    Refused,            // the system refused it (another application holds it)
  };
  Kind kind;
  std::string accelerator;  // the hotkey in its plain form

  // "AlreadyRegistered(shift+super+KeyO)" and the like.
  std::string to_string() const;
  // "AlreadyRegistered(\"shift+super+KeyO\")" and the like.
  std::string debug_string() const;
};

// Thread-safe. The handler runs on the main thread, one event at a time.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // The one handler of every registered hotkey; replaces an earlier one.
  virtual void set_handler(ShortcutHandler handler) = 0;
  // Errors: AlreadyRegistered, Refused.
  [[nodiscard]] virtual std::expected<void, ShortcutError> register_hotkey(
      const Hotkey& hotkey) = 0;
  // Errors: NotRegistered.
  [[nodiscard]] virtual std::expected<void, ShortcutError> unregister(const Hotkey& hotkey) = 0;
  // Releases every hotkey of the application. Never fails here; the result keeps room for
  // systems that refuse.
  [[nodiscard]] virtual std::expected<void, ShortcutError> unregister_all() = 0;
  virtual bool is_registered(const Hotkey& hotkey) = 0;
};

}  // namespace vantorel::platform
