#include "checks/registration.h"

#include "checks/layers/novalidlines.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterNoValidLinesModule();
}

}  // namespace sulka
