#pragma once

// Keyboard and pointer event taps: a tap sees the raw input events of the whole desktop that
// its mask selects, in the platform's own terms (event type numbers, virtual key codes,
// modifier flag bits, the source's user-data field), and in intercept mode may swallow them.
// Creating a tap needs the input-monitoring permission.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "components/platform/geometry.h"

namespace vantorel::platform {

// Event type numbers of the platform's input events.
enum class EventType : std::uint32_t {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  LeftMouseDragged = 6,
  RightMouseDragged = 7,
  KeyDown = 10,
  KeyUp = 11,
  FlagsChanged = 12,
  ScrollWheel = 22,
  OtherMouseDown = 25,
  OtherMouseUp = 26,
  OtherMouseDragged = 27,
  TapDisabledByTimeout = 0xFFFFFFFE,
  TapDisabledByUserInput = 0xFFFFFFFF,
};

// The mask bit that selects `type` (type numbers below 64 only).
constexpr std::uint64_t event_mask_bit(EventType type) {
  return std::uint64_t{1} << static_cast<std::uint32_t>(type);
}

// Modifier flag bits of input events.
namespace event_flag {
inline constexpr std::uint64_t kAlphaShift = 0x10000;  // Caps Lock
inline constexpr std::uint64_t kShift = 0x20000;
inline constexpr std::uint64_t kControl = 0x40000;
inline constexpr std::uint64_t kAlternate = 0x80000;  // Option
inline constexpr std::uint64_t kCommand = 0x100000;
inline constexpr std::uint64_t kSecondaryFn = 0x800000;
}  // namespace event_flag

struct InputEvent {
  EventType type = EventType::KeyDown;
  std::uint16_t key_code = 0;         // the virtual key code (key and flags-changed events)
  std::uint64_t flags = 0;            // event_flag bits
  std::int64_t source_user_data = 0;  // set by whoever posted the event; 0 for real input
  Point location;                     // pointer position, global top-left coordinates
  std::int64_t click_state = 0;       // pointer buttons: 1 single, 2 double click, ...
  std::u16string text;                // the text a key event types (at most 4 UTF-16 units)
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

enum class TapMode { ListenOnly, Intercept };
enum class TapDecision { Pass, Swallow };

// Called on the thread that runs the tap, for every selected event. In ListenOnly mode the
// decision is ignored.
using TapCallback = std::function<TapDecision(const InputEvent&)>;

enum class RunResult {
  HandledEvent,  // one event went through the callback
  TimedOut,      // nothing arrived within the time
  Stopped,       // the tap is gone (invalidated); running it again is pointless
};

// One installed tap. Not thread-safe by itself except set_enabled and is_enabled: one thread
// (the tap's own) runs it.
class EventTap {
 public:
  virtual ~EventTap() = default;

  virtual void set_enabled(bool enabled) = 0;
  virtual bool is_enabled() = 0;
  // False once the system has invalidated the tap.
  virtual bool is_valid() = 0;
  // Waits at most `timeout` for an event and hands it to the callback on this thread.
  virtual RunResult run_once(std::chrono::milliseconds timeout) = 0;
};

struct EventTapError {
  enum class Kind {
    TapRefused,       // no permission to listen, or the system refused the tap
    NoRunLoopSource,  // the tap could not be attached to a run loop
  };
  Kind kind;

  // "TapRefused" or "NoRunLoopSource".
  std::string to_string() const;
  // The same as to_string().
  std::string debug_string() const;
};

// Thread-safe.
class EventTaps {
 public:
  virtual ~EventTaps() = default;

  // Installs a tap for the events whose bits are set in `mask`, enabled. Errors: TapRefused,
  // NoRunLoopSource.
  [[nodiscard]] virtual std::expected<std::unique_ptr<EventTap>, EventTapError> create(
      std::uint64_t mask, TapMode mode, TapCallback callback) = 0;
};

}  // namespace vantorel::platform
