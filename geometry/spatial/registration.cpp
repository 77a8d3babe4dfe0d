/*
 * Runs the registration functions of the spatial modules once per process, one after another in a
 * fixed order.
 */
#include "geometry/spatial/registration.h"

#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/joinlines.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/savelines.h"
#include "geometry/spatial/spatialanalysis.h"
#include "geometry/spatial/walkers.h"

namespace sulka {

void RegisterSpatialClasses() {
  static bool done = false;
  if (done) return;
  // Set before the registrations run, so a call made from inside one of them returns at once
  // instead of starting the sequence again.
  done = true;
  RegisterQTreeClasses();
  RegisterNodeClasses();
  RegisterModelWalkerClasses();
  RegisterSpatialAnalysisClasses();
  RegisterJoinLinesModule();
  RegisterFacesModule();
  RegisterAreasFromLinesModule();
  RegisterSubAreaModule();
  RegisterBreakLinesModule();
}

}  // namespace sulka
