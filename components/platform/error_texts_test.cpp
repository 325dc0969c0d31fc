// The display and debug texts of the platform's errors: what the application's error shows when
// it wraps one.

#include <gtest/gtest.h>

#include <string>

#include "components/base/error/error_text.h"
#include "components/platform/accelerator.h"
#include "components/platform/app_paths.h"
#include "components/platform/autostart.h"
#include "components/platform/drag_session.h"
#include "components/platform/event_emitter.h"
#include "components/platform/event_tap.h"
#include "components/platform/global_shortcuts.h"
#include "components/platform/keychain.h"
#include "components/platform/notifications.h"
#include "components/platform/tray.h"
#include "components/platform/windows.h"

namespace vantorel::platform {
namespace {

struct Texts {
  std::string display;
  std::string debug;
};

template <base::error::DescribedError E>
Texts texts(const E& error) {
  return {error.to_string(), error.debug_string()};
}

TEST(PlatformErrorTexts, DisplayAndDebugTextsOfEveryKindOfError) {
  const struct {
    Texts got;
    std::string display;
    std::string debug;
  } cases[] = {
      {texts(TrayError{TrayError::Kind::NotFound, "app.tray"}), "NotFound: app.tray",
       "NotFound(\"app.tray\")"},
      {texts(TrayError{TrayError::Kind::InvalidMenu, "x"}), "InvalidMenu: x", "InvalidMenu(\"x\")"},
      {texts(WindowError{WindowError::Kind::AlreadyExists, "main"}), "AlreadyExists: main",
       "AlreadyExists(\"main\")"},
      {texts(NotificationError{NotificationError::Kind::NotPermitted, {}}), "NotPermitted",
       "NotPermitted"},
      {texts(NotificationError{NotificationError::Kind::Failed, "no bus"}), "Failed: no bus",
       "Failed(\"no bus\")"},
      {texts(DragError{DragError::Kind::NoItems, {}}), "NoItems", "NoItems"},
      {texts(DragError{DragError::Kind::NoSourceView, "main"}), "NoSourceView: main",
       "NoSourceView(\"main\")"},
      {texts(EventTapError{EventTapError::Kind::NoRunLoopSource}), "NoRunLoopSource",
       "NoRunLoopSource"},
      {texts(ShortcutError{ShortcutError::Kind::Refused, "shift+super+KeyO"}),
       "Refused(shift+super+KeyO)", "Refused(\"shift+super+KeyO\")"},
      {texts(AcceleratorError{AcceleratorError::Kind::UnsupportedKey, "F\"oo"}),
       "UnsupportedKey(\"F\\\"oo\")", "UnsupportedKey(\"F\\\"oo\")"},
      {texts(KeychainError{KeychainError::Kind::NoStorageAccess, "locked"}),
       "Keyring: no access to the keychain: locked", "NoStorageAccess(\"locked\")"},
      {texts(KeychainError{KeychainError::Kind::Other, "odd"}), "Keyring: odd", "Other(\"odd\")"},
      {texts(EmitError{EmitError::Kind::InvalidName, "a b"}), "InvalidName: a b",
       "InvalidName(\"a b\")"},
      {texts(AutostartError{"no desktop file"}), "no desktop file", "\"no desktop file\""},
      {texts(AppPathsError{"no home"}), "no home", "\"no home\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.display, c.display);
    EXPECT_EQ(c.got.debug, c.debug) << c.display;
  }
}

}  // namespace
}  // namespace vantorel::platform
