#include "forestdata/inventory/registration.h"

#include "forestdata/inventory/kev98/codelists.h"
#include "forestdata/inventory/kev98/dreviny.h"
#include "forestdata/inventory/older/kev97source.h"
#include "forestdata/inventory/older/lhp160source.h"
#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/inventory/older/standardfiles.h"
#include "forestdata/inventory/older/stateforest.h"
#include "forestdata/inventory/older/standardimport.h"
#include "forestdata/inventory/transfer/parcelarea.h"
#include "forestdata/inventory/tools/convertlesnicelek.h"
#include "forestdata/inventory/tools/kevutils.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/inventory/unit/unitlist.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/registration.h"

namespace sulka {

void RegisterForestInventoryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterForestRecordClasses();
  // The species rows' thinning proposal is computed here, above the records.
  SetThinningPercentSource(&SpoctiN_ProcentoTV);
  RegisterSourceSearchModule();
  RegisterStandardFilesModule();
  RegisterInventoryUnitModule();
  RegisterUnitListModule();
  RegisterParcelAreaModule();
  // A unit opened from a Kev folder looks its codes up in the folder's own
  // code tables.
  SetKev98CodeListLoader(&InitFromOvr98);
  // The kinds of plan data the forest unit reads, each through its source.
  RegisterPlanDataSource(kTypDatKev98, &MakeKev98Source);
  RegisterPlanDataSource(kTypDatKev97, &MakeKev97Source);
  RegisterPlanDataSource(kTypDatAlias, &MakePlanDbSource);
  RegisterKevToolsModule();
  RegisterConvertLesniCelekModule();
  RegisterPlanDataSource(kTypDatStare, &MakeLhp160Source);
  for (uint8_t kind : {kTypDatStandard1, kTypDatStandard2, kTypDatStandard3}) RegisterPlanDataSource(kind, &MakeStandardSource);
  RegisterPlanDataSource(kTypDatOracle, &MakeStateForestSource);
}

}  // namespace sulka
