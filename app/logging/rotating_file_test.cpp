#include "app/logging/rotating_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

#include "tests/support/subprocess.h"

namespace vantorel::app::logging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RotatingLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("vt-rot-" + std::to_string(rd())) / "logs";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_.parent_path(), ec);
  }

  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::set<std::string> rotated() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      auto name = e.path().filename().string();
      if (name != "linux-app.log") out.insert(name);
    }
    return out;
  }

  fs::path dir_;
  std::chrono::system_clock::time_point time_ =
      std::chrono::system_clock::from_time_t(1'765'000'000);
  RotatingLogFile::Now now_ = [this] { return time_; };
};

TEST_F(RotatingLogFileTest, CreatesTheDirectoryAndAppends) {
  {
    RotatingLogFile file(dir_, "linux-app", {100, 4}, now_);
    file.write("one\n");
  }
  RotatingLogFile again(dir_, "linux-app", {100, 4}, now_);
  again.write("two\n");
  EXPECT_EQ(read(dir_ / "linux-app.log"), "one\ntwo\n");
}

TEST_F(RotatingLogFileTest, RotatesBeforeALineThatWouldPassTheLimit) {
  RotatingLogFile file(dir_, "linux-app", {10, 4}, now_);
  file.write("12345\n");
  file.write("1234\n");  // 11 bytes in all: over the limit, so it starts the new file
  EXPECT_EQ(read(dir_ / "linux-app.log"), "1234\n");
  const auto name = "linux-app_" + rotation_stamp(time_) + ".log";
  EXPECT_EQ(rotated(), std::set<std::string>{name});
  EXPECT_EQ(read(dir_ / name), "12345\n");
}

TEST_F(RotatingLogFileTest, KeepsTheFourMostRecentRotations) {
  RotatingLogFile file(dir_, "linux-app", {4, 4}, now_);
  for (int i = 0; i < 7; ++i) {
    file.write(std::to_string(i) + "abc\n");
    time_ += 1s;
  }
  // Six rotations happened (before lines 1 to 6); the four most recent files stay.
  auto names = rotated();
  ASSERT_EQ(names.size(), 4u);
  std::set<std::string> contents;
  for (const auto& n : names) contents.insert(read(dir_ / n));
  EXPECT_EQ(contents, (std::set<std::string>{"2abc\n", "3abc\n", "4abc\n", "5abc\n"}));
  EXPECT_EQ(read(dir_ / "linux-app.log"), "6abc\n");
}

TEST_F(RotatingLogFileTest, RotationsWithinOneSecondDoNotOverwriteEachOther) {
  RotatingLogFile file(dir_, "linux-app", {4, 4}, now_);
  for (int i = 0; i < 3; ++i) file.write(std::to_string(i) + "abc\n");
  const auto stamp = rotation_stamp(time_);
  EXPECT_EQ(rotated(), (std::set<std::string>{"linux-app_" + stamp + ".log",
                                              "linux-app_" + stamp + "-1.log"}));
}

TEST_F(RotatingLogFileTest, OtherFilesInTheDirectoryAreLeftAlone) {
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "notes.txt") << "keep"; }
  { std::ofstream(dir_ / "linux-keyboard_2020-01-01_00-00-00.log") << "keep"; }
  RotatingLogFile file(dir_, "linux-app", {4, 1}, now_);
  for (int i = 0; i < 4; ++i) {
    file.write("abcd\n");
    time_ += 1s;
  }
  EXPECT_TRUE(fs::exists(dir_ / "notes.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "linux-keyboard_2020-01-01_00-00-00.log"));
}

TEST_F(RotatingLogFileTest, AnUnwritablePlaceIsSkippedQuietly) {
  fs::create_directories(dir_.parent_path());
  { std::ofstream(dir_) << "a file where the directory should be"; }
  RotatingLogFile file(dir_, "linux-app", {}, now_);
  file.write("lost\n");
  file.flush();
  EXPECT_TRUE(fs::is_regular_file(dir_));
}

TEST(RotationStamp, AgreesWithDate) {
  if (!testing::have_program("date")) GTEST_SKIP() << "date not installed";
  const auto time = std::chrono::system_clock::from_time_t(1'765'432'109);
  auto oracle = testing::run_process({"date", "-d", "@1765432109", "+%Y-%m-%d_%H-%M-%S"});
  ASSERT_TRUE(oracle);
  EXPECT_EQ(rotation_stamp(time) + "\n", oracle->out);
}

}  // namespace
}  // namespace vantorel::app::logging
