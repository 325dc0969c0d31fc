#include "components/platform/linux/device_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/temp_dir.h"

namespace vantorel::platform {
namespace {

TEST(EnvFileValue, ReadsPlainQuotedAndEscapedValues) {
  const std::string text =
      "# comment\n"
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID=\"12\"\n"
      "ID=debian\n"
      "PRETTY_HOSTNAME='Ada\\'s desk'\n"
      "QUOTED=\"say \\\"hi\\\"\"\n"
      "EMPTY=\n"
      "  SPACED = 22.04  \n";
  EXPECT_EQ(env_file_value(text, "VERSION_ID"), "12");
  EXPECT_EQ(env_file_value(text, "ID"), "debian");
  EXPECT_EQ(env_file_value(text, "QUOTED"), "say \"hi\"");
  EXPECT_EQ(env_file_value(text, "SPACED"), "22.04");
  EXPECT_EQ(env_file_value(text, "EMPTY"), std::nullopt);
  EXPECT_EQ(env_file_value(text, "MISSING"), std::nullopt);
  EXPECT_EQ(env_file_value("A=1\nA=2\n", "A"), "2");
}

class LinuxDeviceInfoTest : public ::testing::Test {
 protected:
  void write(const std::string& relative, const std::string& content) {
    const auto path = root_.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  testing::TempDir root_;
};

TEST_F(LinuxDeviceInfoTest, ReadsTheSystemFiles) {
  write("etc/machine-info", "PRETTY_HOSTNAME=\"Ada's Laptop\"\nCHASSIS=laptop\n");
  write("etc/hostname", "# set by the installer\nada-laptop\n");
  write("proc/sys/kernel/hostname", "ada-laptop\n");
  write("sys/class/dmi/id/product_name", "ThinkPad X1 Carbon Gen 9\n");
  write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n");
  const LinuxDeviceInfo info(root_.path());
  EXPECT_EQ(info.computer_name(), "Ada's Laptop");
  EXPECT_EQ(info.local_host_name(), "ada-laptop");
  EXPECT_EQ(info.host_name(), "ada-laptop");
  EXPECT_EQ(info.hardware_model(), "ThinkPad X1 Carbon Gen 9");
  EXPECT_EQ(info.os_name(), "linux");
  EXPECT_EQ(info.os_version(), "12");
  EXPECT_EQ(info.main_screen_size(), std::nullopt);
  EXPECT_EQ(info.generic_device_name(), "Linux");
}

TEST_F(LinuxDeviceInfoTest, MissingFilesGiveNothing) {
  const LinuxDeviceInfo info(root_.path());
  EXPECT_EQ(info.computer_name(), std::nullopt);
  EXPECT_EQ(info.local_host_name(), std::nullopt);
  EXPECT_EQ(info.host_name(), std::nullopt);
  EXPECT_EQ(info.hardware_model(), std::nullopt);
  EXPECT_EQ(info.os_version(), std::nullopt);
}

TEST_F(LinuxDeviceInfoTest, OsReleaseFallsBackToUsrLib) {
  write("usr/lib/os-release", "VERSION_ID=22.04\n");
  EXPECT_EQ(LinuxDeviceInfo(root_.path()).os_version(), "22.04");
}

TEST(LinuxDeviceInfoOnThisMachine, HostNameIsTheKernels) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(LinuxDeviceInfo().host_name(), std::string(name));
}

}  // namespace
}  // namespace vantorel::platform
