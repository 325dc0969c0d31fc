#pragma once

// The application's structured log records: rt_error, rt_info and rt_debug each write one
// record with a target from a fixed list, the module path "Vantorel::runtime", a message and the
// fields "event" and, for errors, "error" with the error's debug text. When the logging facade's
// maximum level is below a helper's level, the helper returns before building anything. They
// never fail and may be called from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "components/base/log/log.h"
#include "components/base/error/error_text.h"

namespace vantorel::app::runtime {

enum class LogTarget : std::uint8_t {
  App,
  Lifecycle,
  LifecycleWake,
  State,
  NearbyService,
  CloudMonitor,
  QuickInput,
  Pairing,
  Clipboard,
  Window,
  Shortcuts,
  QuickActions,
  ServiceStatus,
  Activity,
  Plugins,
  Automation,
};

// "Vantorel::app", "Vantorel::lifecycle", ..., "Vantorel::automation".
std::string_view target_text(LogTarget target);

inline constexpr std::string_view kModulePath = "Vantorel::runtime";

namespace detail {
void write(base::log::Level level, LogTarget target, std::string_view event,
           std::string_view message, const std::string* error_debug);
}  // namespace detail

// An error with a debug text: one of ours (which states it) or a library's. One of ours that
// has only a display text is refused, so its message cannot stand in for its debug text.
template <class E>
concept Loggable = base::text::HasDebugString<E> || base::error::LibraryError<E>;

template <Loggable E>
void rt_error(LogTarget target, std::string_view event, std::string_view message, const E& error) {
  if (!base::log::level_enabled(base::log::Level::Error)) return;
  const std::string debug = base::text::debug_text(error);
  detail::write(base::log::Level::Error, target, event, message, &debug);
}

void rt_info(LogTarget target, std::string_view event, std::string_view message);
void rt_debug(LogTarget target, std::string_view event, std::string_view message);

}  // namespace vantorel::app::runtime
