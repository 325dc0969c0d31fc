#pragma once

// Every headless platform service in one object, wired together (windows report their events
// through the event loop, drags start from its windows). The headless shell of the application
// builds one; tests build one where they need several services at once. The services are public
// members so tests can script them; each is thread-safe.

#include "components/platform/desktop_shell.h"
#include "components/platform/headless/device_info.h"
#include "components/platform/headless/drag_session.h"
#include "components/platform/headless/event_emitter.h"
#include "components/platform/headless/event_loop.h"
#include "components/platform/headless/global_shortcuts.h"
#include "components/platform/headless/input.h"
#include "components/platform/headless/pasteboard.h"
#include "components/platform/headless/screens.h"
#include "components/platform/headless/shell_services.h"
#include "components/platform/headless/sound.h"
#include "components/platform/headless/tray.h"
#include "components/platform/headless/wake_monitor.h"
#include "components/platform/headless/window_list.h"
#include "components/platform/headless/windows.h"
#include "components/platform/headless/workspace.h"

namespace vantorel::platform::headless {

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  DesktopShell shell() {
    return {loop,          windows, screens,         tray,      shortcuts,
            notifications, dialogs, single_instance, autostart, events};
  }

  EventLoop loop;
  Screens screens;
  Windows windows{loop, screens};
  Tray tray{loop};
  GlobalShortcuts shortcuts{loop};
  Notifications notifications;
  Dialogs dialogs;
  SingleInstance single_instance;
  Autostart autostart;
  EventEmitter events;
  Pasteboard pasteboard;
  DragSessions drags{loop, windows};
  Workspace workspace;
  WindowList window_list;
  Input input;
  Sounds sounds;
  WakeMonitor wake_monitor;
  ScriptedDeviceInfo device_info;
};

}  // namespace vantorel::platform::headless
