#pragma once

// Headless native drags: a session is recorded and stays open until a test ends it with the
// operation the drop performed; the completion then runs on the main thread. Whether a pointer
// event is current is scripted (true unless a test says otherwise). Thread-safe.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "components/platform/drag_session.h"
#include "components/platform/headless/event_loop.h"
#include "components/platform/headless/request_log.h"
#include "components/platform/windows.h"

namespace vantorel::platform::headless {

class DragSessions final : public platform::DragSessions {
 public:
  DragSessions(EventLoop& loop, platform::Windows& windows) : loop_(loop), windows_(windows) {}

  bool has_current_event() override;
  std::expected<void, DragError> begin_session(
      DragSessionRequest request, std::function<void(std::uint64_t operation)> ended) override;

  void set_current_event(bool present);
  // Ends the open session as a drop with `operation` (drag_operation::kNone: cancelled). False
  // when no session is open.
  bool end_session(std::uint64_t operation);

  // Every session started, oldest first.
  std::vector<DragSessionRequest> sessions() const { return sessions_.entries(); }
  bool session_open() const;

 private:
  EventLoop& loop_;
  platform::Windows& windows_;
  mutable std::mutex mutex_;
  bool current_event_ = true;
  std::function<void(std::uint64_t)> open_session_ended_;
  RequestLog<DragSessionRequest> sessions_;
};

}  // namespace vantorel::platform::headless
