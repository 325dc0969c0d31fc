#pragma once

// Accelerators: the text form of a global shortcut, modifiers and one key joined by "+"
// ("CmdOrCtrl+Shift+O", "alt+F5", "A"), and the hotkey it parses into. The grammar is the one
// the shortcut settings store and the global-shortcut service registers. Pure functions.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vantorel::platform {

namespace modifier {
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kControl = 2;
inline constexpr std::uint8_t kAlt = 4;
inline constexpr std::uint8_t kSuper = 8;  // the Command key
}  // namespace modifier

// A parsed accelerator: a modifier set, a key named by its W3C UI Events code ("KeyA",
// "Digit1", "Semicolon", "F5"), and a numeric id derived from both. Two hotkeys are equal when
// modifiers, key and id are.
struct Hotkey {
  std::uint8_t modifiers = 0;
  std::string key;
  std::uint32_t id = 0;

  // The hotkey for `modifiers` and `key`, with its id.
  static Hotkey make(std::uint8_t modifiers, std::string key);
  // The plain form: "shift+", "control+", "alt+", "super+" as present, then the key.
  std::string to_string() const;

  friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

struct AcceleratorError {
  enum class Kind {
    UnsupportedKey,  // the key token names no supported key
    EmptyToken,      // a "+" with nothing (or only white space) on one side
    InvalidFormat,   // a token after the key, or no key at all
  };
  Kind kind;
  std::string subject;  // the key token, or the whole accelerator text

  // The error's name and its quoted, escaped subject: UnsupportedKey("Foo").
  std::string to_string() const;
  // The same as to_string().
  std::string debug_string() const;
};

// Parses an accelerator. A text without "+" is a key token as it stands; otherwise every token
// is trimmed of white space, modifiers (any letter case: alt, option, ctrl, control, cmd,
// command, super, cmdorctrl and its spellings, shift) come first and exactly one key last.
// Errors: UnsupportedKey, EmptyToken, InvalidFormat.
[[nodiscard]] std::expected<Hotkey, AcceleratorError> parse_accelerator(std::string_view text);

}  // namespace vantorel::platform
