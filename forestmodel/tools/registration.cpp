/*
 * Registers the classes of the model tools by calling the register function of each tool module in
 * a fixed order, once per program run.
 */
#include "forestmodel/tools/registration.h"

#include "forestmodel/tools/forestconnection.h"
#include "forestmodel/tools/forestjoin.h"
#include "forestmodel/tools/forestlines.h"
#include "forestmodel/tools/forestparcelconnection.h"
#include "forestmodel/tools/hrk.h"
#include "forestmodel/tools/lhcdivider.h"
#include "forestmodel/tools/lhcgeometry.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "forestmodel/tools/lineattributes.h"
#include "forestmodel/tools/parcelcleanup.h"
#include "forestmodel/tools/parcelgroups.h"
#include "forestmodel/tools/parceljoin.h"
#include "forestmodel/tools/parcelupgrade.h"
#include "forestmodel/tools/skpcheck.h"
#include "forestmodel/tools/skplevelling.h"
#include "forestmodel/tools/skpwalk.h"
#include "forestmodel/tools/tablesync.h"
#include "forestmodel/tools/zaklevelling.h"

namespace sulka {

void RegisterForestToolClasses() {
  // The flag is set before the calls, so a second call does nothing, even if the first ended
  // early. RegisterSkpCheckModule has no such guard and relies on this one here.
  static bool done = false;
  if (done) return;
  done = true;
  // Class numbers follow the order of registration, so inserting or moving a call shifts the
  // numbers of the classes after it. A new module belongs at the end.
  RegisterParcelGroupsModule();
  RegisterSkpWalkModule();
  RegisterSkpLevellingModule();
  RegisterSkpCheckModule();
  RegisterParcelJoinModule();
  RegisterForestParcelConnectionModule();
  RegisterParcelUpgradeModule();
  RegisterParcelCleanupModule();
  RegisterLineAttributesModule();
  RegisterLHCDividerModule();
  RegisterForestLinesModule();
  RegisterForestConnectionModule();
  RegisterLHCGeometryModule();
  RegisterForestJoinModule();
  RegisterZakLevellingModule();
  RegisterHrkModule();
  RegisterLHCLineJoinModule();
  RegisterTableSyncModule();
}

}  // namespace sulka
