#include "editing/registration.h"

#include "editing/editors/grapheditor.h"
#include "editing/editors/killers.h"
#include "editing/editors/selectors.h"
#include "forestui/registration.h"
#include "geometry/spatial/pickup.h"

namespace sulka {

void RegisterEditingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestUiClasses();
  RegisterPickUpModule();
  RegisterGraphicEditorModule();
  RegisterKillerModule();
  RegisterGraphicSelectorModule();
}

}  // namespace sulka
