#pragma once

// Starting the application when the user logs in.

#include <expected>
#include <string>

#include "components/base/text/display.h"

namespace vantorel::platform {

struct AutostartError {
  std::string detail;  // what the system said

  std::string to_string() const { return detail; }
  // The detail quoted.
  std::string debug_string() const { return base::text::debug_quote(detail); }
};

// Thread-safe.
class Autostart {
 public:
  virtual ~Autostart() = default;

  [[nodiscard]] virtual std::expected<bool, AutostartError> is_enabled() = 0;
  [[nodiscard]] virtual std::expected<void, AutostartError> enable() = 0;
  [[nodiscard]] virtual std::expected<void, AutostartError> disable() = 0;
};

}  // namespace vantorel::platform
