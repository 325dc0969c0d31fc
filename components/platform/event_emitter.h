#pragma once

// Events that the core pushes to the front end ("vantorel://on_clip_upsert" with a JSON
// payload): to every window and listener, or to one window by label.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "components/base/error/error_text.h"
#include "components/platform/subscription.h"

namespace vantorel::platform {

struct EmittedEvent {
  std::string name;
  nlohmann::ordered_json payload;
  std::optional<std::string> target;  // the window label; nullopt: every window and listener
};

struct EmitError {
  enum class Kind { InvalidName };
  Kind kind;
  std::string name;

  // "InvalidName: <name>".
  std::string to_string() const { return base::error::wrapped_text("InvalidName", name); }
  // "InvalidName(\"<name>\")".
  std::string debug_string() const { return base::error::quoted_debug("InvalidName", name); }
};

// An event name is valid when it is not empty and made only of ASCII letters, digits and
// "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

// Thread-safe. Listeners run on the emitting thread and must not block.
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;

  // Errors: InvalidName (nothing is emitted).
  [[nodiscard]] virtual std::expected<void, EmitError> emit(std::string_view name,
                                                            nlohmann::ordered_json payload) = 0;
  // To the window `label` only (no window of that label: nobody hears it). Errors: InvalidName.
  [[nodiscard]] virtual std::expected<void, EmitError> emit_to(std::string_view label,
                                                               std::string_view name,
                                                               nlohmann::ordered_json payload) = 0;
  // Hears every event, whatever its target, until the subscription ends.
  virtual Subscription listen(std::function<void(const EmittedEvent&)> listener) = 0;
};

}  // namespace vantorel::platform
