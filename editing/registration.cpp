#include "editing/registration.h"

#include "editing/editors/grapheditor.h"
#include "editing/editors/killers.h"
#include "forestui/registration.h"

namespace sulka {

void RegisterEditingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestUiClasses();
  RegisterGraphicEditorModule();
  RegisterKillerModule();
}

}  // namespace sulka
