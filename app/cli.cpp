#include "app/cli.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "components/base/error/try.h"

#include "app/shell/client.h"
#include "app/shell/instance.h"
#include "app/shell/protocol.h"
#include "app/shell/run.h"
#include "components/platform/app_paths.h"

namespace vantorel::app {

namespace {

using shell::Json;

// A file for `pasteboard set` must fit one request once encoded.
constexpr std::size_t kMaxFileBytes = shell::kMaxRequestBytes / 4 * 3 - 4096;

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

int failure(std::string_view what) {
  fmt::print(stderr, "vantorel: {}\n", what);
  return 1;
}

std::expected<shell::Client, std::string> connect() {
  auto instance = shell::instance_paths(platform::process_environment());
  if (!instance) return std::unexpected(instance.error().to_string());
  return shell::Client::connect(instance->socket);
}

// The error value of a failed answer as text: a string as it is, anything else as JSON.
std::string error_text(const Json& error) {
  if (error.is_string()) return error.get<std::string>();
  return error.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<Json, std::string> call(shell::Client& client, Json request) {
  auto response = VANTOREL_TRY(client.call(std::move(request)));
  if (!response.value("ok", false)) return std::unexpected(error_text(response["error"]));
  return response["result"];
}

int run_invoke(const InvokeCommand& invoke) {
  Json request{{"op", "invoke"}, {"command", invoke.command}};
  if (invoke.json) {
    Json args = Json::parse(*invoke.json, nullptr, false);
    if (args.is_discarded()) {
      fmt::print(stderr, "vantorel: the arguments are not valid JSON\n");
      return 2;
    }
    request["args"] = std::move(args);
  }
  auto client = connect();
  if (!client) return failure(client.error());
  auto result = call(*client, std::move(request));
  if (!result) {
    fmt::print(stderr, "{}\n", result.error());
    return 1;
  }
  fmt::print("{}", shell::to_line(*result));
  return 0;
}

int run_events() {
  auto client = connect();
  if (!client) return failure(client.error());
  if (auto subscribed = call(*client, Json{{"op", "subscribe"}}); !subscribed) {
    return failure(subscribed.error());
  }
  for (;;) {
    auto message = client->receive();
    if (!message) return message.error() == "connection closed" ? 0 : failure(message.error());
    if (message->is_object() && message->contains("event")) {
      fmt::print("{}", shell::to_line(*message));
      std::fflush(stdout);
    }
  }
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read {}", path.string()));
  std::string bytes;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFileBytes) {
      return std::unexpected(
          fmt::format("{} is larger than {} bytes", path.string(), kMaxFileBytes));
    }
  }
  if (in.bad()) return std::unexpected(fmt::format("cannot read {}", path.string()));
  return bytes;
}

int run_pasteboard_set(const PasteboardSetCommand& set) {
  Json item = Json::array();
  for (const auto& rep : set.representations) {
    if (rep.text) {
      item.push_back({{"type", rep.type}, {"text", *rep.text}});
    } else {
      auto bytes = read_file(*rep.file);
      if (!bytes) return failure(bytes.error());
      item.push_back(
          {{"type", rep.type}, {"base64", shell::base64_encode(base::as_bytes(*bytes))}});
    }
  }
  // Applications that follow the pasteboard conventions name themselves beside their data.
  if (set.source) item.push_back({{"type", "org.nspasteboard.source"}, {"text", *set.source}});
  auto client = connect();
  if (!client) return failure(client.error());
  auto result = call(*client, Json{{"op", "pasteboard_write"}, {"items", Json::array({item})}});
  if (!result) return failure(result.error());
  fmt::print("{}", shell::to_line(Json{{"change_count", (*result)["change_count"]}}));
  return 0;
}

int run_pasteboard_get(const PasteboardGetCommand& get) {
  auto client = connect();
  if (!client) return failure(client.error());
  auto result = call(*client, Json{{"op", "pasteboard_read"}});
  if (!result) return failure(result.error());
  if (!get.type) {
    fmt::print("{}", shell::to_line(*result));
    return 0;
  }
  for (const auto& item : (*result)["items"]) {
    for (const auto& rep : item) {
      if (rep["type"] == *get.type) {
        auto bytes = shell::base64_decode(rep["base64"].get<std::string>());
        if (!bytes) return failure("the instance sent data that is not base64");
        std::fwrite(bytes->data(), 1, bytes->size(), stdout);
        return 0;
      }
    }
  }
  return failure(fmt::format("the pasteboard has no data of type {}", *get.type));
}

std::expected<CliCommand, std::string> parse_run(const std::vector<std::string>& args) {
  RunCommand run;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--data-dir") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return std::unexpected("--data-dir needs a directory");
      }
      run.data_dir = args[++i];
    } else if (args[i].rfind("--data-dir=", 0) == 0 && args[i].size() > 11) {
      run.data_dir = args[i].substr(11);
    } else if (args[i].rfind("--", 0) == 0) {
      return std::unexpected(fmt::format("run: unknown option {}", args[i]));
    }
    // Anything else (links, files) is for the application itself: a second launch hands it over.
  }
  return run;
}

std::expected<CliCommand, std::string> parse_pasteboard(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::unexpected("pasteboard needs set or get");
  if (args[1] == "get") {
    if (args.size() > 3) return std::unexpected("pasteboard get takes at most a type");
    PasteboardGetCommand get;
    if (args.size() == 3) get.type = args[2];
    return get;
  }
  if (args[1] != "set")
    return std::unexpected(fmt::format("pasteboard: unknown action {}", args[1]));
  PasteboardSetCommand set;
  std::size_t i = 2;
  if (i < args.size() && args[i] == "--source") {
    if (i + 1 >= args.size()) return std::unexpected("--source needs a bundle id");
    set.source = args[i + 1];
    i += 2;
  }
  while (i < args.size()) {
    const std::string& type = args[i];
    if (type.empty() || type.rfind("--", 0) == 0) {
      return std::unexpected(
          fmt::format("pasteboard set: expected a type identifier, got {}", type));
    }
    if (i + 1 >= args.size())
      return std::unexpected(fmt::format("pasteboard set: {} needs a text or --file PATH", type));
    if (args[i + 1] == "--file") {
      if (i + 2 >= args.size()) return std::unexpected("--file needs a path");
      set.representations.push_back({type, std::nullopt, std::filesystem::path(args[i + 2])});
      i += 3;
    } else {
      set.representations.push_back({type, args[i + 1], std::nullopt});
      i += 2;
    }
  }
  if (set.representations.empty())
    return std::unexpected("pasteboard set needs a type and its data");
  return set;
}

}  // namespace

std::expected<CliCommand, std::string> parse_cli(const std::vector<std::string>& args) {
  if (args.empty()) return std::unexpected("no command given");
  const std::string& command = args[0];
  if (command == "help" || command == "--help" || command == "-h") return HelpCommand{};
  if (command == "run") return parse_run(args);
  if (command == "invoke") {
    if (args.size() < 2 || args.size() > 3)
      return std::unexpected("invoke takes a command and optional JSON arguments");
    InvokeCommand invoke{args[1], std::nullopt};
    if (args.size() == 3) invoke.json = args[2];
    return invoke;
  }
  if (command == "events") {
    if (args.size() != 1) return std::unexpected("events takes no arguments");
    return EventsCommand{};
  }
  if (command == "pasteboard") return parse_pasteboard(args);
  return std::unexpected(fmt::format("unknown command {}", command));
}

std::string usage() {
  return "usage:\n"
         "  vantorel run [--data-dir DIR]\n"
         "  vantorel invoke COMMAND [JSON]\n"
         "  vantorel events\n"
         "  vantorel pasteboard set [--source BUNDLE_ID] TYPE (TEXT | --file PATH) ...\n"
         "  vantorel pasteboard get [TYPE]\n";
}

int run_cli(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed = parse_cli(args);
  if (!parsed) {
    fmt::print(stderr, "vantorel: {}\n{}", parsed.error(), usage());
    return 2;
  }
  return std::visit(
      Overloaded{
          [&](const RunCommand& run) {
            std::error_code ec;
            auto cwd = std::filesystem::current_path(ec);
            return shell::run({run.data_dir, std::vector<std::string>(argv, argv + argc),
                               ec ? std::string() : cwd.string()});
          },
          [](const InvokeCommand& invoke) { return run_invoke(invoke); },
          [](const EventsCommand&) { return run_events(); },
          [](const PasteboardSetCommand& set) { return run_pasteboard_set(set); },
          [](const PasteboardGetCommand& get) { return run_pasteboard_get(get); },
          [](const HelpCommand&) {
            fmt::print("{}", usage());
            return 0;
          },
      },
      *parsed);
}

}  // namespace vantorel::app
