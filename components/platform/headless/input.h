#pragma once

// Headless keyboard and pointer input: tests inject raw input events, which reach every enabled
// tap whose mask selects them; keystrokes the application posts are recorded and, as on a real
// desktop, come back through the taps carrying their user-data mark. Permissions and secure
// keyboard entry are switches (granted and off unless a test says otherwise). Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "components/platform/event_tap.h"
#include "components/platform/headless/request_log.h"
#include "components/platform/input_permissions.h"
#include "components/platform/key_synthesis.h"

namespace vantorel::platform::headless {

struct PostedKey {
  std::uint16_t virtual_key = 0;
  std::uint64_t flags = 0;
  bool key_down = false;
  std::int64_t source_user_data = 0;
  bool delivered = false;  // false when the post permission was missing (the system drops it)
};

struct HandledInput {
  InputEvent event;
  bool swallowed = false;
};

class Input final : public EventTaps, public KeySynthesis, public InputPermissions {
 public:
  Input();
  ~Input() override;

  // EventTaps
  std::expected<std::unique_ptr<EventTap>, EventTapError> create(std::uint64_t mask, TapMode mode,
                                                                 TapCallback callback) override;
  // KeySynthesis
  bool post_key_event(std::uint16_t virtual_key, std::uint64_t flags, bool key_down,
                      std::int64_t source_user_data) override;
  // InputPermissions
  bool preflight_listen_access() override;
  bool preflight_post_access() override;
  bool request_listen_access() override;
  bool request_post_access() override;
  bool is_secure_event_input_enabled() override;

  // Scripting.
  // The user types or clicks: the event reaches every enabled tap that selects it.
  void inject(const InputEvent& event);
  // The system disables every tap (a slow callback, or user input); each hears `reason`.
  void disable_taps(EventType reason);
  // The system invalidates every tap; running them reports Stopped.
  void invalidate_taps();
  void set_listen_access(bool granted);
  void set_post_access(bool granted);
  void set_secure_input(bool enabled);
  // Tap creation fails with this error from now on (nullopt: succeeds when permitted).
  void refuse_taps(std::optional<EventTapError> error);
  // Posting fails to make events from now on.
  void fail_posting(bool fail);

  std::vector<PostedKey> posted() const { return posted_.entries(); }
  std::vector<HandledInput> handled() const { return handled_->entries(); }
  std::size_t live_taps() const;

 private:
  struct TapState;
  class Tap;

  void offer(const InputEvent& event);

  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<TapState>> taps_;
  bool listen_granted_ = true;
  bool post_granted_ = true;
  bool secure_input_ = false;
  bool fail_posting_ = false;
  std::optional<EventTapError> tap_refusal_;
  RequestLog<PostedKey> posted_;
  std::shared_ptr<RequestLog<HandledInput>> handled_;
};

}  // namespace vantorel::platform::headless
