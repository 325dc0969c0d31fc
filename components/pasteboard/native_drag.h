#pragma once

// Native drags of clips out of the application's windows into other applications: clip items
// become pasteboard items (each request item exactly one dragged item), the session starts from
// a window's view at the current pointer event, and a completion reports once how the drop
// ended. Everything runs on the main thread; begin_drag refuses any other.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/base/bytes.h"
#include "components/clip/clip_data.h"
#include "components/pasteboard/clipboard_errors.h"
#include "components/pasteboard/pasteboard_item.h"
#include "components/platform/drag_session.h"
#include "components/platform/event_loop.h"
#include "components/platform/geometry.h"
#include "components/platform/windows.h"

namespace vantorel::pasteboard::clipboard_sys::drag {

// The allowed operations of a request, one byte of flags.
inline constexpr std::uint8_t kDragCopy = 1 << 0;
inline constexpr std::uint8_t kDragMove = 1 << 1;
inline constexpr std::uint8_t kDragLink = 1 << 2;

struct DragRequest {
  std::vector<Item> items;
  std::uint8_t allowed = 0;
};

// Where a drag starts: the window whose view is the source (nullopt when it is gone), the
// preview image as PNG (nullopt when it is gone), and the preview's frame in the view, used for
// every dragged item.
struct DragContext {
  std::optional<std::string> source_window;
  std::optional<base::Bytes> preview_png;
  platform::Rect frame;
};

enum class DragEffect : std::uint8_t { kCopy, kMove, kLink };

struct DragOutcome {
  enum class Kind : std::uint8_t { kDropped, kCancelled };
  Kind kind = Kind::kCancelled;
  DragEffect effect = DragEffect::kCopy;  // meaningful when dropped

  static DragOutcome dropped(DragEffect effect) { return {Kind::kDropped, effect}; }
  static DragOutcome cancelled() { return {}; }
  // "Dropped { effect: Copy }" or "Cancelled".
  std::string debug_string() const;
  friend bool operator==(const DragOutcome&, const DragOutcome&) = default;
};

class Error {
 public:
  enum class Kind : std::uint8_t {
    kEmptyRequest,
    kEmptyItem,
    kDuplicateRepresentation,
    kNoAllowedOperation,
    kReadRepresentation,
    kInvalidContext,
    kMissingPointerEvent,
    kOfferFailed,
    kUnsupported,
  };

  static Error empty_request() { return Error(Kind::kEmptyRequest); }
  static Error empty_item(std::size_t index);
  static Error duplicate_representation(std::size_t index, std::string type);
  static Error no_allowed_operation() { return Error(Kind::kNoAllowedOperation); }
  static Error read_representation(clipboard_sys::Error error);
  static Error invalid_context(std::string reason);
  static Error missing_pointer_event() { return Error(Kind::kMissingPointerEvent); }
  static Error offer_failed(std::string detail);
  static Error unsupported() { return Error(Kind::kUnsupported); }

  Kind kind() const { return kind_; }
  std::size_t index() const { return index_; }
  const std::string& text() const { return text_; }
  // "drag request contains no items", "drag item 1 contains no representations", ...
  std::string to_string() const;
  // "EmptyRequest", "EmptyItem(1)", "ReadRepresentation(<inner debug>)", "OfferFailed(\"...\")".
  std::string debug_string() const;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::size_t index_ = 0;
  std::string text_;
  std::optional<clipboard_sys::Error> read_;
};

// The platform's drag operation mask of the allowed flags: copy 1, link 2, move 16.
std::uint64_t native_operation_mask(std::uint8_t allowed);
// The outcome of the operation a drop performed: the copy bit gives Copy, else the move bit
// Move, else the link bit Link; nothing gives Cancelled.
DragOutcome outcome_from_native(std::uint64_t operation);

// The source of one drag: its operation mask and the completion, called at most once.
// Used on the main thread only.
class DragSource {
 public:
  DragSource(std::uint64_t mask, std::function<void(DragOutcome)> completion)
      : mask_(mask), completion_(std::move(completion)) {}

  // The same mask for drags inside and outside the application.
  std::uint64_t operation_mask() const { return mask_; }
  // Ends the drag: logs the outcome and calls the completion; later calls do nothing.
  void drag_ended(std::uint64_t native_operation);

 private:
  std::uint64_t mask_;
  std::function<void(DragOutcome)> completion_;
};

// The platform services a drag uses.
struct DragServices {
  platform::EventLoop& loop;
  platform::Windows& windows;
  platform::DragSessions& sessions;
};

// Starts a native drag and returns once the session has started; `completion` runs later,
// once, on the main thread. Refusals, checked in this order before anything is started:
// EmptyRequest, NoAllowedOperation, EmptyItem (first item without entries), InvalidContext
// ("drag must start on the main thread"), MissingPointerEvent, InvalidContext ("source NSView is
// no longer alive", "preview NSImage is no longer alive"); then per entry ReadRepresentation
// (stored bytes unreadable), OfferFailed (a file path without URL, or a refused offer) and
// DuplicateRepresentation (a type repeated inside one item).
std::expected<void, Error> begin_drag(DragServices services, DragRequest request,
                                      DragContext context,
                                      std::function<void(DragOutcome)> completion);

}  // namespace vantorel::pasteboard::clipboard_sys::drag

namespace vantorel::pasteboard::clipboard::drag {

struct ClipDragRequest {
  std::vector<clip::ClipItem> items;
  std::uint8_t allowed = 0;
};

class Error {
 public:
  enum class Kind : std::uint8_t { kNative, kConvert };

  static Error native(clipboard_sys::drag::Error error);
  static Error convert(clipboard::platform::Error error);

  Kind kind() const { return kind_; }
  // "native drag failed: <inner>" or "failed to convert drag content: <inner>".
  std::string to_string() const;
  // "Native(<inner debug>)" or "Convert(<inner debug>)".
  std::string debug_string() const;

 private:
  explicit Error(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<clipboard_sys::drag::Error> native_;
  std::optional<clipboard::platform::Error> convert_;
};

// Each clip item becomes one pasteboard item with its entries in order (stored data stays on
// disk at the path its asset resolves to; files become file references). Unlike a clip write,
// the first entry that cannot be converted fails the whole request with Convert.
std::expected<clipboard_sys::drag::DragRequest, Error> into_native_request(ClipDragRequest request);

}  // namespace vantorel::pasteboard::clipboard::drag
