/*
 * Merges two sets of Qt services into one for the shell.
 */
#include "shell/qt/shellqt.h"

#include "ui/qt/qtwidgets.h"

namespace sulka {

ServiceSet QtShellServices() { return QtWidgetServices().With(QtShellWindowingServices()); }

}  // namespace sulka
