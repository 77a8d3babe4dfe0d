#pragma once
// The state forests' plan source (kind 9): a unit's header row and its
// compartments with everything below them, read from the `T_*` tables of
// the state forests' database through the connection "ZAZ_ORAC" (section
// [ZAZ_ORAC] of the program's zaz.ini: "Ovladac", "Databaze", "Server",
// "Port", "Uzivatel"; a password only from the user's own settings). The
// tables live in SQLite or PostgreSQL: Sulka reads no Oracle database.
// Nothing is written. Every value goes in bound; every query is ordered by
// its key columns, so rows of one key come together.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forestdata/inventory/older/plandatabase.h"

namespace sulka {

class Query;
class TFOraZAZ;
class TLHC;
class TLesniCelek;
class TOddeleni;
class TPlanDataSource;

// The column maps of the row readers, by table name ("T_POR", "T_PSK",
// "T_ETAZ", "T_DREVIN", "T_ZAL_DR", "T_POSKOZ", "T_BZL", "T_JP").
const std::vector<KevFieldMap>& StateForestFieldMaps();

// LHC_KOD, LHC_KOD_ID (from LHC_ID) and LHC_NAZ of table T_LHC. Raises
// when the unit is not there.
void NactiLHC_ZAZ(TLHC& lhc, Query& query, int64_t kod, int64_t lhcId);

// Opens the form's Qu_ODD on the unit's compartments other than 0, in the
// order of ODD; the compartment list of the same rows.
std::vector<std::string> OtevriOddeleni_ZAZ(TFOraZAZ& form, int64_t lhcId);

// The compartment of Qu_ODD's current row with everything below it; the
// query moves to its next row. Nil at the end of the rows.
TOddeleni* NactiOddeleni_ZAZ(TFOraZAZ& form, int64_t lhcId);

std::unique_ptr<TPlanDataSource> MakeStateForestSource(TLesniCelek& unit);

}  // namespace sulka
