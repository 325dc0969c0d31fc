#include "app/commands/dispatcher_commands.h"

#include <utility>

#include "app/commands/command.h"

namespace vantorel::app::commands {

std::expected<void, TableError> add_dispatcher_commands(CommandTable& table,
                                                        DispatcherServices services) {
  return table.add_all({
      command<NoArgs, void>(
          "open_input_monitoring_settings",
          [open = std::move(services.open_input_monitoring_settings)]() -> Outcome<void> {
            if (open) open();
            return {};
          }),
  });
}

}  // namespace vantorel::app::commands
