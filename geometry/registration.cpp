#include "geometry/registration.h"

#include "geometry/rectentity.h"

namespace sulka {

void RegisterGeometryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRectEntityModule();
}

}  // namespace sulka
