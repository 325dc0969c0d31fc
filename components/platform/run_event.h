#pragma once

// The run events that the desktop shell's event loop hands to the application's run-event
// callback, on the main thread, one at a time. Plain values.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/platform/geometry.h"

namespace vantorel::platform {

// The loop has started; delivered once before anything else.
struct Ready {};

// Something asked the application to end (the quit menu, a signal, the system). The loop ends
// after the callback returns: the application runs its clean-up inside the callback.
struct ExitRequested {
  int code = 0;
};

// The loop has ended; the last event.
struct Exit {
  int code = 0;
};

// The user asked to close a window. The window is destroyed after the callback unless it calls
// prevent().
struct CloseRequested {
  void prevent() { prevented = true; }
  bool prevented = false;
};

struct Focused {
  bool focused = false;
};

struct Moved {
  PhysicalPosition position;
};

struct Resized {
  PhysicalSize size;
};

struct Destroyed {};

struct WindowEvent {
  std::string label;
  std::variant<CloseRequested, Focused, Moved, Resized, Destroyed> event;
};

// The system asks the application to open these URLs (a link of the application's scheme).
struct Opened {
  std::vector<std::string> urls;
};

// An item of the application menu or of a tray menu was chosen.
struct MenuItemChosen {
  std::string id;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

// A click on a tray icon.
struct TrayIconClicked {
  std::string tray_id;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

// The application was launched again from the system while it runs (its icon clicked).
struct Reopen {};

using RunEvent = std::variant<Ready, ExitRequested, Exit, WindowEvent, Opened, MenuItemChosen,
                              TrayIconClicked, Reopen>;

}  // namespace vantorel::platform
