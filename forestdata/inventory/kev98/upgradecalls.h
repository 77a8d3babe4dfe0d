#pragma once
// The data module's calls of the table upgrades, at the steps of its
// opening where they belong. They run silently: what the user must know
// goes to the report channel.

namespace sulka {

class TOvr98;

// The management-set folder brought up to date (added columns, the
// protected-area list and the stand lists created when missing); its
// tables are closed while it runs. The lists are opened afterwards.
void UpgradeManagementSet(TOvr98& module);
void OpenManagementSetLists(TOvr98& module);
// The data folder brought up to date; every record table is closed while
// it runs. False when a storey-table step failed and ended the upgrades:
// the tables after it stay unopened.
bool UpgradeDataTables(TOvr98& module);
// ZvlSt.DB of the data folder, created with its primary index.
void CreateSpecialStatusTable(TOvr98& module);

}  // namespace sulka
