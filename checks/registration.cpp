#include "checks/registration.h"

#include "checks/framework/checktool.h"
#include "checks/framework/codepagechecks.h"
#include "checks/framework/errorinterpret.h"
#include "checks/framework/geometrylist.h"
#include "checks/framework/lineareachecks.h"
#include "checks/framework/parcelkindchecks.h"
#include "checks/framework/networkchecks.h"
#include "checks/framework/propchecks.h"
#include "checks/framework/solveerrors.h"
#include "checks/framework/spatialchecks.h"
#include "checks/framework/kevqar.h"
#include "checks/layers/duplicates.h"
#include "checks/layers/repairsrf.h"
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
  RegisterSolveErrorsModule();
  RegisterSpatialChecksModule();
  RegisterCodePageChecksModule();
  RegisterKevQarModule();
  RegisterLineAreaChecksModule();
  RegisterParcelKindChecksModule();
  RegisterDuplicatesModule();
  RegisterRepairSRFModule();
  RegisterNetworkChecksModule();
}

}  // namespace sulka
