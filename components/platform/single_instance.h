#pragma once

// Single-instance behaviour: when the application is launched again while it runs, the new
// process hands its arguments (the program path first) and working directory to the running one
// and ends; the running one hears about it through the handler.

#include <functional>
#include <string>
#include <vector>

namespace vantorel::platform {

using SecondInstanceHandler =
    std::function<void(std::vector<std::string> args, std::string working_directory)>;

// Thread-safe. The handler runs on a worker thread of the shared async runtime, not on the main
// thread, and may run while the main thread is busy.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;

  // Replaces the handler; without one, second launches are only recorded.
  virtual void set_handler(SecondInstanceHandler handler) = 0;
};

}  // namespace vantorel::platform
