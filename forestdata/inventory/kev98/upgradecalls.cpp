/*
 * Runs the table upgrades for the data module, which must let go of its tables first because their
 * files get replaced. The edition switches in the module's settings decide which edition's columns
 * and tables apply.
 */
#include "forestdata/inventory/kev98/upgradecalls.h"

#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/kev98/upgrade.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/table.h"

namespace sulka {

namespace {

KevUpgradeOptions OptionsOf(const TOvr98& module) {
  KevUpgradeOptions o;
  o.Editions.NationalPark = module.Nastaveni.VerzeProNarodniPark;
  o.Editions.CeskeSvycarsko = module.Nastaveni.VerzeProCeskeSvycarsko;
  return o;
}

}  // namespace

void UpgradeManagementSet(TOvr98& module) {
  // A schema table for which the module has no component is passed over.
  for (const KevTable* t : KevTablesOf(KevDatabase::Phs))
    if (Table* c = module.FindComponent(t->Component)) c->Close();
  UpgradeKevPhsFolder(module.DejAdresarPHS(), OptionsOf(module));
}

void OpenManagementSetLists(TOvr98& module) {
  for (const KevTable* t : KevTablesCreatedWhenMissing()) {
    if (t->Database != KevDatabase::Phs) continue;
    // Guarded table by table, so one list that cannot be opened does not keep the later ones
    // closed.
    try {
      module.Component(t->Component).Open();
    } catch (const EDatabaseError&) {
      // Its creation failed and was told; the source opens without it.
    }
  }
}

bool UpgradeDataTables(TOvr98& module) {
  module.PostAZavriTabulky();
  // Failures that were only told still give true; an EDatabaseError passes through to the caller.
  return !UpgradeKevDataFolder(module.DejAdresarDat(), OptionsOf(module)).Stopped;
}

void CreateSpecialStatusTable(TOvr98& module) {
  const KevTable* t = FindKevTable("ZvlSt.DB");
  // UlozZvlSt_DB98 calls this with the table closed, so it stays closed here and that writer opens
  // it itself.
  const bool open = module.Tb_ZvlSt->Active();
  module.Tb_ZvlSt->Close();
  try {
    CreateKevTable(module.DejAdresarDat(), *t, {KevLayoutKind::Upgraded, OptionsOf(module).Editions});
  } catch (const EDatabaseError&) {
    Report(std::string(kKevCreationFailed) + "\"" + t->CreationName + "\"");
  }
  if (open) module.Tb_ZvlSt->Open();
}

}  // namespace sulka
