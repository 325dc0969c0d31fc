#include "app/commands/invocation.h"

#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace vantorel::app::commands {

struct Answer::State {
  std::mutex mutex;
  std::string command;
  Sink sink;  // cleared by the first answer

  ~State() {
    if (sink) {
      sink(Reply{false, Json(fmt::format("command {} ended without an answer", command))});
    }
  }
};

Answer::Answer(std::string command, Sink sink) : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->sink = std::move(sink);
}

bool Answer::resolve(Json body) const { return send(Reply{true, std::move(body)}); }

bool Answer::reject(Json error) const { return send(Reply{false, std::move(error)}); }

bool Answer::answered() const {
  std::lock_guard lock(state_->mutex);
  return !state_->sink;
}

bool Answer::send(Reply reply) const {
  Sink sink;
  {
    std::lock_guard lock(state_->mutex);
    sink = std::exchange(state_->sink, nullptr);
  }
  if (!sink) return false;
  sink(std::move(reply));
  return true;
}

std::string ArgError::to_string() const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

Invocation::Invocation(std::string command, Payload payload, Answer answer, std::string webview)
    : command_(std::move(command)),
      payload_(std::move(payload)),
      answer_(std::move(answer)),
      webview_(std::move(webview)) {}

std::expected<const Json*, ArgError> Invocation::lookup(std::string_view key) const {
  if (std::holds_alternative<base::Bytes>(payload_)) {
    return std::unexpected(ArgError{
        command_, std::string(key),
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command_, key)});
  }
  const auto& json = std::get<Json>(payload_);
  if (!json.is_object()) return nullptr;
  auto it = json.find(std::string(key));
  if (it == json.end()) return nullptr;
  return &*it;
}

ArgError Invocation::missing(std::string_view key) const {
  return ArgError{command_, std::string(key),
                  fmt::format("command {} missing required key {}", command_, key)};
}

ArgError Invocation::bad_value(std::string_view key, const char* reason) const {
  return ArgError{command_, std::string(key), reason};
}

}  // namespace vantorel::app::commands
