#include "app/logging/panic_hook.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "components/base/log/log.h"

namespace vantorel::app::logging {

namespace {

std::terminate_handler g_previous = nullptr;

// A thread that was never named carries the name the process started with.
std::string process_name() {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

[[noreturn]] void on_terminate() {
  std::string description = "ended without an active exception";
  if (auto failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      description = fmt::format("panicked with an uncaught exception:\n{}", e.what());
    } catch (...) {
      description = "panicked with an uncaught exception of unknown type";
    }
  }
  report_panic(description);
  if (g_previous) g_previous();
  std::abort();
}

}  // namespace

void install_panic_hook() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = std::set_terminate(on_terminate); });
}

void report_panic(std::string_view description) {
  if (base::log::max_level() == base::log::Level::Off) return;
  base::log::Record record;
  record.level = base::log::Level::Error;
  record.target = "Vantorel::panic";
  record.message = fmt::format("thread '{}' {}", current_thread_name(), description);
  base::log::write(record);
  base::log::flush();
}

std::string current_thread_name() {
  char name[64] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  const bool main_thread = ::syscall(SYS_gettid) == ::getpid();
  if (name[0] != '\0' && name != process_name()) return name;
  return main_thread ? "main" : "<unnamed>";
}

}  // namespace vantorel::app::logging
