#pragma once

// Runs an outside program as a test oracle (b3sum, python3, sqlite3, node, ...), feeding it
// standard input and collecting standard output. Test-only.

#include <optional>
#include <string>
#include <vector>

namespace vantorel::testing {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
};

// nullopt when the program could not be started at all.
std::optional<ProcessResult> run_process(const std::vector<std::string>& argv,
                                         const std::string& input = {},
                                         const std::vector<std::string>& extra_env = {});

// True when `program` is found on PATH.
bool have_program(const std::string& program);

}  // namespace vantorel::testing
