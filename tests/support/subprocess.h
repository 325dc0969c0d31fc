#pragma once

// Child processes for tests: outside programs run as oracles (b3sum, python3, sqlite3, node,
// ...), daemons a fixture needs (a private session bus), and our own programs under test.
//
// Every child dies with the test: it gets SIGKILL when the thread that started it ends, however
// the test process ends (a crash, a failed assertion, ctest's timeout), and it leads a process
// group of its own that is killed and reaped when its ChildProcess goes away. Start children
// from a thread that outlives them (the test's own thread). Test-only; not thread-safe.

#include <sys/types.h>
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/base/fs/fd.h"

namespace vantorel::testing {

// This process's environment with `set` ("NAME=value") replacing any inherited value of the same
// name and the variables named in `unset` removed. A child must never see two copies of a
// variable: getenv(3) answers with the first, which would be the inherited one.
std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset = {});

struct ChildOptions {
  // The program and its arguments; a program name without a slash is looked up on PATH.
  std::vector<std::string> argv;
  // The whole environment (environment_with() builds one); this process's when absent.
  std::optional<std::vector<std::string>> env;
  // Without a pipe, standard input is /dev/null.
  bool pipe_stdin = false;
  // Where standard output goes (appended); without a file it is a pipe read with read_line().
  std::optional<std::filesystem::path> stdout_file;
  // Where standard error goes (appended); without a file it is this process's standard error.
  std::optional<std::filesystem::path> stderr_file;
};

struct ProcessResult {
  int exit_code = -1;
  std::string out;
};

class ChildProcess {
 public:
  // Errors: a pipe or file cannot be opened, the program is not found or cannot be executed;
  // the text says which.
  [[nodiscard]] static std::expected<ChildProcess, std::string> start(const ChildOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  // Kills and reaps the child this object held first.
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  // Kills the child's process group unless the child was reaped, and reaps the child.
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // The next line of standard output (without its line feed); nullopt at the end of the output
  // or after `timeout`.
  std::optional<std::string> read_line(
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Writes `input` to standard input and closes it. False when writing fails.
  bool finish_input(std::string_view input);

  // Writes `input` to standard input while reading standard output, closes standard input, then
  // reads to the end of the output and waits for the child to end.
  ProcessResult communicate(std::string_view input);

  // Waits for the child to end: its exit status, or 128 + the signal that ended it; nullopt
  // after `timeout` (the child still runs).
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  ChildProcess(pid_t pid, base::UniqueFd in, base::UniqueFd out)
      : pid_(pid), in_(std::move(in)), out_(std::move(out)) {}
  int reaped(int status);
  void kill_and_reap();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int exit_code_ = -1;
  base::UniqueFd in_;
  base::UniqueFd out_;
  std::string buffer_;
};

// Runs `argv` to its end, feeding it `input` and collecting its standard output (standard error
// is this process's). `set_env` replaces inherited variables as in environment_with(). nullopt
// when the program could not be started at all.
std::optional<ProcessResult> run_process(const std::vector<std::string>& argv,
                                         const std::string& input = {},
                                         const std::vector<std::string>& set_env = {});

// True when `program` is found on PATH.
bool have_program(const std::string& program);

}  // namespace vantorel::testing
