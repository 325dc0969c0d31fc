#include "components/desktop/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "components/base/crypto/random.h"
#include "components/platform/headless/event_loop.h"
#include "components/platform/headless/screens.h"
#include "components/platform/headless/window_list.h"
#include "components/platform/headless/workspace.h"

namespace vantorel::desktop {
namespace {

namespace headless = platform::headless;

Window window_of(std::string owner_name, std::string bundle_id, double width = 400,
                 double height = 300, std::int32_t layer = 0, double alpha = 1.0) {
  Window w;
  w.owner = WindowOwner{std::move(owner_name), std::move(bundle_id), "/Applications/X.app", 1};
  w.bounds = {{0, 0}, {width, height}};
  w.layer = layer;
  w.alpha = alpha;
  return w;
}

TEST(WindowFilterTest, DropsBackgroundComponentsOverlaysAndTinyWindows) {
  const std::pair<Window, bool> cases[] = {
      {window_of("Agent", "a.b"), false},
      {window_of("agentd", "a.b"), false},
      {window_of("Software Update Helper", "a.b"), false},
      {window_of("Spotlight Extension", "a.b"), false},
      {window_of("Notification Service", "a.b"), false},
      {window_of("Backup Daemon", "a.b"), false},
      {window_of("HELPER", "a.b"), false},
      {window_of("MyAgent", "a.b"), true},
      {window_of("Daemonic", "a.b"), true},
      {window_of("Editor", "com.apple.dock"), false},
      {window_of("Editor", "com.apple.DOCK"), true},
      {window_of("Editor", "a.b", 50.0, 50.0), true},
      {window_of("Editor", "a.b", 49.99, 300), false},
      {window_of("Editor", "a.b", 400, 300, 8), true},
      {window_of("Editor", "a.b", 400, 300, 9), false},
      {window_of("Editor", "a.b", 400, 300, -1), false},
      {window_of("Editor", "a.b", 400, 300, 0, 0.0), false},
      {window_of("Editor", "a.b", std::nan(""), 300), false},
      {window_of("Editor", "a.b", 400, 300, 0, std::nan("")), false},
  };
  for (const auto& [window, kept] : cases) {
    EXPECT_EQ(WindowQuery::default_filter(window), kept)
        << window.owner->name << " " << window.owner->bundle_id << " " << window.bounds.size.width
        << " " << window.layer << " " << window.alpha;
  }
}

class WindowQueryTest : public ::testing::Test {
 protected:
  std::int32_t launch(std::string bundle_id, std::string name) {
    const std::filesystem::path path = "/Applications/" + name + ".app";
    workspace_.install({path, bundle_id, name});
    return *workspace_.launch(path);
  }

  static platform::WindowListEntry entry(std::int32_t number, std::int32_t pid,
                                         double width = 400) {
    platform::WindowListEntry e;
    e.number = number;
    e.owner_pid = pid;
    e.bounds = platform::Rect{{10, 10}, {width, 300}};
    e.layer = 0;
    e.alpha = 1.0;
    e.is_onscreen = 1;
    return e;
  }

  headless::Workspace workspace_;
  headless::WindowList window_list_;
  headless::Screens screens_;
  headless::EventLoop loop_;
  WindowQuery query_{workspace_, window_list_, screens_, loop_};
};

TEST_F(WindowQueryTest, ListsWindowsWithTheirOwnersAndSkipsIncompleteOnes) {
  const auto editor = launch("com.example.editor", "Editor");
  auto no_title = entry(1, editor);
  no_title.is_onscreen.reset();
  auto unowned = entry(2, 99999);
  auto no_layer = entry(3, editor);
  no_layer.layer.reset();
  auto titled = entry(4, editor);
  titled.name = "notes.txt";
  titled.owner_name = "Editor Pro";
  window_list_.set_windows(std::vector{no_title, unowned, no_layer, titled});

  const auto windows = query_.all();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].number, 1);
  EXPECT_EQ(windows[0].name, std::nullopt);
  EXPECT_FALSE(windows[0].is_onscreen);
  EXPECT_EQ(windows[0].owner->name, "Editor");
  EXPECT_EQ(windows[0].owner->bundle_id, "com.example.editor");
  EXPECT_EQ(windows[0].owner->path, "/Applications/Editor.app");
  EXPECT_EQ(windows[0].owner->pid, static_cast<std::uint64_t>(editor));
  EXPECT_EQ(windows[0].scale, 1.0);  // off the main thread
  EXPECT_EQ(windows[1].name, "notes.txt");
  EXPECT_EQ(windows[1].owner->name, "Editor Pro");

  window_list_.set_windows(std::nullopt);
  EXPECT_TRUE(query_.all().empty());
}

TEST_F(WindowQueryTest, FrontMostIsTheFirstEligibleWindowOfTheUsersApplication) {
  const auto browser = launch("com.example.browser", "Browser");
  const auto editor = launch("com.example.editor", "Editor");
  window_list_.set_windows(
      std::vector{entry(1, browser), entry(2, editor, 20), entry(3, editor), entry(4, editor)});
  ASSERT_TRUE(workspace_.activate_application(editor));
  const auto front = query_.front_most();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->number, 3);
  EXPECT_EQ(query_.frontmost_pid(), static_cast<std::uint64_t>(editor));
}

TEST_F(WindowQueryTest, NoFallbackWhenTheUsersApplicationHasNoEligibleWindow) {
  const auto browser = launch("com.example.browser", "Browser");
  const auto editor = launch("com.example.editor", "Editor");
  window_list_.set_windows(std::vector{entry(1, browser), entry(2, editor, 20)});
  ASSERT_TRUE(workspace_.activate_application(editor));
  EXPECT_EQ(query_.front_most(), std::nullopt);
}

TEST_F(WindowQueryTest, WithoutAnyKnownApplicationTheFirstEligibleWindowIsTaken) {
  const auto browser = launch("com.example.browser", "Browser");
  window_list_.set_windows(std::vector{entry(1, browser, 10), entry(2, browser)});
  const auto front = query_.front_most();
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->number, 2);
  window_list_.set_windows(std::vector<platform::WindowListEntry>{});
  EXPECT_EQ(query_.front_most(), std::nullopt);
}

TEST_F(WindowQueryTest, WatchRemembersTheLastOtherApplication) {
  const auto browser = launch("com.example.browser", "Browser");
  const auto editor = launch("com.example.editor", "Editor");
  query_.start_frontmost_watch();
  query_.start_frontmost_watch();
  ASSERT_TRUE(workspace_.activate_application(browser));
  ASSERT_TRUE(workspace_.activate_application(editor));
  EXPECT_EQ(query_.frontmost_pid(), static_cast<std::uint64_t>(editor));
  workspace_.quit(editor);  // nothing live: the watched value stands in
  EXPECT_EQ(query_.frontmost_pid(), static_cast<std::uint64_t>(editor));
}

TEST_F(WindowQueryTest, OwnersFromBundleIdentifiers) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vantorel-desktop-" + base::to_hex(base::random_bytes(6)));
  const auto installed = dir / "Installed.app";
  std::filesystem::create_directories(installed);
  workspace_.install({installed, "com.example.installed", "Installed"});
  launch("com.example.running", "Running");

  const auto running = WindowOwner::from_bundle_id(workspace_, "com.example.running");
  ASSERT_TRUE(running.has_value());
  EXPECT_EQ(running->name, "Running");
  EXPECT_EQ(running->pid, 0u);

  const auto from_disk = WindowOwner::from_bundle_id(workspace_, "com.example.installed");
  ASSERT_TRUE(from_disk.has_value());
  EXPECT_EQ(from_disk->name, "Installed");
  EXPECT_EQ(from_disk->path, installed.string());
  EXPECT_EQ(from_disk->pid, 0u);

  EXPECT_EQ(WindowOwner::from_bundle_id(workspace_, "com.example.nothing"), std::nullopt);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(WindowOwner::from_bundle_id(workspace_, "com.example.installed"), std::nullopt);
}

TEST(WindowOwnerTest, NameFallbacks) {
  platform::RunningApplication app;
  app.bundle_id = "com.example.x";
  app.bundle_path = "/Applications/Bundle Name.app";
  app.executable_path = "/Applications/Bundle Name.app/Contents/MacOS/exec.bin";
  EXPECT_EQ(WindowOwner::from_running_app(app, 7, std::nullopt)->name, "exec");
  app.executable_path.reset();
  EXPECT_EQ(WindowOwner::from_running_app(app, 7, std::nullopt)->name, "Bundle Name");
  app.localized_name = "Localized";
  EXPECT_EQ(WindowOwner::from_running_app(app, 7, std::nullopt)->name, "Localized");
  EXPECT_EQ(WindowOwner::from_running_app(app, 7, "Listed")->name, "Listed");
  app.localized_name.reset();
  app.bundle_path = "/";
  EXPECT_EQ(WindowOwner::from_running_app(app, 7, std::nullopt)->name, "PID:7");
  EXPECT_EQ(WindowOwner::from_running_app(app, 0, std::nullopt)->name, "<Unknown>");
  app.bundle_id.reset();
  EXPECT_EQ(WindowOwner::from_running_app(app, 7, std::nullopt), std::nullopt);
  EXPECT_EQ(WindowOwner::from_running_app(std::nullopt, 7, std::nullopt), std::nullopt);

  platform::BundleInfo bundle{"/Applications/.hidden", "com.example.b", std::nullopt, std::nullopt};
  EXPECT_EQ(WindowOwner::from_bundle(bundle)->name, ".hidden");
  bundle.identifier.reset();
  EXPECT_EQ(WindowOwner::from_bundle(bundle), std::nullopt);
}

}  // namespace
}  // namespace vantorel::desktop
