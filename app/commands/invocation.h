#pragma once

// One call of a named command from the front end: the command name, its payload (a JSON object
// of arguments keyed by name, or raw bytes), the calling window, and the handle through which
// the call is answered exactly once.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "components/base/bytes.h"

namespace vantorel::app::commands {

using Json = nlohmann::ordered_json;

// What a call is answered with: a JSON body on success; on failure a JSON error value (for the
// command's own failures a string holding the error's display text).
struct Reply {
  bool ok = true;
  Json body;
};

// Answers one call. Copies share the call, may move to other threads and answer from there;
// the first answer wins and later ones are ignored. When the last copy goes away unanswered
// (a handler that forgot, or a task that died), the call is answered with an error saying so,
// so a caller never waits forever. Thread-safe.
class Answer {
 public:
  using Sink = std::function<void(Reply)>;

  // `command` names the call in the error of an abandoned answer.
  Answer(std::string command, Sink sink);

  // True when this was the call's answer; false when it had been answered already.
  bool resolve(Json body) const;
  bool reject(Json error) const;
  bool answered() const;

 private:
  struct State;
  bool send(Reply reply) const;
  std::shared_ptr<State> state_;
};

// Why an argument could not be read. Its text is the framework's invalid-arguments error.
struct ArgError {
  std::string command;
  std::string key;
  std::string reason;

  // "invalid args `key` for command `name`: reason".
  std::string to_string() const;
};

using Payload = std::variant<Json, base::Bytes>;

// A value; handlers take it over. Not thread-safe (one owner at a time).
class Invocation {
 public:
  Invocation(std::string command, Payload payload, Answer answer, std::string webview = {});

  const std::string& command() const { return command_; }
  const Payload& payload() const { return payload_; }
  // The label of the calling window; empty when the call did not come from a window.
  const std::string& webview() const { return webview_; }
  const Answer& answer() const { return answer_; }

  // Reads the required argument under `key` as T. Fails when the key is missing, when the
  // payload is bytes, or with the JSON reader's reason when the value does not have T's form.
  template <class T>
  std::expected<T, ArgError> arg(std::string_view key) const;
  // Reads an optional argument: a missing key or a null value is nullopt.
  template <class T>
  std::expected<std::optional<T>, ArgError> optional_arg(std::string_view key) const;

  // Answers the call with the invalid-arguments error.
  void reject_arg(const ArgError& error) const { answer_.reject(Json(error.to_string())); }

 private:
  // The value under `key`; nullptr when the key is missing.
  std::expected<const Json*, ArgError> lookup(std::string_view key) const;
  ArgError missing(std::string_view key) const;
  ArgError bad_value(std::string_view key, const char* reason) const;

  std::string command_;
  Payload payload_;
  Answer answer_;
  std::string webview_;
};

template <class T>
std::expected<T, ArgError> Invocation::arg(std::string_view key) const {
  auto value = lookup(key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(missing(key));
  try {
    return (*value)->template get<T>();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(bad_value(key, e.what()));
  }
}

template <class T>
std::expected<std::optional<T>, ArgError> Invocation::optional_arg(std::string_view key) const {
  auto value = lookup(key);
  if (!value) return std::unexpected(value.error());
  if (!*value || (*value)->is_null()) return std::optional<T>();
  try {
    return std::optional<T>((*value)->template get<T>());
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(bad_value(key, e.what()));
  }
}

}  // namespace vantorel::app::commands
