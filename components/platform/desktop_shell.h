#pragma once

// The desktop shell as one handle: the services of the application framework that the
// application layer uses, each a small interface of its own. The referenced services outlive
// the handle; the handle itself is a plain struct of references, as thread-safe as they are.

#include "components/platform/autostart.h"
#include "components/platform/dialogs.h"
#include "components/platform/event_emitter.h"
#include "components/platform/event_loop.h"
#include "components/platform/global_shortcuts.h"
#include "components/platform/notifications.h"
#include "components/platform/screens.h"
#include "components/platform/single_instance.h"
#include "components/platform/tray.h"
#include "components/platform/windows.h"

namespace vantorel::platform {

struct DesktopShell {
  EventLoop& loop;
  Windows& windows;
  Screens& screens;
  Tray& tray;
  GlobalShortcuts& shortcuts;
  Notifications& notifications;
  Dialogs& dialogs;
  SingleInstance& single_instance;
  Autostart& autostart;
  EventEmitter& events;
};

}  // namespace vantorel::platform
