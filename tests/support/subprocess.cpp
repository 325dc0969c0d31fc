#include "tests/support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <fmt/format.h>

extern char** environ;

namespace vantorel::testing {

namespace {

std::string name_of(std::string_view assignment) {
  return std::string(assignment.substr(0, assignment.find('=')));
}

std::optional<std::string> find_program(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) == 0) return program;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  for (;;) {
    const auto colon = rest.find(':');
    const auto dir = rest.substr(0, colon);
    auto candidate = fmt::format("{}/{}", dir.empty() ? "." : dir, program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

std::string os_error(std::string_view what) {
  return fmt::format("{}: {}", what, std::strerror(errno));
}

base::UniqueFd open_file(const std::filesystem::path& path, int flags) {
  return base::UniqueFd(::open(path.c_str(), flags | O_CLOEXEC, 0600));
}

bool make_pipe(base::UniqueFd& read_end, base::UniqueFd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = base::UniqueFd(fds[0]);
  write_end = base::UniqueFd(fds[1]);
  return true;
}

int exit_code_of(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset) {
  std::vector<std::string> names = unset;
  for (const auto& assignment : set) names.push_back(name_of(assignment));
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::find(names.begin(), names.end(), name_of(*e)) == names.end()) env.emplace_back(*e);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

std::expected<ChildProcess, std::string> ChildProcess::start(const ChildOptions& options) {
  if (options.argv.empty()) return std::unexpected("no program given");
  const auto program = find_program(options.argv[0]);
  if (!program) {
    return std::unexpected(
        fmt::format("cannot run {}: no executable file by that name", options.argv[0]));
  }
  // Writing to a child that has ended must be an error the test sees, not the end of the test.
  static const bool sigpipe_ignored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)sigpipe_ignored;

  base::UniqueFd child_in, parent_in, child_out, parent_out, child_err, status_read, status_write;
  if (options.pipe_stdin) {
    if (!make_pipe(child_in, parent_in)) return std::unexpected(os_error("pipe"));
  } else {
    child_in = open_file("/dev/null", O_RDONLY);
  }
  if (options.stdout_file) {
    child_out = open_file(*options.stdout_file, O_WRONLY | O_CREAT | O_APPEND);
  } else if (!make_pipe(parent_out, child_out)) {
    return std::unexpected(os_error("pipe"));
  }
  if (options.stderr_file) {
    child_err = open_file(*options.stderr_file, O_WRONLY | O_CREAT | O_APPEND);
    if (!child_err.valid()) return std::unexpected(os_error(options.stderr_file->string()));
  }
  if (!child_in.valid() || !child_out.valid()) return std::unexpected(os_error("standard streams"));
  // The child reports a failed exec here; the descriptor closes on a successful one.
  if (!make_pipe(status_read, status_write)) return std::unexpected(os_error("pipe"));

  // Everything the child needs is prepared now: between fork and exec it may only make system
  // calls (other threads may hold the allocator's locks).
  std::vector<std::string> env_storage;
  if (options.env) {
    env_storage = *options.env;
  } else {
    for (char** e = environ; *e; ++e) env_storage.emplace_back(*e);
  }
  std::vector<char*> env;
  for (auto& e : env_storage) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : options.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(os_error("fork"));
  if (pid == 0) {
    // Dies with the thread that started it; if that already happened, go now.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    ::dup2(child_in.get(), 0);
    ::dup2(child_out.get(), 1);
    if (child_err.valid()) ::dup2(child_err.get(), 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    ::execve(program->c_str(), args.data(), env.data());
    const int error = errno;
    (void)!::write(status_write.get(), &error, sizeof error);
    ::_exit(127);
  }
  // Set here as well, so that killing the group works even before the child has run.
  ::setpgid(pid, pid);
  status_write.close();
  int error = 0;
  ssize_t n;
  while ((n = ::read(status_read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ChildProcess child(pid, std::move(parent_in), std::move(parent_out));
  if (n > 0) {
    child.wait();
    return std::unexpected(fmt::format("cannot run {}: {}", *program, std::strerror(error)));
  }
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      reaped_(other.reaped_),
      exit_code_(other.exit_code_),
      in_(std::move(other.in_)),
      out_(std::move(other.out_)),
      buffer_(std::move(other.buffer_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, -1);
    reaped_ = other.reaped_;
    exit_code_ = other.exit_code_;
    in_ = std::move(other.in_);
    out_ = std::move(other.out_);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill_and_reap() {
  if (pid_ <= 0 || reaped_) return;
  // The group is certainly still this child's: its leader has not been reaped.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

int ChildProcess::reaped(int status) {
  reaped_ = true;
  exit_code_ = exit_code_of(status);
  return exit_code_;
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      auto line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (!out_.valid()) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_.get(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(out_.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool ChildProcess::finish_input(std::string_view input) {
  const bool written = in_.valid() && base::write_all(in_.get(), base::as_bytes(input));
  in_.close();
  return written;
}

ProcessResult ChildProcess::communicate(std::string_view input) {
  // Feed standard input and drain standard output together, so neither side can fill a pipe and
  // stall.
  ProcessResult result;
  result.out = std::exchange(buffer_, {});
  if (input.empty()) in_.close();
  if (in_.valid()) ::fcntl(in_.get(), F_SETFL, O_NONBLOCK);
  char chunk[65536];
  while (out_.valid()) {
    pollfd fds[2] = {{out_.get(), POLLIN, 0}, {in_.get(), POLLOUT, 0}};
    if (::poll(fds, in_.valid() ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (in_.valid() && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(in_.get(), input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) in_.close();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(out_.get(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.out.append(chunk, static_cast<std::size_t>(n));
    }
  }
  in_.close();
  out_.close();
  if (!reaped_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped(status);
  }
  result.exit_code = exit_code_;
  return result;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) return reaped(status);
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exit_code_;
}

std::optional<ProcessResult> run_process(const std::vector<std::string>& argv,
                                         const std::string& input,
                                         const std::vector<std::string>& set_env) {
  auto child = ChildProcess::start(
      {.argv = argv, .env = environment_with(set_env), .pipe_stdin = !input.empty()});
  if (!child) return std::nullopt;
  return child->communicate(input);
}

bool have_program(const std::string& program) { return find_program(program).has_value(); }

}  // namespace vantorel::testing
