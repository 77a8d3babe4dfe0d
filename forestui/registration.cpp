#include "forestui/registration.h"

#include "forestmodel/registration.h"
#include "forestui/finder.h"
#include "forestui/lhcpdialog.h"
#include "shell/registration.h"

namespace sulka {

void RegisterForestUiClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterShellClasses();
  RegisterForestModelClasses();
  RegisterLHCPDialogModule();
  RegisterFinderModule();
}

}  // namespace sulka
