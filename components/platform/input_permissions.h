#pragma once

// The input permissions the keyboard features need, and whether secure keyboard entry is on
// (a password field has taken the keyboard, so typed text must not be watched or replaced).

namespace vantorel::platform {

// Thread-safe.
class InputPermissions {
 public:
  virtual ~InputPermissions() = default;

  // May the application listen to keyboard events (input monitoring)?
  virtual bool preflight_listen_access() = 0;
  // May the application post keyboard events (accessibility)?
  virtual bool preflight_post_access() = 0;
  // Ask the user for the permission; true when it is granted now.
  virtual bool request_listen_access() = 0;
  virtual bool request_post_access() = 0;
  virtual bool is_secure_event_input_enabled() = 0;
};

}  // namespace vantorel::platform
