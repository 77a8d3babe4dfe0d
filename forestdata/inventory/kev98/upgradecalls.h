#pragma once
// The data module's calls of the table upgrades and of the creation of
// missing tables, gathered in one place: the module runs them at the steps
// of its opening where they belong, silently.

namespace sulka {

class TOvr98;

// The management-set folder's upgrades (added columns of KATASTRY.DB and
// TAB_HS.DB); the tables are closed while they run.
void UpgradeManagementSet(TOvr98& module);
// The protected-area list and the stand lists of the management-set
// folder, created with their primary index when missing.
void CreateMissingManagementSetTables(TOvr98& module);
// The data folder's upgrades; every record table is closed while they run.
void UpgradeDataTables(TOvr98& module);
// ZvlSt.DB of the data folder, created with its primary index.
void CreateSpecialStatusTable(TOvr98& module);

}  // namespace sulka
