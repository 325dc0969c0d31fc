#include "app/commands/dispatcher.h"

#include <atomic>
#include <exception>
#include <utility>

#include <fmt/format.h>

namespace vantorel::app::commands {

namespace {

namespace asio = boost::asio;

bool snake_case(std::string_view name) {
  if (name.empty() || name.front() < 'a' || name.front() > 'z') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

Reply failure_reply(std::string_view command, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& error) {
    return Reply::failure(fmt::format("command {} failed: {}", command, error.what()));
  } catch (...) {
    return Reply::failure(fmt::format("command {} failed", command));
  }
}

std::string cancelled_text(std::string_view command) {
  return fmt::format("command {} cancelled: the application is shutting down", command);
}

// The task of an async call. Its parameters live in the coroutine frame for the whole task; the
// command lives in the table, which outlives the dispatcher and so every task. A task aborted
// by shutdown fails at its next awaited operation and is answered as cancelled.
asio::awaitable<void> run_async(const Command* command, Invocation invocation,
                                const std::atomic<bool>& stopping) {
  const Answer answer = invocation.answer();
  const Caller caller{invocation.webview()};
  std::exception_ptr failure;
  try {
    auto started = command->async(invocation, caller);
    if (auto* refused = std::get_if<Reply>(&started)) {
      answer.send(std::move(*refused));
    } else {
      answer.send(co_await std::move(std::get<asio::awaitable<Reply>>(started)));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  answer.send(stopping ? Reply::failure(cancelled_text(command->name))
                       : failure_reply(command->name, failure));
}

}  // namespace

std::string TableError::to_string() const {
  return fmt::format("cannot add command `{}`: {}", name, reason);
}

std::expected<void, TableError> CommandTable::add(Command command) {
  auto refuse = [&](std::string reason) {
    return std::unexpected(TableError{std::move(command.name), std::move(reason)});
  };
  const std::size_t n = command.name.size();
  if (n < kMinName || n > kMaxName) return refuse("a name has 6 to 40 bytes");
  if (!snake_case(command.name)) return refuse("a name is ASCII snake_case");
  if (find(command.name)) return refuse("already added");
  if (command.kind == CommandKind::Sync ? !command.sync : !command.async) {
    return refuse("no handler");
  }
  by_length_[n].push_back(std::move(command));
  return {};
}

std::expected<void, TableError> CommandTable::add_all(std::vector<Command> commands) {
  for (auto& command : commands) {
    if (auto added = add(std::move(command)); !added) return added;
  }
  return {};
}

const Command* CommandTable::find(std::string_view name) const {
  if (name.size() < kMinName || name.size() > kMaxName) return nullptr;
  for (const auto& command : by_length_[name.size()]) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::size_t CommandTable::size() const {
  std::size_t n = 0;
  for (const auto& bucket : by_length_) n += bucket.size();
  return n;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& bucket : by_length_) {
    for (const auto& command : bucket) out.push_back(command.name);
  }
  return out;
}

Dispatcher::Dispatcher(const CommandTable& table, base::Runtime& runtime)
    : table_(table), tasks_(runtime) {}

bool Dispatcher::dispatch_command(Invocation&& invocation) {
  const Command* command = table_.find(invocation.command());
  if (!command) return false;
  const Answer answer = invocation.answer();
  if (command->kind == CommandKind::Sync) {
    try {
      answer.send(command->sync(invocation, Caller{invocation.webview()}));
    } catch (...) {
      answer.send(failure_reply(command->name, std::current_exception()));
    }
    return true;
  }
  // Builds the task only: reading the arguments and the work happen inside it.
  if (!tasks_.spawn(run_async(command, std::move(invocation), stopping_))) {
    answer.send(Reply::failure(cancelled_text(command->name)));
  }
  return true;
}

void Dispatcher::shutdown() {
  stopping_ = true;
  tasks_.shutdown();
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("command {} not found", name);
}

}  // namespace vantorel::app::commands
