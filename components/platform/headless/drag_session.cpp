#include "components/platform/headless/drag_session.h"

#include <utility>

#include "components/platform/headless/png.h"

namespace vantorel::platform::headless {

bool DragSessions::has_current_event() {
  std::lock_guard lock(mutex_);
  return current_event_;
}

std::expected<void, DragError> DragSessions::begin_session(
    DragSessionRequest request, std::function<void(std::uint64_t operation)> ended) {
  if (request.items.empty()) return std::unexpected(DragError{DragError::Kind::NoItems, {}});
  if (!windows_.exists(request.source_window)) {
    return std::unexpected(DragError{DragError::Kind::NoSourceView, request.source_window});
  }
  if (!png_dimensions(request.preview_png)) {
    return std::unexpected(DragError{DragError::Kind::NoPreviewImage, "not a PNG image"});
  }
  std::function<void(std::uint64_t)> replaced;
  {
    std::lock_guard lock(mutex_);
    // A new session replaces one that never ended; the window server cancels the old one.
    replaced = std::exchange(open_session_ended_, std::move(ended));
  }
  sessions_.add(std::move(request));
  if (replaced) loop_.post([replaced = std::move(replaced)] { replaced(drag_operation::kNone); });
  return {};
}

void DragSessions::set_current_event(bool present) {
  std::lock_guard lock(mutex_);
  current_event_ = present;
}

bool DragSessions::end_session(std::uint64_t operation) {
  std::function<void(std::uint64_t)> ended;
  {
    std::lock_guard lock(mutex_);
    ended = std::exchange(open_session_ended_, nullptr);
  }
  if (!ended) return false;
  return loop_.post([ended = std::move(ended), operation] { ended(operation); });
}

bool DragSessions::session_open() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(open_session_ended_);
}

}  // namespace vantorel::platform::headless
