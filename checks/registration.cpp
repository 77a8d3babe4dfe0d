#include "checks/registration.h"

#include "checks/framework/propchecks.h"
#include "checks/framework/lineareachecks.h"
#include "checks/framework/parcelkindchecks.h"
#include "editing/registration.h"

namespace sulka {

void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditingClasses();
  RegisterCheckFrameworkModule();
  RegisterLineAreaChecksModule();
  RegisterParcelKindChecksModule();
}

}  // namespace sulka
