#include "app/commands/events.h"

#include <nlohmann/json.hpp>

namespace vantorel::app::commands::detail {

std::expected<void, Error> emit_json(platform::EventEmitter& emitter, std::string_view name,
                                     const std::optional<std::string>& target,
                                     const std::string& payload) {
  // The emitter carries payloads as documents; ours are written by their forms, so they parse.
  auto document = nlohmann::ordered_json::parse(payload);
  auto emitted = target ? emitter.emit_to(*target, name, std::move(document))
                        : emitter.emit(name, std::move(document));
  if (!emitted) return std::unexpected(Error(emitted.error()));
  return {};
}

}  // namespace vantorel::app::commands::detail
