#include "app/shell/protocol.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "components/base/text/utf8.h"

namespace vantorel::app::shell {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

RequestError fail(const Json& id, std::string message) { return {id, std::move(message)}; }

std::expected<std::string, std::string> string_field(const Json& object, const char* key,
                                                     bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected(fmt::format("missing \"{}\"", key));
    return std::string();
  }
  if (!it->is_string()) return std::unexpected(fmt::format("\"{}\" must be a string", key));
  return it->get<std::string>();
}

std::expected<RequestBody, std::string> invoke_request(const Json& r) {
  auto command = string_field(r, "command", true);
  if (!command) return std::unexpected(command.error());
  auto window = string_field(r, "window", false);
  if (!window) return std::unexpected(window.error());
  InvokeRequest invoke{std::move(*command), Json::object(), std::move(*window)};
  auto args = r.find("args");
  auto bytes = r.find("bytes");
  const bool has_args = args != r.end() && !args->is_null();
  const bool has_bytes = bytes != r.end() && !bytes->is_null();
  if (has_args && has_bytes) return std::unexpected("\"args\" and \"bytes\" exclude each other");
  if (has_args) invoke.payload = *args;
  if (has_bytes) {
    if (!bytes->is_string()) return std::unexpected("\"bytes\" must be a base64 string");
    auto decoded = base64_decode(bytes->get_ref<const std::string&>());
    if (!decoded) return std::unexpected("\"bytes\" is not valid base64");
    invoke.payload = std::move(*decoded);
  }
  return invoke;
}

std::expected<RequestBody, std::string> emit_request(const Json& r) {
  auto event = string_field(r, "event", true);
  if (!event) return std::unexpected(event.error());
  auto target = string_field(r, "target", false);
  if (!target) return std::unexpected(target.error());
  auto payload = r.find("payload");
  EmitRequest emit{std::move(*event), payload == r.end() ? Json() : *payload, std::nullopt};
  if (!target->empty()) emit.target = std::move(*target);
  return emit;
}

std::expected<RequestBody, std::string> launch_request(const Json& r) {
  auto args = r.find("args");
  if (args == r.end() || !args->is_array())
    return std::unexpected("\"args\" must be an array of strings");
  LaunchRequest launch;
  for (const auto& a : *args) {
    if (!a.is_string()) return std::unexpected("\"args\" must be an array of strings");
    launch.args.push_back(a.get<std::string>());
  }
  auto cwd = string_field(r, "cwd", false);
  if (!cwd) return std::unexpected(cwd.error());
  launch.cwd = std::move(*cwd);
  return launch;
}

std::expected<RequestBody, std::string> pasteboard_write_request(const Json& r) {
  auto items = r.find("items");
  if (items == r.end() || !items->is_array()) {
    return std::unexpected("\"items\" must be an array of items");
  }
  PasteboardWriteRequest write;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const auto& item_json = (*items)[i];
    if (!item_json.is_array()) {
      return std::unexpected(fmt::format("item {} must be an array of representations", i));
    }
    platform::PasteboardItem item;
    for (const auto& rep : item_json) {
      if (!rep.is_object()) {
        return std::unexpected(fmt::format("item {}: a representation must be an object", i));
      }
      auto type = string_field(rep, "type", true);
      if (!type || type->empty()) {
        return std::unexpected(fmt::format("item {}: a representation needs a \"type\"", i));
      }
      auto text = rep.find("text");
      auto b64 = rep.find("base64");
      const bool has_text = text != rep.end() && text->is_string();
      const bool has_b64 = b64 != rep.end() && b64->is_string();
      if (has_text == has_b64) {
        return std::unexpected(
            fmt::format("item {}: \"{}\" needs exactly one of \"text\" and \"base64\"", i, *type));
      }
      if (has_text) {
        item.set_string(std::move(*type), text->get_ref<const std::string&>());
      } else {
        auto data = base64_decode(b64->get_ref<const std::string&>());
        if (!data)
          return std::unexpected(fmt::format("item {}: \"{}\" is not valid base64", i, *type));
        item.set_data(std::move(*type), std::move(*data));
      }
    }
    write.items.push_back(std::move(item));
  }
  return write;
}

}  // namespace

bool nesting_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::expected<Request, RequestError> parse_request(std::string_view line) {
  const Json no_id;
  if (line.size() > kMaxRequestBytes) {
    return std::unexpected(
        fail(no_id, fmt::format("request too large (more than {} bytes)", kMaxRequestBytes)));
  }
  // The JSON parser would take a NUL byte for the end of the input and answer the request before
  // it, ignoring the rest of the line.
  if (line.find('\0') != std::string_view::npos) {
    return std::unexpected(fail(no_id, "malformed request: the line contains a NUL byte"));
  }
  // The parser itself copes with deep nesting, but later writers recurse: refuse it up front.
  if (!nesting_within(line, kMaxNesting)) {
    return std::unexpected(
        fail(no_id, fmt::format("request nested deeper than {} levels", kMaxNesting)));
  }
  Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded()) return std::unexpected(fail(no_id, "malformed request: not JSON"));
  if (!request.is_object())
    return std::unexpected(fail(no_id, "malformed request: not a JSON object"));
  Json id;
  if (auto it = request.find("id"); it != request.end()) {
    if (!(it->is_null() || it->is_number_integer() || it->is_number_unsigned() ||
          it->is_string())) {
      return std::unexpected(
          fail(no_id, "malformed request: \"id\" must be an integer or a string"));
    }
    id = *it;
  }
  auto op = string_field(request, "op", true);
  if (!op) return std::unexpected(fail(id, "malformed request: " + op.error()));
  std::expected<RequestBody, std::string> body = std::unexpected(std::string());
  if (*op == "invoke") {
    body = invoke_request(request);
  } else if (*op == "subscribe") {
    body = SubscribeRequest{};
  } else if (*op == "emit") {
    body = emit_request(request);
  } else if (*op == "launch") {
    body = launch_request(request);
  } else if (*op == "pasteboard_write") {
    body = pasteboard_write_request(request);
  } else if (*op == "pasteboard_read") {
    body = PasteboardReadRequest{};
  } else if (*op == "state") {
    body = StateRequest{};
  } else if (*op == "ping") {
    body = PingRequest{};
  } else if (*op == "quit") {
    body = QuitRequest{};
  } else {
    return std::unexpected(fail(id, "unknown op: " + *op));
  }
  if (!body)
    return std::unexpected(fail(id, fmt::format("malformed {} request: {}", *op, body.error())));
  return Request{std::move(id), std::move(*body)};
}

Json ok_response(const Json& id, Json result) {
  Json out = Json::object();
  out["id"] = id;
  out["ok"] = true;
  out["result"] = std::move(result);
  return out;
}

Json error_response(const Json& id, Json error) {
  Json out = Json::object();
  out["id"] = id;
  out["ok"] = false;
  out["error"] = std::move(error);
  return out;
}

Json event_message(const platform::EmittedEvent& event) {
  Json out = Json::object();
  out["event"] = event.name;
  out["payload"] = event.payload;
  out["target"] = event.target ? Json(*event.target) : Json();
  return out;
}

Json pasteboard_json(std::int64_t change_count,
                     const std::vector<platform::PasteboardItem>& items) {
  Json list = Json::array();
  for (const auto& item : items) {
    Json reps = Json::array();
    for (const auto& rep : item.representations()) {
      Json r = Json::object();
      r["type"] = rep.type;
      r["base64"] = base64_encode(rep.data);
      if (base::text::is_valid_utf8(base::as_chars(rep.data)))
        r["text"] = std::string(base::as_chars(rep.data));
      reps.push_back(std::move(r));
    }
    list.push_back(std::move(reps));
  }
  Json out = Json::object();
  out["change_count"] = change_count;
  out["items"] = std::move(list);
  return out;
}

std::string reply_line(const Json& id, bool ok, std::string_view body_json) {
  std::string line = "{\"id\":";
  line += id.dump(-1, ' ', false, Json::error_handler_t::replace);
  line += ok ? ",\"ok\":true,\"result\":" : ",\"ok\":false,\"error\":";
  line += body_json;
  line += "}\n";
  return line;
}

std::string to_line(const Json& message) {
  auto line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  line.push_back('\n');
  return line;
}

std::string base64_encode(base::ByteView bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<base::Bytes> base64_decode(std::string_view text) {
  static const auto table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
      t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return t;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  base::Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      v[k] = table[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                            (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

}  // namespace vantorel::app::shell
