#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace vantorel::testing {
namespace {

using namespace std::chrono_literals;

TEST(ChildEnvironment, ReplacesInheritedVariablesAndRemovesUnsetOnes) {
  ::setenv("VANTOREL_SUPPORT_TEST_SET", "inherited", 1);
  ::setenv("VANTOREL_SUPPORT_TEST_UNSET", "inherited", 1);
  const auto env =
      environment_with({"VANTOREL_SUPPORT_TEST_SET=replaced"}, {"VANTOREL_SUPPORT_TEST_UNSET"});
  const auto named = [&](std::string_view prefix) {
    return std::count_if(env.begin(), env.end(),
                         [&](const std::string& e) { return e.starts_with(prefix); });
  };
  EXPECT_EQ(named("VANTOREL_SUPPORT_TEST_SET="), 1);
  EXPECT_NE(std::find(env.begin(), env.end(), "VANTOREL_SUPPORT_TEST_SET=replaced"), env.end());
  EXPECT_EQ(named("VANTOREL_SUPPORT_TEST_UNSET="), 0);
  EXPECT_GT(named("PATH="), 0);  // the rest is inherited

  auto child = ChildProcess::start(
      {.argv = {"sh", "-c",
                "echo \"$VANTOREL_SUPPORT_TEST_SET/${VANTOREL_SUPPORT_TEST_UNSET-none}\""},
       .env = env});
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(child->communicate({}).out, "replaced/none\n");
  ::unsetenv("VANTOREL_SUPPORT_TEST_SET");
  ::unsetenv("VANTOREL_SUPPORT_TEST_UNSET");
}

TEST(ChildProcess, DiesWithTheThreadThatStartedIt) {
  // As when a test crashes: the thread that started the child ends without stopping it.
  std::optional<ChildProcess> child;
  std::thread([&] {
    auto started = ChildProcess::start({.argv = {"sleep", "60"}});
    if (started) child.emplace(std::move(*started));
  }).join();
  ASSERT_TRUE(child);
  EXPECT_EQ(child->wait(10s), 128 + SIGKILL);
}

TEST(ChildProcess, GoingAwayKillsItsWholeProcessGroup) {
  pid_t grandchild = -1;
  {
    auto child = ChildProcess::start({.argv = {"sh", "-c", "sleep 60 & echo $!; wait"}});
    ASSERT_TRUE(child) << child.error();
    auto line = child->read_line();
    ASSERT_TRUE(line);
    grandchild = std::stoi(*line);
  }
  // Gone, or a zombie waiting for whoever adopted it.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string state;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
    std::string pid, name;
    state.clear();
    if (!(stat >> pid >> name >> state) || state == "Z") break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(state.empty() || state == "Z") << "the grandchild still runs: " << state;
}

TEST(ChildProcess, AProgramThatCannotRunIsAnError) {
  auto missing = ChildProcess::start({.argv = {"vantorel-no-such-program"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "cannot run vantorel-no-such-program: no executable file by that name");
  // Found and executable, but the system cannot run it: the child's exec fails.
  TempDir dir;
  const auto garbage = dir.write("garbage", "\x01\x02\x03\x04");
  std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
  auto unrunnable = ChildProcess::start({.argv = {garbage.string()}});
  ASSERT_FALSE(unrunnable);
  EXPECT_EQ(unrunnable.error(), "cannot run " + garbage.string() + ": Exec format error");
}

TEST(RunProcess, FeedsInputAndCollectsOutputAndStatus) {
  const std::string input(1 << 20, 'a');  // more than a pipe holds, both ways
  auto result = run_process({"sh", "-c", "cat; exit 3"}, input);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exit_code, 3);
  EXPECT_EQ(result->out, input);
}

}  // namespace
}  // namespace vantorel::testing
