#pragma once
// What the windowed program puts in place of the headless defaults: its
// printers and pictures, the shell's widgets and windows, the image window,
// the print and layer-import dialogs, the shell's questions and project
// dialogs, cursors and the main window. The program and its journey test
// install the same list, so the test drives the program itself.

namespace sulka {

// Needs the QApplication; call before the main tool is made.
void InstallProgramWindows();
// Undoes the installation once the world is freed (the printer with its
// open job goes first, before Qt).
void RemoveProgramWindows();

}  // namespace sulka
