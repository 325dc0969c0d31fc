#include "app/logging/app_log_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "app/runtime/log.h"
#include "components/foundation/logging/log_line.h"

namespace vantorel::app::logging {
namespace {

namespace fs = std::filesystem;
using base::log::Level;

// Puts the process-wide sink and level back after a test that installs its own.
class FacadeGuard {
 public:
  FacadeGuard() : sink_(base::log::current_sink()), level_(base::log::max_level()) {}
  ~FacadeGuard() {
    base::log::set_sink(sink_);
    base::log::set_max_level(level_);
  }

 private:
  std::shared_ptr<base::log::Sink> sink_;
  Level level_;
};

class AppLogSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("vt-sink-" + std::to_string(rd()));
    console_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(console_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string console_text() {
    std::fflush(console_);
    std::rewind(console_);
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, console_)) out.append(buffer, n);
    return out;
  }

  std::string file_text() {
    std::ifstream in(dir_ / (log_file_stem() + ".log"));
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  std::FILE* console_ = nullptr;
};

TEST_F(AppLogSinkTest, AdmittedRecordsBecomeLinesOnTheConsoleAndInTheFile) {
  FacadeGuard guard;
  auto sink = std::make_shared<AppLogSink>(
      Level::Info, console_, std::make_unique<RotatingLogFile>(dir_, log_file_stem()));
  base::log::set_sink(sink);
  base::log::set_max_level(Level::Trace);
  runtime::rt_error(runtime::LogTarget::Window, "shortcut.toggle_main",
                    "failed to toggle main window", std::string("no window"));
  runtime::rt_debug(runtime::LogTarget::Window, "focus.changed", "dropped at info");
  base::log::warn("reqwest::connect", "a library outside the table");
  const auto console = console_text();
  EXPECT_EQ(console, file_text());
  ASSERT_EQ(std::count(console.begin(), console.end(), '\n'), 1);
  const std::string expected_tail = " E " + std::string(foundation::logging::kPlatformLabel) +
                                    "/app Vantorel.window shortcut.toggle_main error=\"\\\"no "
                                    "window\\\"\" msg=\"failed to toggle "
                                    "main window\"\n";
  EXPECT_TRUE(console.ends_with(expected_tail)) << console;
}

TEST_F(AppLogSinkTest, InstallingRaisesTheFacadeToTraceSoTheFilterDecides) {
  FacadeGuard guard;
  base::log::set_max_level(Level::Off);
  auto sink = install_logging(dir_, Level::Info);
  EXPECT_EQ(base::log::max_level(), Level::Trace);
  EXPECT_EQ(base::log::current_sink(), sink);
  EXPECT_TRUE(base::log::enabled(Level::Info, "Vantorel::lifecycle"));
  EXPECT_FALSE(base::log::enabled(Level::Debug, "Vantorel::lifecycle"));
  EXPECT_FALSE(base::log::enabled(Level::Error, "database"));
  EXPECT_TRUE(fs::exists(dir_ / (log_file_stem() + ".log")));
}

TEST_F(AppLogSinkTest, ConcurrentWritersNeverInterleaveLines) {
  FacadeGuard guard;
  auto sink = std::make_shared<AppLogSink>(
      Level::Trace, nullptr, std::make_unique<RotatingLogFile>(dir_, log_file_stem()));
  base::log::set_sink(sink);
  base::log::set_max_level(Level::Trace);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) base::log::info("Vantorel::app", "writer {} line {}", t, i);
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream lines(file_text());
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_NE(line.find("msg=\"writer "), std::string::npos) << line;
  }
  EXPECT_EQ(count, 800);
}

}  // namespace
}  // namespace vantorel::app::logging
