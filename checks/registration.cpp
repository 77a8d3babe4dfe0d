#include "checks/registration.h"

#include "checks/layers/firstageclass.h"
#include "checks/layers/linecopies.h"
#include "checks/layers/novalidlines.h"
#include "checks/layers/smalltools.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterNoValidLinesModule();
  RegisterSmallLayerToolsModule();
  RegisterLineCopiesModule();
  RegisterFirstAgeClassModule();
}

}  // namespace sulka
