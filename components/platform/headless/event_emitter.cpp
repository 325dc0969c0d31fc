#include "components/platform/headless/event_emitter.h"

#include <utility>

namespace vantorel::platform::headless {

std::expected<void, EmitError> EventEmitter::emit(std::string_view name,
                                                  nlohmann::ordered_json payload) {
  return send(EmittedEvent{std::string(name), std::move(payload), std::nullopt});
}

std::expected<void, EmitError> EventEmitter::emit_to(std::string_view label, std::string_view name,
                                                     nlohmann::ordered_json payload) {
  return send(EmittedEvent{std::string(name), std::move(payload), std::string(label)});
}

Subscription EventEmitter::listen(std::function<void(const EmittedEvent&)> listener) {
  return listeners_.add(std::move(listener));
}

std::expected<void, EmitError> EventEmitter::send(EmittedEvent event) {
  if (!is_valid_event_name(event.name)) {
    return std::unexpected(EmitError{EmitError::Kind::InvalidName, event.name});
  }
  listeners_.notify(event);
  emitted_.add(std::move(event));
  return {};
}

}  // namespace vantorel::platform::headless
