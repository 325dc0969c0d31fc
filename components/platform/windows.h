#pragma once

// The application's web-view windows, addressed by label ("main", "settings", ...), and their
// conversion into floating panels: non-activating windows that stay above other applications
// and can be shown as the key window without activating this application, or passively.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/platform/geometry.h"

namespace vantorel::platform {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;  // the page the web view loads
  LogicalSize size{800, 600};
  std::optional<LogicalPosition> position;  // centred on the primary monitor when absent
  bool visible = true;
  bool focus = true;  // take focus when first shown
  bool decorations = true;
  bool always_on_top = false;
  bool resizable = true;
};

// How a converted panel behaves; the values are the platform's own.
struct PanelStyle {
  std::int64_t level = 0;                 // window level (23: just below the menu bar)
  std::uint64_t collection_behavior = 0;  // replaces the window's earlier behaviour flags
  bool nonactivating = true;              // clicking it does not activate the application
};

struct WindowError {
  enum class Kind {
    NotFound,       // no window has the label
    AlreadyExists,  // create: the label is taken
    InvalidConfig,  // create: empty label or a size that is not positive
  };
  Kind kind;
  std::string detail;  // the label, or what is wrong

  // "NotFound: main" and the like.
  std::string to_string() const;
  // "NotFound(\"main\")" and the like.
  std::string debug_string() const;
};

// Thread-safe: every call may come from any thread; window work is carried out on the main
// thread. Focus moves between the application's windows; at most one window is focused.
class Windows {
 public:
  virtual ~Windows() = default;

  // Errors: AlreadyExists, InvalidConfig.
  [[nodiscard]] virtual std::expected<void, WindowError> create(WindowConfig config) = 0;
  virtual bool exists(std::string_view label) = 0;
  virtual std::vector<std::string> labels() = 0;

  // Each of these fails only with NotFound.
  [[nodiscard]] virtual std::expected<void, WindowError> show(std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<void, WindowError> hide(std::string_view label) = 0;
  // Shows the window if needed and gives it the keyboard focus.
  [[nodiscard]] virtual std::expected<void, WindowError> set_focus(std::string_view label) = 0;
  // Asks the window to close as the user would: a close request that the application may
  // prevent; otherwise the window is destroyed.
  [[nodiscard]] virtual std::expected<void, WindowError> close(std::string_view label) = 0;
  // Destroys the window without asking.
  [[nodiscard]] virtual std::expected<void, WindowError> destroy(std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<bool, WindowError> is_visible(std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<bool, WindowError> is_focused(std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<void, WindowError> set_title(std::string_view label,
                                                                   std::string title) = 0;
  [[nodiscard]] virtual std::expected<void, WindowError> set_position(std::string_view label,
                                                                      LogicalPosition position) = 0;
  [[nodiscard]] virtual std::expected<void, WindowError> set_size(std::string_view label,
                                                                  LogicalSize size) = 0;
  [[nodiscard]] virtual std::expected<PhysicalPosition, WindowError> outer_position(
      std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<PhysicalSize, WindowError> outer_size(
      std::string_view label) = 0;
  // The scale factor of the monitor the window is on.
  [[nodiscard]] virtual std::expected<double, WindowError> scale_factor(std::string_view label) = 0;

  // Floating panels. A converted window keeps its label and state; converting again re-applies
  // the style. The ordering calls below work on any window.
  [[nodiscard]] virtual std::expected<void, WindowError> make_panel(std::string_view label,
                                                                    PanelStyle style) = 0;
  // Shows the window above others without activating the application.
  [[nodiscard]] virtual std::expected<void, WindowError> order_front_regardless(
      std::string_view label) = 0;
  // Makes the window the key window (it receives typing) when it may become key.
  [[nodiscard]] virtual std::expected<void, WindowError> make_key(std::string_view label) = 0;
  // Removes the window from the screen without destroying it; it loses key status.
  [[nodiscard]] virtual std::expected<void, WindowError> order_out(std::string_view label) = 0;
  [[nodiscard]] virtual std::expected<bool, WindowError> is_key(std::string_view label) = 0;
  // Whether the window may become key at all (a passive panel may not).
  [[nodiscard]] virtual std::expected<void, WindowError> set_can_become_key(std::string_view label,
                                                                            bool can) = 0;
  // Asks the window server not to activate the application through this window.
  [[nodiscard]] virtual std::expected<void, WindowError> set_prevents_activation(
      std::string_view label, bool prevent) = 0;
};

}  // namespace vantorel::platform
