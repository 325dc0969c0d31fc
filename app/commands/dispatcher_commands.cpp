#include "app/commands/dispatcher_commands.h"

#include <utility>

namespace vantorel::app::commands {

std::expected<void, TableError> add_dispatcher_commands(CommandTable& table,
                                                        DispatcherServices services) {
  return table.add_sync(
      "open_input_monitoring_settings",
      [open = std::move(services.open_input_monitoring_settings)](Invocation invocation) {
        if (open) open();
        invocation.answer().resolve(nullptr);
      });
}

}  // namespace vantorel::app::commands
