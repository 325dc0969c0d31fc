#pragma once

// The events the core pushes to the front end, one typed table: each event is a constant that
// names it ("vantorel://on_clip_upsert") and fixes its payload type, whose JSON form
// (components/base/json/writer.h write_value) writes the payload. emit and emit_to are the only
// ways the core pushes an event, so a name is written once and a payload always has its form.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/error.h"
#include "components/base/json/writer.h"
#include "components/platform/event_emitter.h"

namespace vantorel::app::commands {

// One event: its name and, as the type parameter, its payload (std::monostate for none).
template <class Payload>
class Event {
 public:
  // A name that the emitter would refuse does not compile.
  consteval explicit Event(std::string_view name) : name_(name) {
    if (!valid(name)) throw "an event name is \"vantorel://\" then ASCII letters, digits, -/:_";
  }
  constexpr std::string_view name() const { return name_; }

 private:
  static constexpr bool valid(std::string_view name) {
    constexpr std::string_view kScheme = "vantorel://";
    if (name.size() <= kScheme.size() || name.substr(0, kScheme.size()) != kScheme) return false;
    for (char c : name) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '/' || c == ':' || c == '_';
      if (!ok) return false;
    }
    return true;
  }

  std::string_view name_;
};

namespace detail {

// Pushes the JSON text `payload` under `name`, to the window `target` or to everyone.
std::expected<void, Error> emit_json(platform::EventEmitter& emitter, std::string_view name,
                                     const std::optional<std::string>& target,
                                     const std::string& payload);

}  // namespace detail

// Pushes `event` to every window and listener. Errors: Framework (the emitter refused it).
template <class Payload>
std::expected<void, Error> emit(platform::EventEmitter& emitter, const Event<Payload>& event,
                                const Payload& payload) {
  std::string json;
  base::json::write_value(json, payload);
  return detail::emit_json(emitter, event.name(), std::nullopt, json);
}

// Pushes `event` to the window `label` only. Errors: Framework.
template <class Payload>
std::expected<void, Error> emit_to(platform::EventEmitter& emitter, std::string label,
                                   const Event<Payload>& event, const Payload& payload) {
  std::string json;
  base::json::write_value(json, payload);
  return detail::emit_json(emitter, event.name(), std::move(label), json);
}

// The table. Each event the core pushes is declared here, once, beside its payload type:
//   inline constexpr Event<ClipUpsertPayload> kOnClipUpsert{"vantorel://on_clip_upsert"};
// No part of the core pushes an event yet, so the table is still empty.

}  // namespace vantorel::app::commands
