#include "app/shell/run.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <boost/asio/signal_set.hpp>

#include "app/commands/dispatcher.h"
#include "app/commands/dispatcher_commands.h"
#include "app/logging/app_log_sink.h"
#include "app/logging/panic_hook.h"
#include "app/logging/settings.h"
#include "app/runtime/log.h"
#include "app/shell/client.h"
#include "app/shell/declared_windows.h"
#include "app/shell/headless_host.h"
#include "app/shell/instance.h"
#include "app/shell/server.h"
#include "components/base/async/runtime.h"
#include "components/platform/app_paths.h"
#include "components/platform/headless/platform.h"

namespace vantorel::app::shell {

namespace {

constexpr std::string_view kInputMonitoringSettings =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";

// The running instance may hold the lock a moment before it listens: keep trying that long.
constexpr auto kHandOverPatience = std::chrono::seconds(5);
constexpr auto kHandOverRetry = std::chrono::milliseconds(50);

int fail(std::string_view what) {
  fmt::print(stderr, "vantorel: {}\n", what);
  return 1;
}

int hand_over(const InstancePaths& instance, const RunOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + kHandOverPatience;
  for (;;) {
    auto client = Client::connect(instance.socket);
    if (client) {
      auto response = client->call(
          Json{{"op", "launch"}, {"args", options.argv}, {"cwd", options.working_directory}});
      if (!response) return fail("cannot hand over to the running instance: " + response.error());
      if (!(*response)["ok"].get<bool>()) {
        return fail("the running instance refused the hand-over: " + (*response)["error"].dump());
      }
      fmt::print(stderr, "vantorel: handed over to the running instance\n");
      return 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail("another instance holds the lock but does not answer: " + client.error());
    }
    std::this_thread::sleep_for(kHandOverRetry);
  }
}

}  // namespace

int run(const RunOptions& options) {
  logging::install_panic_hook();
  const auto environment = platform::process_environment();
  auto paths = platform::resolve_app_paths(environment, options.data_dir);
  if (!paths) return fail(paths.error().to_string());
  auto instance = instance_paths(environment);
  if (!instance) return fail(instance.error().to_string());
  if (auto prepared = prepare_directory(*instance); !prepared)
    return fail(prepared.error().to_string());
  auto lock = InstanceLock::try_acquire(instance->lock);
  if (!lock) return fail(lock.error().to_string());
  if (!*lock) return hand_over(*instance, options);
  if (auto removed = remove_stale_socket(instance->socket); !removed) {
    return fail(removed.error().to_string());
  }
  // Only the running instance writes the log: a second launch leaves right after handing over.
  logging::install_logging(paths->log_dir, logging::log_level());

  // A client that goes away mid-answer must not end the process.
  ::signal(SIGPIPE, SIG_IGN);

  platform::headless::Platform platform;
  for (auto& window : declared_windows()) {
    if (auto created = platform.windows.create(std::move(window)); !created) {
      return fail("cannot create a window: " + created.error().to_string());
    }
  }
  auto runtime = std::make_unique<base::Runtime>();
  commands::CommandTable table;
  auto added = commands::add_dispatcher_commands(
      table, {.open_input_monitoring_settings = [&platform] {
        (void)platform.workspace.open_url(kInputMonitoringSettings);
      }});
  if (!added) return fail(added.error().to_string());
  commands::Dispatcher dispatcher(table, *runtime);
  HeadlessHost host(platform, dispatcher, *paths, instance->socket);
  auto server = ShellServer::listen(*runtime, instance->socket, host);
  if (!server) return fail(server.error());
  auto signals = std::make_unique<boost::asio::signal_set>(runtime->io(), SIGINT, SIGTERM);
  signals->async_wait([&platform](const boost::system::error_code& ec, int) {
    if (!ec) platform.loop.request_exit(0);
  });
  (*server)->start();
  runtime::rt_info(runtime::LogTarget::Lifecycle, "shell.listening",
                   fmt::format("running headless (pid {}), listening on {}", ::getpid(),
                               instance->socket.string()));

  const int code = platform.loop.run([](platform::RunEvent& event) {
    if (std::holds_alternative<platform::ExitRequested>(event)) {
      runtime::rt_info(runtime::LogTarget::Lifecycle, "shell.exit_requested", "cleaning up");
    }
  });

  // Clean-up in an order that keeps every handler's targets alive: stop serving (clients see
  // the end of their streams), end the commands still running, stop the runtime, then let go
  // of what the handlers used.
  boost::system::error_code ignored;
  signals->cancel(ignored);
  (*server)->stop();
  dispatcher.shutdown();
  runtime->shutdown();
  server->reset();
  signals.reset();
  runtime.reset();
  runtime::rt_info(runtime::LogTarget::Lifecycle, "shell.stopped", "stopped");
  base::log::flush();
  return code;
}

}  // namespace vantorel::app::shell
