#pragma once

// The commands the dispatcher answers itself.

#include <expected>
#include <functional>

#include "app/commands/dispatcher.h"

namespace vantorel::app::commands {

struct DispatcherServices {
  // Asks the system to open the input-monitoring page of its privacy settings.
  std::function<void()> open_input_monitoring_settings;
};

// Adds `open_input_monitoring_settings` (sync, no arguments; answers null whatever the outcome
// of opening the page). Errors: the table refuses a name (it is already there).
[[nodiscard]] std::expected<void, TableError> add_dispatcher_commands(CommandTable& table,
                                                                      DispatcherServices services);

}  // namespace vantorel::app::commands
