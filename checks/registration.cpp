#include "checks/registration.h"

#include "checks/framework/checktool.h"
#include "checks/framework/errorinterpret.h"
#include "checks/framework/geometrylist.h"
#include "checks/framework/networkchecks.h"
#include "checks/framework/propchecks.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterCheckFrameworkModule();
  RegisterErrorInterpretModule();
  RegisterGeometryListModule();
  RegisterNetworkChecksModule();
}

}  // namespace sulka
