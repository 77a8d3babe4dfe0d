#include "shell/registration.h"

#include "shell/confirmdialog.h"
#include "shell/fenradialog.h"
#include "ui/registration.h"

namespace sulka {

void RegisterShellClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterFenraDialogModule();
  RegisterConfirmDialogModule();
}

}  // namespace sulka
