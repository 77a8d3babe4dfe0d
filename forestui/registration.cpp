/*
 * Registers the classes behind the forest dialogs in a fixed order, the shell's and the model's
 * before the dialogs' own, and does so once however often it is called.
 */
#include "forestui/registration.h"

#include "forestmodel/registration.h"
#include "forestui/areadialogs.h"
#include "forestui/exportlhcdialog.h"
#include "forestui/finder.h"
#include "forestui/katastrpdialog.h"
#include "forestui/kupdialog.h"
#include "forestui/lhcpdialog.h"
#include "forestui/pointdialog.h"
#include "forestui/tablesyncforms.h"
#include "forestui/tezdialog.h"
#include "shell/registration.h"

namespace sulka {

void RegisterForestUiClasses() {
  static bool done = false;
  if (done) return;
  // Set before the calls below, so a call that came back here from one of them would return at
  // once.
  done = true;
  RegisterShellClasses();
  RegisterForestModelClasses();
  RegisterLHCPDialogModule();
  RegisterAreaDialogsModule();
  RegisterKUPDialogModule();
  RegisterKatastrPDialogModule();
  RegisterFinderModule();
  RegisterTezPDialogModule();
  RegisterSimplePointDialogModule();
  RegisterTableSyncFormsModule();
  RegisterExportLHCDialogModule();
}

}  // namespace sulka
