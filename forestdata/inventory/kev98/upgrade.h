#pragma once
// Bringing the tables of an older Kev 98 source to today's layout, each time
// the source opens: missing columns added, three text columns widened,
// missing tables created. The steps come from the schema; each runs only
// when its table lacks what it adds, so a source that is up to date is not
// touched at all and running the upgrades twice changes nothing the second
// time.
//
// A table is never altered in place. Its new layout is written as a complete
// new file in a working folder beside it, read back, and then put in the
// place of the old table together with its companion files: the old table
// file and its indexes (.PX, .Xnn, .Ynn), which no longer fit the new
// records, move into a backup folder, the new file takes the table's name
// with the primary index the engine wrote beside it, and the backup goes
// only when all of that succeeded. Any failure on the
// way puts the old files back, so the table is either the old one or the
// whole new one, and the user is told which table stayed as it was. A
// backup folder that a crash left behind is put back the next time the
// upgrades run. No statement text is built: the tables are read and written
// through the table engine.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forestdata/inventory/kev98/schema.h"

namespace sulka {

class Table;
class Dataset;

struct KevUpgradeOptions {
  KevEditions Editions;
  // Called at each stage of a table's restructuring ("zapsáno" after the new
  // file is written, "odloženo" after the old files moved aside, "umístěno"
  // after the new file took their place) with the table's file name; a
  // throw there is a failure at that point. For tests.
  std::function<void(std::string_view table, std::string_view stage)> AtStage;
};

struct KevUpgradeResult {
  std::vector<std::string> Rewritten;  // tables given a new layout
  std::vector<std::string> Created;    // tables created because they were missing
  std::vector<std::string> Restored;   // tables put back after an interrupted upgrade
  std::vector<std::string> Messages;   // what the user was told
  bool Stopped = false;                // a failure ended the upgrades early
};

// The stages named to AtStage.
inline constexpr std::string_view kKevStageWritten = "zapsáno";
inline constexpr std::string_view kKevStageMovedAside = "odloženo";
inline constexpr std::string_view kKevStagePlaced = "umístěno";

// The upgrades of the management-set folder, then of the data folder. The
// tables must not be open. A failure that the older program let pass (a
// column it could do without) is told and the source opens without it; a
// failure of a storey-table step is told and ends the upgrades; any other
// failure raises EDatabaseError after the table was left as it was. Every
// message also goes to the report channel.
KevUpgradeResult UpgradeKevPhsFolder(const std::string& phsFolder, const KevUpgradeOptions& options = {});
KevUpgradeResult UpgradeKevDataFolder(const std::string& dataFolder, const KevUpgradeOptions& options = {});

// The repairs of a Kev 97 data folder's land tables (Kev97RepairSteps),
// made the way the upgrades are: a table that reads and lacks the column is
// rewritten whole beside itself and put in place with its companion files;
// a table that cannot be read or is open is told with the engine's message
// and left as it was (the failures the older program went on after are
// only told; the others raise EDatabaseError).
KevUpgradeResult RepairKev97DataFolder(const std::string& dataFolder, const KevUpgradeOptions& options = {});

// Puts back every table whose restructuring a crash interrupted in the
// folder; answers their file names.
std::vector<std::string> RestoreInterruptedKevUpgrades(const std::string& folder);

// Adds PROC_HS (with its colour column) to the storey table of the data
// folder when it lacks it, for a writer about to store a storey: when the
// storey table is open and the sub-compartment table is neither closed nor
// empty, a pending edit of the storey table is posted, the table is
// closed, upgraded and reopened on the row it was on, which is put into
// edit state. Answers false (and tells the user
// "Do tabulky etaz nelze přidat kolonku PROC_HS.") when the column could not
// be added; the table is then as it was.
bool PridejProcHS(const std::string& dataFolder, Table& etaz, const Dataset& dilec);

// Adds to a closed table of the folder the columns that a writer of the
// program adds when it first writes there (the schema marks them) and that
// the table lacks, restructured as the upgrades do. False, with the reason,
// when the table could not be restructured; it is then as it was. Nothing
// is told to the user: the caller says what failed.
bool AddKevWriterColumns(const std::string& folder, std::string_view file, std::string* why = nullptr);

// Adds LHO to the unit table of the data folder when it lacks it, for the
// unit writer: a pending edit is posted, the table is closed, restructured
// like an upgrade (the new layout written whole in the working folder and
// put in place only when complete) and opened again on its first row.
// Answers false, the table as it was, when the column could not be added;
// the caller tells the user.
bool PridejLHO(const std::string& dataFolder, Table& lhc);

}  // namespace sulka
