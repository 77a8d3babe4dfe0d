#pragma once
// The Qt side of the application shell: its dialogs are built through the
// widget abstraction, so installing the Qt widgets is all they need.

namespace sulka {

// Installs the Qt widgets for the shell's dialogs.
void InstallQtShell();

}  // namespace sulka
