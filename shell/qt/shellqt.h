#pragma once
// The Qt side of the application shell: its dialogs are built through the
// widget abstraction, so they need the Qt widgets, and the few things the
// widgets do not cover (double click on an item, context menus, timers,
// the active window) through the shell's windowing services.

namespace sulka {

// Installs the Qt widgets and the shell's windowing services.
void InstallQtShell();
// The windowing services alone (shell/windowing.h).
void InstallQtShellWindowing();

}  // namespace sulka
