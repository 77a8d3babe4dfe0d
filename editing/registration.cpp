/*
 * Registers the editing modules after RegisterForestUiClasses; keep the order of the calls,
 * because the order of registration decides the class numbers, and the static flag makes a
 * repeated call do nothing.
 */
#include "editing/registration.h"

#include "editing/editors/grapheditor.h"
#include "editing/editors/killers.h"
#include "editing/editors/polyeditor.h"
#include "editing/editors/selectors.h"
#include "forestui/registration.h"
#include "geometry/spatial/pickup.h"
#include "geometry/spatial/snaptools.h"

namespace sulka {

void RegisterEditingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestUiClasses();
  RegisterSnapToolModule();
  RegisterPickUpModule();
  RegisterGraphicEditorModule();
  RegisterKillerModule();
  RegisterGraphicSelectorModule();
  RegisterPolyEditorModule();
}

}  // namespace sulka
