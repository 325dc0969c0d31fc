#include "components/platform/headless/shell_services.h"

#include <utility>

namespace vantorel::platform::headless {

std::expected<void, NotificationError> Notifications::show(Notification notification) {
  std::lock_guard lock(mutex_);
  if (refusal_) return std::unexpected(*refusal_);
  shown_.add(std::move(notification));
  return {};
}

void Notifications::refuse(std::optional<NotificationError> error) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(error);
}

bool Dialogs::show_message(const MessageDialog& dialog) {
  messages_.add(dialog);
  std::lock_guard lock(mutex_);
  if (message_answers_.empty()) return false;
  const bool answer = message_answers_.front();
  message_answers_.pop_front();
  return answer;
}

std::optional<std::filesystem::path> Dialogs::pick_path(const FileDialog& dialog) {
  picks_.add(dialog);
  std::lock_guard lock(mutex_);
  if (pick_answers_.empty()) return std::nullopt;
  auto answer = std::move(pick_answers_.front());
  pick_answers_.pop_front();
  return answer;
}

void Dialogs::answer_next_message(bool confirm) {
  std::lock_guard lock(mutex_);
  message_answers_.push_back(confirm);
}

void Dialogs::answer_next_pick(std::optional<std::filesystem::path> path) {
  std::lock_guard lock(mutex_);
  pick_answers_.push_back(std::move(path));
}

void SingleInstance::set_handler(SecondInstanceHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void SingleInstance::deliver(std::vector<std::string> args, std::string working_directory) {
  launches_.add({args, working_directory});
  SecondInstanceHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (handler) handler(std::move(args), std::move(working_directory));
}

std::expected<bool, AutostartError> Autostart::is_enabled() {
  requests_.add("is_enabled");
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(*failure_);
  return enabled_;
}

std::expected<void, AutostartError> Autostart::enable() {
  requests_.add("enable");
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(*failure_);
  enabled_ = true;
  return {};
}

std::expected<void, AutostartError> Autostart::disable() {
  requests_.add("disable");
  std::lock_guard lock(mutex_);
  if (failure_) return std::unexpected(*failure_);
  enabled_ = false;
  return {};
}

void Autostart::fail_with(std::optional<AutostartError> error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

}  // namespace vantorel::platform::headless
