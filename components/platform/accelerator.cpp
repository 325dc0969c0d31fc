#include "components/platform/accelerator.h"

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "components/base/error/error_text.h"
#include "components/base/error/kind_table.h"
#include "components/base/text/display.h"
#include "components/base/text/utf8.h"

namespace vantorel::platform {

namespace {

// Upper case as the grammar compares tokens. Besides ASCII, the two lower-case letters whose
// upper case is an ASCII letter (dotless i and long s) map onto it.
std::string upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0xC4 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xB1) {
      out.push_back('I');
      ++i;
    } else if (b == 0xC5 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF) {
      out.push_back('S');
      ++i;
    } else {
      out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : s[i]);
    }
  }
  return out;
}

std::unordered_map<std::string, std::string> build_key_table() {
  std::unordered_map<std::string, std::string> t;
  auto add = [&](std::initializer_list<std::string_view> tokens, std::string code) {
    for (auto token : tokens) t.emplace(std::string(token), code);
  };
  for (char c = 'A'; c <= 'Z'; ++c) {
    add({std::string(1, c), "KEY" + std::string(1, c)}, "Key" + std::string(1, c));
  }
  for (char c = '0'; c <= '9'; ++c) {
    add({std::string(1, c), "DIGIT" + std::string(1, c)}, "Digit" + std::string(1, c));
    add({"NUM" + std::string(1, c), "NUMPAD" + std::string(1, c)}, "Numpad" + std::string(1, c));
  }
  add({"`", "BACKQUOTE"}, "Backquote");
  add({"\\", "BACKSLASH"}, "Backslash");
  add({"[", "BRACKETLEFT"}, "BracketLeft");
  add({"]", "BRACKETRIGHT"}, "BracketRight");
  add({",", "COMMA"}, "Comma");
  add({"=", "EQUAL"}, "Equal");
  add({"-", "MINUS"}, "Minus");
  add({".", "PERIOD"}, "Period");
  add({"'", "QUOTE"}, "Quote");
  add({";", "SEMICOLON"}, "Semicolon");
  add({"/", "SLASH"}, "Slash");
  add({"UP", "ARROWUP"}, "ArrowUp");
  add({"DOWN", "ARROWDOWN"}, "ArrowDown");
  add({"LEFT", "ARROWLEFT"}, "ArrowLeft");
  add({"RIGHT", "ARROWRIGHT"}, "ArrowRight");
  add({"NUMADD", "NUMPADADD", "NUMPLUS", "NUMPADPLUS"}, "NumpadAdd");
  add({"NUMSUBTRACT", "NUMPADSUBTRACT"}, "NumpadSubtract");
  add({"NUMMULTIPLY", "NUMPADMULTIPLY"}, "NumpadMultiply");
  add({"NUMDIVIDE", "NUMPADDIVIDE"}, "NumpadDivide");
  add({"NUMDECIMAL", "NUMPADDECIMAL"}, "NumpadDecimal");
  add({"NUMENTER", "NUMPADENTER"}, "NumpadEnter");
  add({"NUMEQUAL", "NUMPADEQUAL"}, "NumpadEqual");
  add({"ESC", "ESCAPE"}, "Escape");
  add({"PAUSE", "PAUSEBREAK"}, "Pause");
  add({"MEDIATRACKPREV", "MEDIATRACKPREVIOUS"}, "MediaTrackPrevious");
  add({"VOLUMEDOWN", "AUDIOVOLUMEDOWN"}, "AudioVolumeDown");
  add({"VOLUMEMUTE", "AUDIOVOLUMEMUTE"}, "AudioVolumeMute");
  add({"VOLUMEUP", "AUDIOVOLUMEUP"}, "AudioVolumeUp");
  for (int n = 1; n <= 24; ++n) add({fmt::format("F{}", n)}, fmt::format("F{}", n));
  for (std::string_view code :
       {"Backspace", "CapsLock", "Enter", "Space", "Tab", "Delete", "End", "Home", "Insert",
        "PageDown", "PageUp", "NumLock", "PrintScreen", "ScrollLock", "MediaPlayPause", "MediaPlay",
        "MediaPause", "MediaStop", "MediaTrackNext"}) {
    add({upper(code)}, std::string(code));
  }
  return t;
}

const std::unordered_map<std::string, std::string>& key_table() {
  static const auto table = build_key_table();
  return table;
}

std::optional<std::uint8_t> modifier_of(const std::string& upper_token) {
  static const std::unordered_map<std::string, std::uint8_t> table = {
      {"ALT", modifier::kAlt},
      {"OPTION", modifier::kAlt},
      {"CTRL", modifier::kControl},
      {"CONTROL", modifier::kControl},
      {"CMD", modifier::kSuper},
      {"COMMAND", modifier::kSuper},
      {"SUPER", modifier::kSuper},
      {"CMDORCTRL", modifier::kSuper},
      {"CMDORCONTROL", modifier::kSuper},
      {"COMMANDORCTRL", modifier::kSuper},
      {"COMMANDORCONTROL", modifier::kSuper},
      {"SHIFT", modifier::kShift},
  };
  auto it = table.find(upper_token);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> key_of(std::string_view token) {
  const auto& table = key_table();
  auto it = table.find(upper(token));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::uint32_t fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace

Hotkey Hotkey::make(std::uint8_t modifiers, std::string key) {
  Hotkey h{static_cast<std::uint8_t>(modifiers & 0x0F), std::move(key), 0};
  h.id = fnv1a(h.to_string());
  return h;
}

std::string Hotkey::to_string() const {
  std::string out;
  if (modifiers & modifier::kShift) out += "shift+";
  if (modifiers & modifier::kControl) out += "control+";
  if (modifiers & modifier::kAlt) out += "alt+";
  if (modifiers & modifier::kSuper) out += "super+";
  out += key;
  return out;
}

namespace {

using K = AcceleratorError::Kind;

constexpr base::error::KindTable<K, K::InvalidFormat> kKinds{{
    {K::UnsupportedKey, "UnsupportedKey"},
    {K::EmptyToken, "EmptyToken"},
    {K::InvalidFormat, "InvalidFormat"},
}};

}  // namespace

std::string AcceleratorError::to_string() const {
  return base::error::quoted_debug(kKinds.name(kind), subject);
}

std::string AcceleratorError::debug_string() const { return to_string(); }

std::expected<Hotkey, AcceleratorError> parse_accelerator(std::string_view text) {
  if (text.find('+') == std::string_view::npos) {
    auto key = key_of(text);
    if (!key)
      return std::unexpected(
          AcceleratorError{AcceleratorError::Kind::UnsupportedKey, std::string(text)});
    return Hotkey::make(0, std::move(*key));
  }
  std::uint8_t modifiers = 0;
  std::optional<std::string> key;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = text.find('+', start);
    const std::string_view token = base::text::trim_white_space(
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (token.empty()) {
      return std::unexpected(
          AcceleratorError{AcceleratorError::Kind::EmptyToken, std::string(text)});
    }
    if (key) {
      return std::unexpected(
          AcceleratorError{AcceleratorError::Kind::InvalidFormat, std::string(text)});
    }
    if (auto m = modifier_of(upper(token))) {
      modifiers |= *m;
    } else if (auto k = key_of(token)) {
      key = std::move(*k);
    } else {
      return std::unexpected(
          AcceleratorError{AcceleratorError::Kind::UnsupportedKey, std::string(token)});
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!key)
    return std::unexpected(
        AcceleratorError{AcceleratorError::Kind::InvalidFormat, std::string(text)});
  return Hotkey::make(modifiers, std::move(*key));
}

}  // namespace vantorel::platform
