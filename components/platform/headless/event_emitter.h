#pragma once

// Headless event emission: events go to the native listeners (the shell forwards them to the
// clients that subscribed on its socket) and are recorded. Thread-safe; listeners run on the
// emitting thread, outside the emitter's lock, so a listener may emit or unsubscribe.

#include <cstdint>
#include <functional>
#include <vector>

#include "components/platform/event_emitter.h"
#include "components/platform/headless/observer_list.h"
#include "components/platform/headless/request_log.h"

namespace vantorel::platform::headless {

class EventEmitter final : public platform::EventEmitter {
 public:
  std::expected<void, EmitError> emit(std::string_view name,
                                      nlohmann::ordered_json payload) override;
  std::expected<void, EmitError> emit_to(std::string_view label, std::string_view name,
                                         nlohmann::ordered_json payload) override;
  Subscription listen(std::function<void(const EmittedEvent&)> listener) override;

  std::vector<EmittedEvent> emitted() const { return emitted_.entries(); }
  std::uint64_t emitted_total() const { return emitted_.total(); }
  std::size_t listeners() const { return listeners_.size(); }

 private:
  std::expected<void, EmitError> send(EmittedEvent event);

  ObserverList<const EmittedEvent&> listeners_;
  RequestLog<EmittedEvent> emitted_;
};

}  // namespace vantorel::platform::headless
