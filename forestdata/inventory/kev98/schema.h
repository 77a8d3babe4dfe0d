#pragma once
// The Kev 98 inventory tables, described once: their folders, files, keys,
// parent links, identity counters, the views of the proposal table, the
// colour columns, the fixed column types and widths, and the steps by which
// older data were brought to today's layout. Creating tables, upgrading old
// ones, the field maps and the test fixtures are all derived from this
// description; nothing else in the program spells a Kev 98 column list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tables/fielddefs.h"

namespace sulka {

// The three folders a Kev 98 source is made of, by the database names the
// data module's tables refer to them with.
enum class KevDatabase : uint8_t {
  Data,       // "DB_TX98": the unit's plan records and ID.DB
  Phs,        // "DB_PHS98": the "PHS" folder beside the data folder
  CodeLists,  // "DB_CIS98": "CISELNIK" in the program folder
};
std::string_view KevDatabaseName(KevDatabase db);

// Paradox column types of the tables: A n text, N floating number, S 16-bit
// integer, I 32-bit integer, D date.
enum class KevType : uint8_t { Alpha, Number, Short, Long, Date };

// When a column came into the tables.
enum class KevSince : uint8_t {
  Base,     // in the oldest data this program still opens
  Upgrade,  // added by the upgrades when a source opens
  Writer,   // added by a writer of the program when it first writes there
};

// Columns and upgrades that exist only in one edition of the inventory.
enum class KevEdition : uint8_t { Any, NationalPark, CeskeSvycarsko };

struct KevEditions {
  bool NationalPark = false;    // "VerzeProNarodniPark"
  bool CeskeSvycarsko = false;  // "VerzeProCeskeSvycarsko"
  bool Has(KevEdition e) const {
    return e == KevEdition::Any || (e == KevEdition::NationalPark && NationalPark) ||
           (e == KevEdition::CeskeSvycarsko && CeskeSvycarsko);
  }
};

// The storey table exists in two layouts: the older one holds the stocking
// as ZAKM, the current one as ZAKM_ET with the share PODIL_ET.
enum class KevStoreyLayout : uint8_t { Both, Current, Old };

struct KevColumn {
  std::string Name;
  KevType Type = KevType::Number;
  int Width = 0;     // Alpha only
  int OldWidth = 0;  // Alpha columns the upgrades widen: the width in older data
  KevSince Since = KevSince::Base;
  KevEdition Edition = KevEdition::Any;
  KevStoreyLayout Storey = KevStoreyLayout::Both;
  // A colour column holds the colour code of this data column (empty for
  // data columns).
  std::string ColourOf;
  // The column's colour column, when it has one.
  std::string Colour;
  bool Required = false;
};

// One Kev 98 table file.
struct KevTable {
  std::string File;        // "PS.DB", as the data module names it
  KevDatabase Database = KevDatabase::Data;
  std::string Component;   // the data module's component ("TB_SK")
  std::string Parent;      // the parent table's file ("POROST.DB"), empty for none
  std::string LinkColumn;  // the column that holds the parent's ID ("VAZBA")
  std::string IdentityName;  // its counter in ID.DB ("PS"), empty for none
  std::vector<std::string> PrimaryKey;
  // Every column this program knows, in the order a new table has them.
  std::vector<KevColumn> Columns;
  // False for tables whose columns the program does not fix (they come
  // with the code lists and are read as they are).
  bool ColumnsFixed = true;
  // The upgrades create it when it is missing; the name its creation
  // message gives.
  bool CreatedWhenMissing = false;
  std::string CreationName;
  // Holds what no part of the program may open, read, show or copy (the
  // users' passwords of the older generation): described only so that the
  // program knows to leave it alone.
  bool NeverOpened = false;

  const KevColumn* FindColumn(std::string_view name) const;  // case ignored
};

// Every table of the three folders.
const std::vector<KevTable>& Kev98Tables();
// The table of that file name (case ignored); nullptr when none.
const KevTable* FindKevTable(std::string_view file);
// The record tables of the data folder in the order of the record tree, the
// unit first; ID.DB last.
std::vector<const KevTable*> KevDataTables();
std::vector<const KevTable*> KevTablesOf(KevDatabase db);

// Which of a table's columns a layout holds.
enum class KevLayoutKind : uint8_t {
  Oldest,    // data written by the oldest program version we open
  Upgraded,  // what the upgrades make of it
  Current,   // a new table: everything, the writers' columns too
};

struct KevLayoutOptions {
  KevLayoutKind Kind = KevLayoutKind::Current;
  KevEditions Editions;
  bool OldStoreyLayout = false;
};

// The columns of a table in a layout, as the table engine creates them.
FieldDefs KevLayout(const KevTable& table, const KevLayoutOptions& options = {});
// One column as the table engine's definition.
FieldDef KevFieldDef(const KevColumn& column, bool oldWidth = false);
// Text of a column type as the tables' description shows it ("A 12", "N").
std::string KevTypeText(const KevColumn& column);

// The identity counters of ID.DB.
inline constexpr std::string_view kKevIdentityTable = "ID.DB";
inline constexpr int kKevIdentityNameWidth = 8;
// The name a counter is stored under: cut to the width of its column
// ("ZVL_STATUT" is stored as "ZVL_STAT").
std::string KevIdentityKey(std::string_view identityName);

// The five views of NAVRH.DB, each showing one storey's rows of some kinds.
struct KevProposalView {
  std::string Component;  // "TB_TEZOB"
  std::string What;       // for messages
  int FirstKind = 0;      // N_Druh_vykonu range, both ends included
  int LastKind = 0;
  std::string Index;      // "Vazba;N_Druh_vykonu;ID"
};
const std::vector<KevProposalView>& KevProposalViews();
inline constexpr std::string_view kKevProposalTable = "NAVRH.DB";
inline constexpr std::string_view kKevProposalKindColumn = "N_Druh_vykonu";
// The afforestation kinds the afforestation view accepts on posting.
inline constexpr int kKevFirstAfforestationKind = 1;
inline constexpr int kKevLastAfforestationKind = 5;

// --- Upgrades ----------------------------------------------------------------------------

// What a failing upgrade step does besides leaving its table as it was.
enum class KevUpgradeFailure : uint8_t {
  Ignore,  // the source opens without the column
  Stop,    // the message is shown and the upgrade ends there
  Fatal,   // the source cannot be opened: the engine's error passes on
};

// One upgrade: when `Tested` is missing from the table (or, for a widening,
// narrower than `WidenTo`), the columns `Adds` are added (those the table
// lacks) or `Tested` is widened in place keeping its texts.
struct KevUpgradeStep {
  std::string Table;
  std::string Tested;
  std::vector<KevColumn> Adds;
  int WidenTo = 0;
  KevEdition Edition = KevEdition::Any;
  KevUpgradeFailure OnFailure = KevUpgradeFailure::Fatal;
  // The message of a failure (Stop), or the notice shown when the step ran
  // (the user has to fill the new column); empty for none.
  std::string FailureMessage;
  std::string Notice;
  // The new column starts as a copy of this one, when the table has it.
  std::string CopyFrom;
};

// The upgrades in the order they run: the management-set folder's first,
// then the data folder's.
const std::vector<KevUpgradeStep>& KevUpgradeSteps();

// The tables the upgrades create when missing, in the order they are
// tried, and the message a failed creation shows ("nemuzu vytvorit tabulku "
// followed by the name in double quotes).
std::vector<const KevTable*> KevTablesCreatedWhenMissing();
inline constexpr std::string_view kKevCreationFailed = "nemuzu vytvorit tabulku ";

// --- The older Kev 97 generation ------------------------------------------------------------
//
// Kev 97 folders hold the same tables as far as that generation had them:
// no colour columns and none of the columns the upgrades add, the storey
// table in its older layout (ZAKM), none of the later tables (special
// statuses, stand lists, the third organisation level, the cadastral
// lists ...). Other land and other areas belong to the compartment, not to
// a stand; the urgencies are CIS_NALE.DB; KLIC.DB holds the users'
// passwords and is never opened. The land tables lack the land-use column
// in data the older program's helper never completed; the repairs add it.

// "DB_TX", "DB_PHS", "DB_CIS": the database names the Kev 97 tables refer to.
std::string_view Kev97DatabaseName(KevDatabase db);
const std::vector<KevTable>& Kev97Tables();
// The Kev 97 table of that file name (case ignored); nullptr when none.
const KevTable* FindKev97Table(std::string_view file);
std::vector<const KevTable*> Kev97TablesOf(KevDatabase db);
// The repairs of the land tables, run each time a Kev 97 source opens:
// each adds its column to a table that opens and lacks it, and tells the
// user to fill it.
const std::vector<KevUpgradeStep>& Kev97RepairSteps();
// The columns of a Kev 97 table: Oldest without the repaired columns,
// anything else with them.
FieldDefs Kev97Layout(const KevTable& table, KevLayoutKind kind = KevLayoutKind::Upgraded);

}  // namespace sulka
