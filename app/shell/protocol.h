#pragma once

// The headless shell's socket protocol: one JSON object per line each way. A request carries an
// "op" and an optional "id" that the response repeats; a response is {"id", "ok": true,
// "result"} or {"id", "ok": false, "error"}; a subscribed client also receives event lines
// {"event", "payload", "target"}. Requests are bounded in size and nesting, and any line that is
// not a well-formed request gets an error response, never more.
//
// Requests:
//   {"op": "invoke", "command": NAME, "args": {...}?, "bytes": BASE64?, "window": LABEL?}
//   {"op": "subscribe"}                    then event lines until the connection ends
//   {"op": "emit", "event": NAME, "payload": ANY?, "target": LABEL?}
//   {"op": "launch", "args": [TEXT...], "cwd": TEXT}   a second launch hands over
//   {"op": "pasteboard_write", "items": [[{"type": T, "text": S} | {"type": T, "base64": B}]...]}
//   {"op": "pasteboard_read"}
//   {"op": "state"}                        what the headless shell holds, for tests and humans
//   {"op": "ping"}
//   {"op": "quit"}                         the same as a termination signal

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "components/base/bytes.h"
#include "components/platform/event_emitter.h"
#include "components/platform/pasteboard.h"

namespace vantorel::app::shell {

using Json = nlohmann::ordered_json;

// The longest request line accepted, without its line feed: room for the largest arguments a
// command takes and a pasteboard item of a few MiB in base64.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{8} << 20;
// The deepest nesting of arrays and objects accepted in a request.
inline constexpr int kMaxNesting = 128;

struct InvokeRequest {
  std::string command;
  std::variant<Json, base::Bytes> payload;  // the arguments object ({} when absent), or bytes
  std::string window;
};
struct SubscribeRequest {};
struct EmitRequest {
  std::string event;
  Json payload;
  std::optional<std::string> target;
};
struct LaunchRequest {
  std::vector<std::string> args;
  std::string cwd;
};
struct PasteboardWriteRequest {
  std::vector<platform::PasteboardItem> items;
};
struct PasteboardReadRequest {};
struct StateRequest {};
struct PingRequest {};
struct QuitRequest {};

using RequestBody = std::variant<InvokeRequest, SubscribeRequest, EmitRequest, LaunchRequest,
                                 PasteboardWriteRequest, PasteboardReadRequest, StateRequest,
                                 PingRequest, QuitRequest>;

struct Request {
  Json id;  // null when the request had none
  RequestBody body;
};

struct RequestError {
  Json id;  // the request's id when it could be read, else null
  std::string message;
};

// Parses one line (without its line feed). Errors: not JSON, a NUL byte, nested too deeply, not
// an object, a bad id, an unknown op, or a field missing or of the wrong kind; the message names
// it.
[[nodiscard]] std::expected<Request, RequestError> parse_request(std::string_view line);

// True when no array or object in `text` nests deeper than `max_depth` (strings are skipped).
bool nesting_within(std::string_view text, int max_depth);

Json ok_response(const Json& id, Json result);
Json error_response(const Json& id, Json error);
Json event_message(const platform::EmittedEvent& event);
// The pasteboard as JSON: {"change_count", "items": [[{"type", "base64", "text"?}...]...]},
// "text" present when the bytes are valid UTF-8.
Json pasteboard_json(std::int64_t change_count, const std::vector<platform::PasteboardItem>& items);

// A command's answer as one line with its line feed: the response of ok_response or
// error_response with `body_json`, the JSON text of the result or error, as it is.
std::string reply_line(const Json& id, bool ok, std::string_view body_json);

// The message as one line with its line feed. Bytes that are not UTF-8 are replaced, so no
// value can make writing fail.
std::string to_line(const Json& message);

std::string base64_encode(base::ByteView bytes);
// Standard alphabet with padding; nullopt for anything else.
std::optional<base::Bytes> base64_decode(std::string_view text);

}  // namespace vantorel::app::shell
