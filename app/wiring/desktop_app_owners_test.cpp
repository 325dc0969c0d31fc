#include "app/wiring/desktop_app_owners.h"

#include <gtest/gtest.h>

#include "components/pasteboard/platform_clipboard.h"
#include "components/platform/headless/platform.h"

namespace vantorel::app::wiring {
namespace {

namespace bridge = pasteboard::clipboard::platform;

// A copy from another application, through the headless platform, names its source.
TEST(DesktopAppOwnersTest, SourceApplicationOfACopyComesFromTheDesktopServices) {
  platform::headless::Platform platform;
  platform.workspace.install({"/Applications/Notes.app", "com.example.notes", "Notes"});
  const auto notes = *platform.workspace.launch("/Applications/Notes.app");
  platform::WindowListEntry window;
  window.number = 1;
  window.owner_pid = notes;
  window.bounds = platform::Rect{{0, 0}, {500, 400}};
  window.layer = 0;
  window.alpha = 1.0;
  platform.window_list.set_windows(std::vector{window});
  ASSERT_TRUE(platform.workspace.activate_application(notes));

  desktop::WindowQuery windows(platform.workspace, platform.window_list, platform.screens,
                               platform.loop);
  DesktopAppOwners owners(windows, platform.workspace);
  pasteboard::clipboard_sys::Clipboard raw(platform.pasteboard);
  base::ManualClock clock;
  bridge::Clipboard clipboard(raw, clock, &owners);

  platform::PasteboardItem item;
  item.set_string("public.utf8-plain-text", "note");
  platform.pasteboard.copy_from_other_application({item});
  const auto app = clipboard.query_clip_source_app();
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(std::get<clip::ClipMacOSApp>(app->info).bundle_id, "com.example.notes");
  EXPECT_EQ(std::get<clip::ClipMacOSApp>(app->info).name, "Notes");
  ASSERT_TRUE(app->icon.has_value());

  EXPECT_EQ(owners.owner_from_bundle_path("/Applications/Notes.app"),
            (bridge::AppOwner{"Notes", "com.example.notes", "/Applications/Notes.app"}));
  EXPECT_EQ(owners.owner_from_bundle_path("/Applications/None.app"), std::nullopt);
  EXPECT_EQ(owners.icon_png("/Applications/Notes.app", 0), std::nullopt);
}

}  // namespace
}  // namespace vantorel::app::wiring
