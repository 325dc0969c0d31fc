#pragma once

// One call of a named command from the front end: the command name, its payload (a JSON object
// of arguments keyed by name, or raw bytes), the calling window, and the handle through which
// the call is answered exactly once.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "components/base/bytes.h"
#include "components/base/json/value.h"

namespace vantorel::app::commands {

using Json = nlohmann::ordered_json;

// What a call is answered with: the JSON text of the body on success; on failure the JSON text
// of the error value (for every failure of ours a string holding the error's display text).
struct Reply {
  bool ok = true;
  std::string json;

  // A failure answered with `text` as a JSON string.
  static Reply failure(std::string_view text);
};

// Answers one call. Copies share the call, may move to other threads and answer from there;
// the first answer wins and later ones are ignored. When the last copy goes away unanswered
// (a task that died before answering), the call is answered with an error saying so, so a
// caller never waits forever. Thread-safe.
class Answer {
 public:
  using Sink = std::function<void(Reply)>;

  // `command` names the call in the error of an abandoned answer.
  Answer(std::string command, Sink sink);

  // True when this was the call's answer; false when it had been answered already.
  bool send(Reply reply) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Why an argument could not be read. Its text is the invalid-arguments error.
struct ArgError {
  std::string command;
  std::string key;
  std::string detail;

  // "invalid args `key` for command `name`: detail".
  std::string to_string() const;
};

// Who called: the label of the calling window, empty when the call came from no window.
struct Caller {
  std::string webview;
};

// The payload as the shell delivers it: the arguments object, or bytes.
using Payload = std::variant<Json, base::Bytes>;

// A value; the dispatcher and then the command take it over. Not thread-safe (one owner at a
// time).
class Invocation {
 public:
  Invocation(std::string command, Payload payload, Answer answer, std::string webview = {});

  const std::string& command() const { return command_; }
  // The label of the calling window; empty when the call did not come from a window.
  const std::string& webview() const { return webview_; }
  const Answer& answer() const { return answer_; }

  // The value under `key` in the arguments object; nullptr when the key is missing or the
  // payload is not an object. Errors: a bytes payload (every keyed argument fails).
  std::expected<const base::json::Value*, ArgError> argument(std::string_view key) const;
  // The argument errors: a required key that is missing, and a value the JSON reader refused
  // with `reason`.
  ArgError missing(std::string_view key) const;
  ArgError malformed(std::string_view key, std::string reason) const;

 private:
  std::string command_;
  // The arguments with their members in the order they came; bytes as they came; or the reason
  // the arguments could not be held (nested too deeply), which every keyed argument reports.
  std::variant<base::json::Value, base::Bytes, std::string> payload_;
  Answer answer_;
  std::string webview_;
};

}  // namespace vantorel::app::commands
