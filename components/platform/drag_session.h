#pragma once

// Native drag sessions: dragging pasteboard items out of one of the application's windows into
// another application. A session starts from the web view of a window, while the application is
// handling the pointer event that began the drag, and reports once how the drop ended.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "components/base/bytes.h"
#include "components/platform/geometry.h"
#include "components/platform/pasteboard.h"

namespace vantorel::platform {

// The platform's drag operation bits (a mask of them is allowed, one or more is performed).
namespace drag_operation {
inline constexpr std::uint64_t kNone = 0;
inline constexpr std::uint64_t kCopy = 1;
inline constexpr std::uint64_t kLink = 2;
inline constexpr std::uint64_t kGeneric = 4;
inline constexpr std::uint64_t kPrivate = 8;
inline constexpr std::uint64_t kMove = 16;
inline constexpr std::uint64_t kDelete = 32;
}  // namespace drag_operation

struct DraggingItem {
  PasteboardItem item;
  Rect frame;  // where the preview is drawn, in the source view's coordinates
};

struct DragSessionRequest {
  std::string source_window;  // label of the window whose web view starts the drag
  std::vector<DraggingItem> items;
  base::Bytes preview_png;  // the image dragged under the pointer (every item shows it)
  std::uint64_t operation_mask = drag_operation::kNone;
};

struct DragError {
  enum class Kind {
    NoSourceView,    // the window (or its web view) is gone
    NoPreviewImage,  // the preview is not a usable image
    NoItems,         // nothing to drag
  };
  Kind kind;
  std::string detail;

  // "NoSourceView: <detail>" and the like.
  std::string to_string() const;
  // "NoSourceView(\"<detail>\")" and the like.
  std::string debug_string() const;
};

// Thread-safe: the queries may come from any thread; the platform itself requires sessions to be
// started on the main thread (callers check that before).
class DragSessions {
 public:
  virtual ~DragSessions() = default;

  // True while the application handles a pointer event, the only time a drag can begin.
  virtual bool has_current_event() = 0;
  // Starts a session. `ended` is called once, on the main thread, with the operation the drop
  // performed (kNone when it was cancelled). Errors: NoSourceView, NoPreviewImage, NoItems.
  [[nodiscard]] virtual std::expected<void, DragError> begin_session(
      DragSessionRequest request, std::function<void(std::uint64_t operation)> ended) = 0;
};

}  // namespace vantorel::platform
