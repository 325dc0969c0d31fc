#pragma once

// The command dispatcher: the table of named commands the front end may call, and
// dispatch_command, which hands one call to its command's handler. A sync command runs on the
// thread that delivered the call and has answered when dispatch returns; an async command runs
// as a task of its own on the shared runtime and answers when it ends.

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/commands/invocation.h"
#include "components/base/async/runtime.h"

namespace vantorel::app::commands {

enum class CommandKind { Sync, Async };

// Must answer the call before it returns.
using SyncHandler = std::function<void(Invocation)>;
// The body of the call's task; answers before it ends.
using AsyncHandler = std::function<boost::asio::awaitable<void>(Invocation)>;

struct TableError {
  std::string name;
  std::string reason;

  // "cannot add command `name`: reason".
  std::string to_string() const;
};

// The commands, by name. Names are ASCII snake_case of 6 to 40 bytes (never 39), unique.
// Filled once at start-up, before the first call; after that it is only read and may serve any
// number of threads at once. Adding is not thread-safe.
class CommandTable {
 public:
  struct Entry {
    std::string name;
    CommandKind kind;
    SyncHandler sync;
    AsyncHandler async;
  };

  // Errors: a name outside the rules above, or one already in the table.
  [[nodiscard]] std::expected<void, TableError> add_sync(std::string name, SyncHandler handler);
  [[nodiscard]] std::expected<void, TableError> add_async(std::string name, AsyncHandler handler);

  // The entry with exactly this name (bytes compared, no trimming or case folding); nullptr
  // when there is none. Allocates nothing.
  const Entry* find(std::string_view name) const;
  std::size_t size() const;
  // Every name, in no particular order.
  std::vector<std::string> names() const;

 private:
  static constexpr std::size_t kMinName = 6;
  static constexpr std::size_t kMaxName = 40;

  std::expected<void, TableError> add(Entry entry);

  std::array<std::vector<Entry>, kMaxName + 1> by_length_;
};

// Runs the call's command. True when the name is in the table: the handler (or its task) has
// taken the invocation and answers it. False when the name is unknown: the invocation is left
// as it was, unanswered, for the caller to answer with command_not_found_text. An exception
// escaping a handler is answered as the command's failure. Never call it with a runtime that
// has been shut down.
bool dispatch_command(const CommandTable& table, base::Runtime& runtime, Invocation&& invocation);

// The answer to a call of an unknown command: "command <name> not found".
std::string command_not_found_text(std::string_view name);

}  // namespace vantorel::app::commands
