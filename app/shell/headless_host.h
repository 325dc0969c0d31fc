#pragma once

// What the socket serves in a headless run: commands go to the command dispatcher, events come
// from the headless event emitter, second launches reach the single-instance service, and the
// pasteboard, window and workspace state is the headless platform's. Thread-safe.

#include <filesystem>
#include <functional>

#include "app/commands/dispatcher.h"
#include "app/shell/server.h"
#include "components/platform/app_paths.h"
#include "components/platform/headless/platform.h"

namespace vantorel::app::shell {

class HeadlessHost final : public ShellHost {
 public:
  HeadlessHost(platform::headless::Platform& platform, commands::Dispatcher& commands,
               platform::AppPaths paths, std::filesystem::path socket_path);

  void invoke(InvokeRequest request, commands::Answer answer) override;
  std::expected<void, std::string> emit(EmitRequest request) override;
  void second_launch(LaunchRequest request) override;
  Json pasteboard_write(PasteboardWriteRequest request) override;
  Json pasteboard_read() override;
  Json state() override;
  Json ping() override;
  void quit() override;
  platform::Subscription subscribe(std::function<void(const Json& event)> listener) override;

 private:
  platform::headless::Platform& platform_;
  commands::Dispatcher& commands_;
  platform::AppPaths paths_;
  std::filesystem::path socket_path_;
};

}  // namespace vantorel::app::shell
