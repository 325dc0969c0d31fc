#include "app/commands/dispatcher.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "components/base/async/task.h"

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

std::string failure_text(std::string_view command, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& error) {
    return fmt::format("command {} failed: {}", command, error.what());
  } catch (...) {
    return fmt::format("command {} failed", command);
  }
}

// The task of an async call. Its parameters live in the coroutine frame for the whole task.
asio::awaitable<void> run_async(AsyncHandler handler, Invocation invocation) {
  const Answer answer = invocation.answer();
  const std::string command = invocation.command();
  std::exception_ptr failure;
  try {
    co_await handler(std::move(invocation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) answer.reject(Json(failure_text(command, failure)));
}

}  // namespace

std::string TableError::to_string() const {
  return fmt::format("cannot add command `{}`: {}", name, reason);
}

std::expected<void, TableError> CommandTable::add_sync(std::string name, SyncHandler handler) {
  if (!handler) return std::unexpected(TableError{std::move(name), "no handler"});
  return add(Entry{std::move(name), CommandKind::Sync, std::move(handler), {}});
}

std::expected<void, TableError> CommandTable::add_async(std::string name, AsyncHandler handler) {
  if (!handler) return std::unexpected(TableError{std::move(name), "no handler"});
  return add(Entry{std::move(name), CommandKind::Async, {}, std::move(handler)});
}

std::expected<void, TableError> CommandTable::add(Entry entry) {
  const std::size_t n = entry.name.size();
  if (n < kMinName || n > kMaxName || n == kMaxName - 1) {
    return std::unexpected(
        TableError{std::move(entry.name), "a name has 6 to 40 bytes, and never 39"});
  }
  if (!snake_case(entry.name)) {
    return std::unexpected(TableError{std::move(entry.name), "a name is ASCII snake_case"});
  }
  if (find(entry.name)) return std::unexpected(TableError{std::move(entry.name), "already added"});
  by_length_[n].push_back(std::move(entry));
  return {};
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  if (name.size() < kMinName || name.size() > kMaxName) return nullptr;
  for (const auto& entry : by_length_[name.size()]) {
    if (entry.name == name) return &entry;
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
    for (const auto& entry : bucket) out.push_back(entry.name);
  }
  return out;
}

bool dispatch_command(const CommandTable& table, base::Runtime& runtime, Invocation&& invocation) {
  const auto* entry = table.find(invocation.command());
  if (!entry) return false;
  if (entry->kind == CommandKind::Sync) {
    const Answer answer = invocation.answer();
    try {
      entry->sync(std::move(invocation));
    } catch (...) {
      answer.reject(Json(failure_text(entry->name, std::current_exception())));
    }
    return true;
  }
  // Nobody waits for the task or cancels it: its handle is dropped at once.
  (void)base::spawn(runtime, run_async(entry->async, std::move(invocation)));
  return true;
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("command {} not found", name);
}

}  // namespace vantorel::app::commands
