#pragma once
// What the windowed program puts in place of the headless defaults: its
// printers and pictures, the shell's widgets and windows, the image window,
// the print and layer-import dialogs, the shell's questions and project
// dialogs, cursors, the desktop (mouse, screens, pop-up menus, sounds) and
// the main window. The program and its journey test install the same set,
// so the test drives the program itself.

#include "platform/services.h"

namespace sulka {

// Needs the QApplication; install before the main tool is made:
// Services().Install(QtServices()).
ServiceSet QtServices();
// Once the world is freed: the printer with its open job and the sounds
// read go first, then every service returns to its headless default, so
// nothing the Qt side installed outlives the application object.
void ResetProgramServices();

}  // namespace sulka
