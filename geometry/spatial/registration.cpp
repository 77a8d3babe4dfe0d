#include "geometry/spatial/registration.h"

#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"

namespace sulka {

void RegisterSpatialClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterQTreeClasses();
  RegisterNodeClasses();
  RegisterModelWalkerClasses();
}

}  // namespace sulka
