#pragma once

// The `vantorel` command line:
//   vantorel run [--data-dir DIR]            run the application headless
//   vantorel invoke COMMAND [JSON]           call a command; print its JSON answer
//   vantorel events                          print pushed events as JSON lines
//   vantorel pasteboard set [--source ID] TYPE (TEXT | --file PATH) [TYPE (TEXT | --file PATH)...]
//   vantorel pasteboard get [TYPE]
// Exit status: 0 on success, 1 when the work failed (the reason on standard error), 2 for a
// command line that does not parse.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantorel::app {

struct RunCommand {
  std::optional<std::filesystem::path> data_dir;
};
struct InvokeCommand {
  std::string command;
  std::optional<std::string> json;  // the arguments as given
};
struct EventsCommand {};
struct PasteboardSetCommand {
  struct Representation {
    std::string type;
    std::optional<std::string> text;
    std::optional<std::filesystem::path> file;
  };
  std::optional<std::string> source;  // the copying application's bundle id
  std::vector<Representation> representations;
};
struct PasteboardGetCommand {
  std::optional<std::string> type;
};
struct HelpCommand {};

using CliCommand = std::variant<RunCommand, InvokeCommand, EventsCommand, PasteboardSetCommand,
                                PasteboardGetCommand, HelpCommand>;

// Parses the arguments after the program path. The error says what is wrong.
[[nodiscard]] std::expected<CliCommand, std::string> parse_cli(
    const std::vector<std::string>& args);

// The usage text.
std::string usage();

// Runs the command line; returns the exit status.
int run_cli(int argc, char** argv);

}  // namespace vantorel::app
