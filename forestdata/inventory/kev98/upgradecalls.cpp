#include "forestdata/inventory/kev98/upgradecalls.h"

#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/schema.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/table.h"

namespace sulka {

namespace {

// A table made from its description, keyed as described.
bool CreateFromSchema(Table& table, const KevTable& description) {
  try {
    table.Close();
    table.CreateTable(KevLayout(description), description.PrimaryKey);
    table.Open();
    return true;
  } catch (const EDatabaseError&) {
    Report(std::string(kKevCreationFailed) + "\"" + description.CreationName + "\"");
    return false;
  }
}

}  // namespace

void UpgradeManagementSet(TOvr98&) {}

void CreateMissingManagementSetTables(TOvr98& module) {
  for (const KevTable* t : KevTablesCreatedWhenMissing()) {
    if (t->Database != KevDatabase::Phs) continue;
    Table& table = module.Component(t->Component);
    try {
      table.Open();
    } catch (const EDatabaseError&) {
      CreateFromSchema(table, *t);
    }
  }
}

void UpgradeDataTables(TOvr98& module) {
  if (!module.Tb_ZvlSt->Exists()) CreateSpecialStatusTable(module);
}

void CreateSpecialStatusTable(TOvr98& module) {
  if (const KevTable* t = FindKevTable("ZvlSt.DB")) {
    const bool open = module.Tb_ZvlSt->Active();
    if (CreateFromSchema(*module.Tb_ZvlSt, *t) && !open) module.Tb_ZvlSt->Close();
  }
}

}  // namespace sulka
