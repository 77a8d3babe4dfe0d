/*
 * Runs the registration function of each forest data module in a fixed order, once per process,
 * and lets later calls return at once.
 */
#include "forestdata/codelists/registration.h"

#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/codes/sekvenfind.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/sums.h"
#include "forestdata/codelists/util/fileversion.h"

namespace sulka {

void RegisterForestDataClasses() {
  static bool done = false;
  if (done) return;
  // Set before the modules run, so a call made while they are registering returns instead of
  // starting the sequence again.
  done = true;
  RegisterLesniPrvekModule();
  RegisterSumsModule();
  RegisterPropertyDescModule();
  RegisterSekvenFindModule();
  RegisterDatabaseClassModule();
  RegisterCiselnikModule();
  RegisterPlanSetsModule();
  RegisterOraZazModule();
  RegisterFileVersionModule();
}

}  // namespace sulka
