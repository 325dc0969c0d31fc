#pragma once

// Desktop notifications: a title and a body shown by the system's notification centre.

#include <cstdint>
#include <expected>
#include <string>

namespace vantorel::platform {

struct Notification {
  std::int32_t id = 0;  // lets a later notification with the same id replace this one
  std::string title;
  std::string body;
};

struct NotificationError {
  enum class Kind {
    NotPermitted,  // the user turned notifications off for the application
    Failed,        // the system could not show it; detail says why
  };
  Kind kind;
  std::string detail;

  // "NotPermitted" or "Failed: <detail>".
  std::string to_string() const;
  // "NotPermitted" or "Failed(\"<detail>\")".
  std::string debug_string() const;
};

// Thread-safe.
class Notifications {
 public:
  virtual ~Notifications() = default;

  // Errors: NotPermitted, Failed.
  [[nodiscard]] virtual std::expected<void, NotificationError> show(Notification notification) = 0;
};

}  // namespace vantorel::platform
