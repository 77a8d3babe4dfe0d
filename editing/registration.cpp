#include "editing/registration.h"

#include "forestui/registration.h"
#include "geometry/spatial/snaptools.h"

namespace sulka {

void RegisterEditingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestUiClasses();
  RegisterSnapToolModule();
}

}  // namespace sulka
