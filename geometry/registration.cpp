#include "geometry/registration.h"

#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/mapsheets.h"
#include "geometry/mapszm.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"

namespace sulka {

void RegisterGeometryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterRectEntityModule();
  RegisterGeometryClassModule();
  RegisterFeatureModule();
  RegisterOverlayModule();
  RegisterPageModule();
  RegisterProjectionModule();
  RegisterMapsZMModule();
  RegisterMapSheetModule();
  RegisterZMSpaceModule();
}

}  // namespace sulka
