#include "geometry/spatial/registration.h"

namespace sulka {

void RegisterSpatialClasses() {
  static bool done = false;
  if (done) return;
  done = true;
}

}  // namespace sulka
