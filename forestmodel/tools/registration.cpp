#include "forestmodel/tools/registration.h"

#include "forestmodel/tools/parcelgroups.h"

namespace sulka {

void RegisterForestToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterParcelGroupsModule();
}

}  // namespace sulka
