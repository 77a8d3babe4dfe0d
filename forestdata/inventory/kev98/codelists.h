#pragma once
// Code lists between the Kev 98 tables and the forest unit's two code-list
// holders: the table-based holder takes the data module's code tables, the
// plan-setting holder loads the management-set tables into its sets.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

enum class CodeTable : uint8_t;
class TOvr98;
class tciselnik;
class TCiselFenra;
class TOddeleni;

// Hands the data module's code tables to the holder without opening them;
// the holder opens them on first use. Tables the module has not keep the
// holder's own (from the program's code folder).
void InitFromOvr98(tciselnik& ciselnik, TOvr98& dm);
// The holder's tables InitFromOvr98 may hand over: the only ones that can
// hold a table of the module.
std::vector<CodeTable> Ovr98CodeTables();

// Loads the forest managers and management sets (only into empty sets; a
// set the holder lacks is made), then adds the minimum shares of
// ameliorating species (expanded to one row per forest type and species),
// the contractually protected areas (with the "Není SCHU" row of code 0 when
// the table has none), the organisation levels and the thinning
// percentages. A missing table or column reaches the caller; the third
// organisation level and the thinning percentages are read only when their
// files exist, and their failure ends that step quietly.
void NactiCiselniky_DB98(TCiselFenra& fenra, TOvr98& dm);

// The cadastral-area text of a minimum-share row: blanks runs made one,
// blanks and commas become "$", a final "$X" goes.
std::string MzdLtSlt(std::string_view lt);

// Names the holder's cadastral areas from "KatasCel.DB" of the code-list
// folder beside the program; an area the table lacks gets "Není v seznamu.".
// A table that cannot be opened is told in one warning and the names stay.
void NactiKatasCel(TCiselFenra& fenra);

// How the forest managers are keyed in the manager table: numbered from 0
// (their own code kept as ICO_RC), or by their own code, which the stands
// name them by, with the licence also under OLH_LIC, where the stands' code
// texts read it (a manager without a code is then left out).
enum class OlhKeys { Numbered, OwnCode };

// Writes the holder's management sets, organisation levels, cadastral areas,
// forest managers (keyed as asked, their own code kept as ICO_RC) and
// owners (one row per owner code, the first one's) into the module's code
// tables, each emptied first; the tables stay open exclusively. A manager
// table without ICO_RC gets the columns it lacks first. A failure outside the
// management sets reaches the caller.
void NactiCiselnikyHS_OLH(TCiselFenra& fenra, TOvr98& dm, OlhKeys keys = OlhKeys::Numbered);

// Merges the stand groups of each sub-compartment by the "A/B/C" lists of a
// map attribute table (columns ODDELENI, POROST or DILEC, SKUPINA): the rows
// of the compartment and the sub-compartment in POROST, or when there are
// none in DILEC, in SKUPINA order. The table is read, never queried by text.
void NactiSkupinyZTabulky(const std::string& tablePath, TOddeleni& compartment);

}  // namespace sulka
