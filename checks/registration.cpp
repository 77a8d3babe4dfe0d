#include "checks/registration.h"

#include "checks/layers/terrain.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterTerrainModule();
}

}  // namespace sulka
