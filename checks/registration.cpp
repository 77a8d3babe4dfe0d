#include "checks/registration.h"

#include "checks/framework/solveerrors.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterSolveErrorsModule();
}

}  // namespace sulka
