#include "checks/registration.h"

#include "checks/framework/solveerrors.h"
#include "checks/layers/duplicates.h"
#include "checks/layers/repairsrf.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterSolveErrorsModule();
  RegisterDuplicatesModule();
  RegisterRepairSRFModule();
}

}  // namespace sulka
