#pragma once

// Synthesised keystrokes: posting keyboard events as if typed, at the session level, so the
// application with keyboard focus receives them. Needs the accessibility permission.

#include <cstdint>

namespace vantorel::platform {

// Thread-safe; posts from several threads interleave.
class KeySynthesis {
 public:
  virtual ~KeySynthesis() = default;

  // Posts one key-down or key-up event for `virtual_key` with exactly the modifier `flags`
  // (event_flag bits) and `source_user_data` written into the event, so a tap can recognise the
  // application's own keystrokes. False when the event could not be made.
  virtual bool post_key_event(std::uint16_t virtual_key, std::uint64_t flags, bool key_down,
                              std::int64_t source_user_data) = 0;
};

}  // namespace vantorel::platform
