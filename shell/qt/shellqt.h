#pragma once
// The Qt side of the application shell: its dialogs are built through the
// widget abstraction, so they need the Qt widgets, and the few things the
// widgets do not cover (double click on an item, context menus, timers,
// the active window) through the shell's windowing services.

#include "platform/services.h"

namespace sulka {

// The Qt widgets and the shell's windowing services.
ServiceSet QtShellServices();
// The windowing services alone (shell/windowing.h).
ServiceSet QtShellWindowingServices();

}  // namespace sulka
