#include "app/commands/invocation.h"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "components/base/json/writer.h"

namespace vantorel::app::commands {

Reply Reply::failure(std::string_view text) {
  Reply reply{false, {}};
  base::json::write_string(reply.json, text);
  return reply;
}

struct Answer::State {
  std::mutex mutex;
  std::string command;
  Sink sink;  // cleared by the first answer

  ~State() {
    if (sink) sink(Reply::failure(fmt::format("command {} ended without an answer", command)));
  }
};

Answer::Answer(std::string command, Sink sink) : state_(std::make_shared<State>()) {
  state_->command = std::move(command);
  state_->sink = std::move(sink);
}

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
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

namespace {

std::variant<base::json::Value, base::Bytes, std::string> hold(Payload payload) {
  if (auto* bytes = std::get_if<base::Bytes>(&payload)) return std::move(*bytes);
  auto value = base::json::Value::from_document(std::get<Json>(payload));
  if (!value) return value.error().to_string();
  return std::move(*value);
}

}  // namespace

Invocation::Invocation(std::string command, Payload payload, Answer answer, std::string webview)
    : command_(std::move(command)),
      payload_(hold(std::move(payload))),
      answer_(std::move(answer)),
      webview_(std::move(webview)) {}

std::expected<const base::json::Value*, ArgError> Invocation::argument(std::string_view key) const {
  if (std::holds_alternative<base::Bytes>(payload_)) {
    return std::unexpected(ArgError{
        command_, std::string(key),
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                    command_, key)});
  }
  if (const auto* why = std::get_if<std::string>(&payload_)) {
    return std::unexpected(malformed(key, *why));
  }
  const auto& payload = std::get<base::json::Value>(payload_);
  if (payload.kind() != base::json::Value::Kind::kObject) return nullptr;
  // A parsed object holds each name once.
  for (const auto& member : payload.as_object()) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

ArgError Invocation::missing(std::string_view key) const {
  return ArgError{command_, std::string(key),
                  fmt::format("command {} missing required key {}", command_, key)};
}

ArgError Invocation::malformed(std::string_view key, std::string reason) const {
  return ArgError{command_, std::string(key), std::move(reason)};
}

}  // namespace vantorel::app::commands
