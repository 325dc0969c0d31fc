#include "components/foundation/logging/log_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "components/foundation/logging/log_line.h"
#include "tests/support/subprocess.h"
#include "tests/support/temp_dir.h"

namespace vantorel::foundation::logging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SysTime = std::chrono::system_clock::time_point;

// 2026-12-16T12:41:07Z, which is 20:41:07 in the +08:00 zone the tests use.
const SysTime kNow = SysTime(std::chrono::seconds(1797424867));

// Runs a test in a fixed local time zone (UTC+8, no daylight saving) and restores the old one.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(MayBeOpen, OnlyHyphenatedStemsWithoutDotsOrUnderscores) {
  const std::pair<const char*, bool> cases[] = {
      {"linux-app.log", true},    {"macos-app.log", true}, {"linux-app.1.log", false},
      {"linux-app_1.log", false}, {"app.log", false},      {"linux-app.log.gz", false},
      {"linux-app.txt", false},   {"-.log", true},         {".log", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(may_be_open(name), expected) << name;
}

TEST(ProcessNameOf, TakesTheLettersAfterThePlatformLabel) {
  const std::string p = std::string(kPlatformLabel);
  EXPECT_EQ(process_name_of(p + "-app.log"), "app");
  EXPECT_EQ(process_name_of(p + "-app_1.log"), "app");
  EXPECT_EQ(process_name_of(p + "-keyboard.2.log"), "keyboard");
  EXPECT_EQ(process_name_of("sub/" + p + "-app.log"), "legacy");
  EXPECT_EQ(process_name_of("app.log"), "legacy");
  EXPECT_EQ(process_name_of(p + "-.log"), "legacy");
  EXPECT_EQ(process_name_of(p + "-App.log"), "legacy");
}

TEST(LocalTimeTexts, FollowTheLocalZone) {
  ZoneGuard zone("CST-8");
  EXPECT_EQ(export_archive_name(kNow), "vantorel_logs_2026_12_16_20_41.tar.gz");
  EXPECT_EQ(rfc3339_local(kNow), "2026-12-16T20:41:07+08:00");
  EXPECT_EQ(rfc3339_local(kNow + 125ms), "2026-12-16T20:41:07.125+08:00");
  EXPECT_EQ(rfc3339_local(kNow + 125us), "2026-12-16T20:41:07.000125+08:00");
  EXPECT_EQ(rfc3339_local(kNow + 7ns), "2026-12-16T20:41:07.000000007+08:00");
  ZoneGuard west("EST5");
  EXPECT_EQ(rfc3339_local(kNow), "2026-12-16T07:41:07-05:00");
}

class LogManagerTest : public ::testing::Test {
 protected:
  LogManagerTest() : zone_("CST-8") { clock_->set_wall(kNow); }

  fs::path write(const std::string& relative, const std::string& content, SysTime modified) {
    const fs::path path = dir_.path() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    set_mtime(path, modified);
    return path;
  }
  static void set_mtime(const fs::path& path, SysTime t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
    struct timespec times[2];
    for (auto& ts : times) {
      ts.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
      ts.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    }
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  std::string log(const std::string& name) const { return std::string(kPlatformLabel) + name; }
  std::vector<std::string> tar_list(const std::string& archive) {
    auto r = testing::run_process({"tar", "-tzf", archive});
    EXPECT_TRUE(r && r->exit_code == 0);
    std::vector<std::string> names;
    std::string_view out = r ? std::string_view(r->out) : std::string_view();
    while (!out.empty()) {
      const auto end = out.find('\n');
      names.emplace_back(out.substr(0, end));
      out = end == std::string_view::npos ? std::string_view() : out.substr(end + 1);
    }
    return names;
  }
  std::string tar_read(const std::string& archive, const std::string& member) {
    auto r = testing::run_process({"tar", "-xzOf", archive, member});
    EXPECT_TRUE(r && r->exit_code == 0) << member;
    return r ? r->out : "";
  }

  ZoneGuard zone_;
  testing::TempDir dir_;
  std::shared_ptr<base::ManualClock> clock_ = std::make_shared<base::ManualClock>();
  LogManager manager_{dir_.path(), clock_};
};

TEST_F(LogManagerTest, CleanUpRemovesOldFilesButNotOpenLogs) {
  const auto eight_days_ago = kNow - 8 * 24h;
  const auto open_log = write(log("-app.log"), "current", eight_days_ago);
  const auto rotated = write(log("-app_1.log"), "old", eight_days_ago);
  const auto archive = write("vantorel_logs_2026_12_08_10_00.tar.gz", "x", eight_days_ago);
  const auto nested = write("sub/old.txt", "x", eight_days_ago);
  const auto recent = write(log("-app_2.log"), "recent", kNow - 6 * 24h);
  ASSERT_TRUE(manager_.clean_up_log_files());
  EXPECT_TRUE(fs::exists(open_log));
  EXPECT_FALSE(fs::exists(rotated));
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(nested));
  EXPECT_TRUE(fs::exists(recent));
}

TEST_F(LogManagerTest, CleanUpOfAnEmptyDirectoryDoesNothing) {
  EXPECT_TRUE(manager_.clean_up_log_files());
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(LogManagerTest, CleanUpNeverFollowsLinksOutOfTheDirectory) {
  testing::TempDir outside;
  const fs::path precious = outside.path() / "precious.log";
  std::ofstream(precious) << "keep";
  set_mtime(precious, kNow - 30 * 24h);
  fs::create_directory_symlink(outside.path(), dir_.path() / "linked");
  ASSERT_TRUE(manager_.clean_up_log_files());
  EXPECT_TRUE(fs::exists(precious));
}

TEST_F(LogManagerTest, CleanUpOfAMissingDirectoryIsAWalkError) {
  LogManager missing(dir_.path() / "nope", clock_);
  auto r = missing.clean_up_log_files();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), errors::ErrorKind::DirectoryWalk);
  EXPECT_TRUE(r.error().to_string().starts_with("DirectoryWalk: ")) << r.error().to_string();
}

TEST_F(LogManagerTest, ExportPacksLogFilesAndAManifestThatTarReads) {
  ASSERT_TRUE(testing::have_program("tar"));
  write(log("-app.log"), "line one\nline two\n", kNow - 10min);
  write(log("-app_1.log"), "older\n", kNow - 2h + 500ms);
  write(log("-keyboard.log"), "keys\n", kNow - 1h);
  write("sub/old.log", "nested\n", kNow - 3h);
  write(".log", "no stem", kNow);
  write("notes.txt", "not a log", kNow);
  const std::string long_dir(120, 'd');
  write(long_dir + "/deep.log", "deep\n", kNow - 5h);

  auto archive =
      manager_.export_logs({.app_version = "2.3.4", .os_version = "12", .device = "abcdef0123"});
  ASSERT_TRUE(archive) << archive.error().to_string();
  EXPECT_EQ(*archive, (dir_.path() / "vantorel_logs_2026_12_16_20_41.tar.gz").string());

  const std::vector<std::string> expected_names{long_dir + "/deep.log", log("-app.log"),
                                                log("-app_1.log"),      log("-keyboard.log"),
                                                "sub/old.log",          "manifest.json"};
  EXPECT_EQ(tar_list(*archive), expected_names);
  // A gzip stream around a tar in the GNU header format ("ustar" followed by two blanks).
  auto raw = testing::run_process({"gzip", "-dc", *archive});
  ASSERT_TRUE(raw && raw->exit_code == 0);
  EXPECT_EQ(raw->out.substr(257, 8), std::string("ustar  \0", 8));
  EXPECT_EQ(tar_read(*archive, log("-app.log")), "line one\nline two\n");
  EXPECT_EQ(tar_read(*archive, long_dir + "/deep.log"), "deep\n");

  const auto manifest = nlohmann::json::parse(tar_read(*archive, "manifest.json"));
  EXPECT_EQ(manifest["app_version"], "2.3.4");
  EXPECT_EQ(manifest["os_version"], "12");
  EXPECT_EQ(manifest["device"], "abcdef");
  EXPECT_EQ(manifest["format"], 1);
  EXPECT_EQ(manifest["kit_version"], "1.17.0");
  EXPECT_EQ(manifest["platform"], kPlatformLabel);
  EXPECT_EQ(manifest["generated_at"], "2026-12-16T20:41:07+08:00");
  EXPECT_EQ(manifest["processes"], nlohmann::json({"app", "keyboard", "legacy"}));
  EXPECT_EQ(manifest["first_modified"], "2026-12-16T15:41:07+08:00");
  EXPECT_EQ(manifest["last_modified"], "2026-12-16T20:31:07+08:00");
  ASSERT_EQ(manifest["files"].size(), 5u);
  EXPECT_EQ(manifest["files"][2], nlohmann::json({{"bytes", 6},
                                                  {"modified", "2026-12-16T18:41:07.500+08:00"},
                                                  {"name", log("-app_1.log")}}));
  // Keys are written in byte order with two-space indentation.
  const std::string text = tar_read(*archive, "manifest.json");
  EXPECT_TRUE(text.starts_with("{\n  \"app_version\": \"2.3.4\",\n  \"device\": \"abcdef\",\n"))
      << text;
}

TEST_F(LogManagerTest, ExportOfAnEmptyDirectoryHoldsOnlyTheManifest) {
  auto archive = manager_.export_logs({});
  ASSERT_TRUE(archive) << archive.error().to_string();
  EXPECT_EQ(tar_list(*archive), std::vector<std::string>{"manifest.json"});
  const auto manifest = nlohmann::json::parse(tar_read(*archive, "manifest.json"));
  EXPECT_EQ(manifest["files"], nlohmann::json::array());
  EXPECT_EQ(manifest["processes"], nlohmann::json::array());
  EXPECT_TRUE(manifest["first_modified"].is_null());
  EXPECT_TRUE(manifest["last_modified"].is_null());
  EXPECT_TRUE(manifest["app_version"].is_null());
  EXPECT_TRUE(manifest["device"].is_null());
}

TEST_F(LogManagerTest, TwoExportsInOneMinuteLeaveOneArchive) {
  write(log("-app.log"), "first\n", kNow);
  ASSERT_TRUE(manager_.export_logs({}));
  write(log("-app.log"), "second\n", kNow);
  clock_->advance(30s);
  auto second = manager_.export_logs({});
  ASSERT_TRUE(second);
  int archives = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    if (entry.path().filename().string().starts_with("vantorel_logs_")) ++archives;
  }
  EXPECT_EQ(archives, 1);
  EXPECT_EQ(tar_read(*second, log("-app.log")), "second\n");
}

TEST_F(LogManagerTest, TheDeviceTextIsCutByCharacters) {
  for (const auto& [device, expected] : std::vector<std::pair<std::string, std::string>>{
           {"abc", "abc"}, {"设备名称长一些", "设备名称长一"}, {"", ""}}) {
    auto archive = manager_.export_logs({.device = device});
    ASSERT_TRUE(archive);
    EXPECT_EQ(nlohmann::json::parse(tar_read(*archive, "manifest.json"))["device"], expected);
  }
}

TEST_F(LogManagerTest, LinksOutOfTheDirectoryAreNotExported) {
  testing::TempDir outside;
  std::ofstream(outside.path() / "secret.log") << "private";
  fs::create_directory_symlink(outside.path(), dir_.path() / "linked-dir");
  fs::create_symlink(outside.path() / "secret.log", dir_.path() / "linked.log");
  auto archive = manager_.export_logs({});
  ASSERT_TRUE(archive);
  EXPECT_EQ(tar_list(*archive), std::vector<std::string>{"manifest.json"});
}

TEST_F(LogManagerTest, ExportIntoAMissingDirectoryIsAnIoError) {
  LogManager missing(dir_.path() / "nope", clock_);
  auto r = missing.export_logs({});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), errors::ErrorKind::Io);
  EXPECT_TRUE(r.error().to_string().starts_with("Io: cannot create the archive"))
      << r.error().to_string();
}

}  // namespace
}  // namespace vantorel::foundation::logging
