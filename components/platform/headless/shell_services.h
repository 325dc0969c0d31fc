#pragma once

// The small headless shell services: notifications that are only recorded, dialogs answered
// from a script (cancel when nothing is scripted: nobody sits in front of a headless
// application), single-instance deliveries and a start-at-login switch held in memory. Each
// records every request and is thread-safe.

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "components/platform/autostart.h"
#include "components/platform/dialogs.h"
#include "components/platform/headless/request_log.h"
#include "components/platform/notifications.h"
#include "components/platform/single_instance.h"

namespace vantorel::platform::headless {

class Notifications final : public platform::Notifications {
 public:
  std::expected<void, NotificationError> show(Notification notification) override;

  // Scripting: refuse every notification with this error from now on (nullopt: accept again).
  void refuse(std::optional<NotificationError> error);
  // Every notification shown (refused ones are not included).
  std::vector<Notification> shown() const { return shown_.entries(); }

 private:
  mutable std::mutex mutex_;
  std::optional<NotificationError> refusal_;
  RequestLog<Notification> shown_;
};

class Dialogs final : public platform::Dialogs {
 public:
  bool show_message(const MessageDialog& dialog) override;
  std::optional<std::filesystem::path> pick_path(const FileDialog& dialog) override;

  // Scripting: the answers the next dialogs get, in order.
  void answer_next_message(bool confirm);
  void answer_next_pick(std::optional<std::filesystem::path> path);

  std::vector<MessageDialog> messages() const { return messages_.entries(); }
  std::vector<FileDialog> picks() const { return picks_.entries(); }

 private:
  mutable std::mutex mutex_;
  std::deque<bool> message_answers_;
  std::deque<std::optional<std::filesystem::path>> pick_answers_;
  RequestLog<MessageDialog> messages_;
  RequestLog<FileDialog> picks_;
};

struct SecondLaunch {
  std::vector<std::string> args;
  std::string working_directory;
};

class SingleInstance final : public platform::SingleInstance {
 public:
  void set_handler(SecondInstanceHandler handler) override;

  // A second launch arrives: recorded, then handed to the handler on the calling thread.
  void deliver(std::vector<std::string> args, std::string working_directory);

  std::vector<SecondLaunch> launches() const { return launches_.entries(); }

 private:
  mutable std::mutex mutex_;
  SecondInstanceHandler handler_;
  RequestLog<SecondLaunch> launches_;
};

class Autostart final : public platform::Autostart {
 public:
  std::expected<bool, AutostartError> is_enabled() override;
  std::expected<void, AutostartError> enable() override;
  std::expected<void, AutostartError> disable() override;

  // Scripting: every call fails with this error from now on (nullopt: succeed again).
  void fail_with(std::optional<AutostartError> error);
  std::vector<std::string> requests() const { return requests_.entries(); }

 private:
  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::optional<AutostartError> failure_;
  RequestLog<std::string> requests_;
};

}  // namespace vantorel::platform::headless
