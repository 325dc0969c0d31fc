#include "app/shell/headless_host.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace vantorel::app::shell {

HeadlessHost::HeadlessHost(platform::headless::Platform& platform,
                           commands::Dispatcher& commands, platform::AppPaths paths,
                           std::filesystem::path socket_path)
    : platform_(platform),
      commands_(commands),
      paths_(std::move(paths)),
      socket_path_(std::move(socket_path)) {}

void HeadlessHost::invoke(InvokeRequest request, commands::Answer answer) {
  const std::string command = request.command;
  commands::Invocation invocation(std::move(request.command), std::move(request.payload), answer,
                                  std::move(request.window));
  if (!commands_.dispatch_command(std::move(invocation))) {
    answer.send(commands::Reply::failure(commands::command_not_found_text(command)));
  }
}

std::expected<void, std::string> HeadlessHost::emit(EmitRequest request) {
  auto result = request.target ? platform_.events.emit_to(*request.target, request.event,
                                                          std::move(request.payload))
                               : platform_.events.emit(request.event, std::move(request.payload));
  if (!result) return std::unexpected(result.error().to_string());
  return {};
}

void HeadlessHost::second_launch(LaunchRequest request) {
  platform_.single_instance.deliver(std::move(request.args), std::move(request.cwd));
}

Json HeadlessHost::pasteboard_write(PasteboardWriteRequest request) {
  const auto change_count =
      platform_.pasteboard.copy_from_other_application(std::move(request.items));
  return pasteboard_json(change_count, platform_.pasteboard.contents());
}

Json HeadlessHost::pasteboard_read() {
  // Read as another application would: nothing is recorded as this application's request.
  return pasteboard_json(platform_.pasteboard.current_change_count(),
                         platform_.pasteboard.contents());
}

Json HeadlessHost::state() {
  Json windows = Json::array();
  for (const auto& w : platform_.windows.snapshots()) {
    windows.push_back({{"label", w.config.label},
                       {"title", w.config.title},
                       {"url", w.config.url},
                       {"visible", w.visible},
                       {"focused", w.focused},
                       {"panel", w.panel}});
  }
  Json shortcuts = Json::array();
  for (const auto& h : platform_.shortcuts.registered()) shortcuts.push_back(h.to_string());
  Json notifications = Json::array();
  for (const auto& n : platform_.notifications.shown()) {
    notifications.push_back({{"id", n.id}, {"title", n.title}, {"body", n.body}});
  }
  Json launches = Json::array();
  for (const auto& l : platform_.single_instance.launches()) {
    launches.push_back({{"args", l.args}, {"cwd", l.working_directory}});
  }
  Json workspace = Json::array();
  for (const auto& r : platform_.workspace.requests()) {
    workspace.push_back({{"action", r.action}, {"subjects", r.subjects}, {"accepted", r.accepted}});
  }
  auto names = commands_.table().names();
  std::sort(names.begin(), names.end());
  Json out = Json::object();
  out["pid"] = ::getpid();
  out["socket"] = socket_path_.string();
  out["paths"] = {{"data", paths_.data_dir.string()},
                  {"config", paths_.config_dir.string()},
                  {"cache", paths_.cache_dir.string()},
                  {"logs", paths_.log_dir.string()}};
  out["commands"] = names;
  out["windows"] = std::move(windows);
  out["trays"] = platform_.tray.tray_ids();
  out["shortcuts"] = std::move(shortcuts);
  out["notifications"] = std::move(notifications);
  out["second_launches"] = std::move(launches);
  out["workspace_requests"] = std::move(workspace);
  out["pasteboard"] = {{"change_count", platform_.pasteboard.current_change_count()},
                       {"items", platform_.pasteboard.contents().size()}};
  out["events_emitted"] = platform_.events.emitted_total();
  out["event_listeners"] = platform_.events.listeners();
  return out;
}

Json HeadlessHost::ping() { return {{"pid", ::getpid()}, {"version", VANTOREL_VERSION}}; }

void HeadlessHost::quit() { platform_.loop.request_exit(0); }

platform::Subscription HeadlessHost::subscribe(std::function<void(const Json& event)> listener) {
  return platform_.events.listen(
      [listener = std::move(listener)](const platform::EmittedEvent& event) {
        listener(event_message(event));
      });
}

}  // namespace vantorel::app::shell
