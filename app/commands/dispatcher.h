#pragma once

// The command dispatcher: the table of named commands the front end may call, and the
// Dispatcher, which hands one call to its command. A sync command runs on the thread that
// delivered the call and has answered when dispatch returns; an async command runs as a task of
// its own on the shared runtime and answers when it ends. Commands are made with
// commands::command (app/commands/command.h).

#include <array>
#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/commands/invocation.h"
#include "components/base/async/runtime.h"
#include "components/base/async/task_group.h"

namespace vantorel::app::commands {

enum class CommandKind { Sync, Async };

// Reads the call's arguments, does the work and says what to answer. Made by commands::command.
using SyncHandler = std::function<Reply(const Invocation&, const Caller&)>;
// The first step of the call's task, run inside the task: reads the arguments and starts the
// work. Gives the answer at once (the arguments were refused) or the work that gives it.
using AsyncHandler = std::function<std::variant<Reply, boost::asio::awaitable<Reply>>(
    const Invocation&, const Caller&)>;

// One command of the table.
struct Command {
  std::string name;
  CommandKind kind = CommandKind::Sync;
  SyncHandler sync;
  AsyncHandler async;
};

struct TableError {
  std::string name;
  std::string reason;

  // "cannot add command `name`: reason".
  std::string to_string() const;
};

// The commands, by name. Names are ASCII snake_case of 6 to 40 bytes, unique. Filled once at
// start-up, before the first call; after that it is only read and may serve any number of
// threads at once. Adding is not thread-safe.
class CommandTable {
 public:
  // Errors: a name outside the rules above, one already in the table, no handler.
  [[nodiscard]] std::expected<void, TableError> add(Command command);
  // Adds each in turn; stops at the first that fails and returns its error.
  [[nodiscard]] std::expected<void, TableError> add_all(std::vector<Command> commands);

  // The command with exactly this name (bytes compared, no trimming or case folding); nullptr
  // when there is none. Allocates nothing.
  const Command* find(std::string_view name) const;
  std::size_t size() const;
  // Every name, in no particular order.
  std::vector<std::string> names() const;

 private:
  static constexpr std::size_t kMinName = 6;
  static constexpr std::size_t kMaxName = 40;

  std::array<std::vector<Command>, kMaxName + 1> by_length_;
};

// Runs calls against a table; the tasks of async calls belong to the dispatcher's task group.
// Thread-safe. The table must outlive the dispatcher; shut the dispatcher down before the
// runtime.
class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, base::Runtime& runtime);

  // Runs the call's command. True when the name is in the table: the command has taken the
  // invocation and answers it. False when the name is unknown: the invocation is left as it
  // was, unanswered, for the caller to answer with command_not_found_text. An exception escaping
  // a command is answered as its failure. After shutdown an async command is answered with
  // "command <name> cancelled: the application is shutting down".
  bool dispatch_command(Invocation&& invocation);

  // Cancels the running async commands and waits until they have ended; each is answered, one
  // stopped at an awaited operation with the cancelled text above. Idempotent. Must not be called
  // on a worker thread of the runtime.
  void shutdown();
  // The async commands that have not ended yet.
  std::size_t running() const { return tasks_.running(); }
  const CommandTable& table() const { return table_; }

 private:
  const CommandTable& table_;
  std::atomic<bool> stopping_ = false;
  base::TaskGroup tasks_;
};

// The answer to a call of an unknown command: "command <name> not found".
std::string command_not_found_text(std::string_view name);

}  // namespace vantorel::app::commands
