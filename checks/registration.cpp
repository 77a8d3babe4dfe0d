/*
 * Enters the classes of the check, repair, layer and report modules into the program's class
 * registry. One function calls each module's own Register function in a fixed sequence, starting
 * with the editing classes. The sequence matters because a class's number depends on what was
 * registered before it.
 */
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
#include "checks/layers/filters.h"
#include "checks/layers/repairsrf.h"
#include "checks/layers/firstageclass.h"
#include "checks/layers/generalize.h"
#include "checks/layers/linecopies.h"
#include "checks/layers/novalidlines.h"
#include "checks/layers/overlay.h"
#include "checks/layers/rebuild.h"
#include "checks/layers/smalltools.h"
#include "checks/layers/terrain.h"
#include "checks/reports/excelcells.h"
#include "checks/reports/soupislists.h"
#include "checks/reports/soupisparcel.h"
#include "checks/reports/soupistyp.h"
#include "editing/registration.h"

namespace sulka {

// May be called more than once: a static flag lets only the first call through. It has no locking
// beyond that.
void RegisterCheckClasses() {
  static bool done = false;
  if (done) return;
  // Set before the modules run, so a call that comes back here from one of them returns at once.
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
  RegisterNoValidLinesModule();
  RegisterSmallLayerToolsModule();
  RegisterLineCopiesModule();
  RegisterFirstAgeClassModule();
  RegisterTerrainModule();
  RegisterNetworkChecksModule();
  RegisterLayerFiltersModule();
  RegisterGeneralizeModule();
  RegisterOverlayAreasModule();
  RegisterRebuildModule();
  RegisterSoupisParcelModule();
  RegisterExcelCellsModule();
  RegisterSoupisListsModule();
  // A new module belongs after this call; placed higher up, it would shift the numbers of the
  // classes behind it.
  RegisterSoupisTypModule();
}

}  // namespace sulka
