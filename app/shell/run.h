#pragma once

// `vantorel run`: the application headless. The first instance takes the instance lock, serves
// the command layer on its socket and runs the event loop on the calling (main) thread until it
// is asked to end (a quit request, SIGINT or SIGTERM), then cleans up. A later launch finds the
// lock taken, hands its arguments and working directory to the running instance and ends.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::app::shell {

struct RunOptions {
  std::optional<std::filesystem::path> data_dir;
  std::vector<std::string> argv;  // the whole command line, program path first
  std::string working_directory;
};

// Returns the process exit status: 0 after a clean end or a hand-over, 1 when starting failed
// (the reason is written to standard error). Call it on the main thread, once.
int run(const RunOptions& options);

}  // namespace vantorel::app::shell
