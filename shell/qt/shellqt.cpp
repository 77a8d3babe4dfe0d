#include "shell/qt/shellqt.h"

#include "ui/qt/qtwidgets.h"

namespace sulka {

void InstallQtShell() {
  InstallQtWidgets();
  InstallQtShellWindowing();
}

}  // namespace sulka
