// The headless shell's socket protocol (app/shell): a byte stream cut into request lines the
// way the server reads it, each line parsed as a request and answered. Every line must get
// exactly one answer line, whether the request was good or not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/shell/protocol.h"
#include "fuzz/fuzz_check.h"

namespace shell = vantorel::app::shell;

namespace {

void answer(std::string_view line) {
  auto request = shell::parse_request(line);
  const std::string reply =
      request ? shell::to_line(shell::ok_response(request->id, shell::Json::object()))
              : shell::to_line(shell::error_response(request.error().id, request.error().message));
  FUZZ_CHECK(!reply.empty() && reply.back() == '\n' && reply.find('\n') == reply.size() - 1,
             "an answer is one line");
  if (!request) return;
  if (const auto* emit = std::get_if<shell::EmitRequest>(&request->body)) {
    (void)shell::to_line(emit->payload);
  } else if (const auto* write = std::get_if<shell::PasteboardWriteRequest>(&request->body)) {
    (void)shell::to_line(shell::pasteboard_json(1, write->items));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  // As the server does: a line ends at a line feed, an optional carriage return before it is
  // dropped, and empty lines are ignored. A last line without its line feed is still answered
  // here, so that inputs need no terminator.
  while (!stream.empty()) {
    const std::size_t end = stream.find('\n');
    std::string_view line = stream.substr(0, end);
    stream.remove_prefix(end == std::string_view::npos ? stream.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) answer(line);
  }
  (void)shell::nesting_within(std::string_view(reinterpret_cast<const char*>(data), size), 8);
  (void)shell::base64_decode(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
