#pragma once
// The forest-mensuration knowledge built into the program: the yield-table
// volumes of a mean tree and the stock per hectare at full stocking, the
// regeneration-felling percentages, the minimum shares of ameliorating and
// stabilising species by forest type, the thinning percentages, and the
// lower limits that sort numeric codes of non-stand land into unstocked
// land, other land and remaining areas.
//
// Everything but the limits is a pure function over constant tables. The
// limits are read from the INI file RIVODADE.INI (section "Global") in the
// program's settings folder (GetWindowsDir), or, when that has none, from
// the copy shipped beside the program; without either the defaults 100,
// 500 and 900 apply. They are read on first use.

#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

// --- Yield tables ---------------------------------------------------------------------
// V1 the mean-tree volume (m3), V2 the gross mean-tree volume, V3 the stock
// per hectare by the stock-over-height polynomial, V4 the table stock per
// hectare (V3 x V1 / V2).
struct TabulkovaZasoba {
  double V1 = 0;
  double V2 = 0;
  double V3 = 0;
  double V4 = 0;
};
// For a species code (first three characters), height h (m) and diameter d
// (cm). All zeros unless d >= 6 and h >= 6, or d >= 10 and h >= 4, and for
// species groups 13 and 14.
TabulkovaZasoba ComputeTabulkovaZasoba(std::string_view code, double h, double d);
// Basal area per hectare (m2) at full stocking; 0 when V1 <= 0.0001.
double ComputeTabulkovaZakladna(std::string_view code, double h, double d);

// --- Regeneration fellings ---------------------------------------------------------------
// The percentage table: rows 0 to 7 (age relative to the rotation), columns
// 1 to 6 (regeneration period 10 to 60 years); 0 outside.
inline constexpr int kProcentoTORows = 8;
inline constexpr int kProcentoTOColumns = 6;
int ProcentoTOTable(int row, int column);
// The regeneration-felling percentage 0 to 100 of a storey of that age,
// rotation and regeneration period (years); 0 when the period rounds to
// fewer than 1 or more than 6 decades.
int32_t LookupProcentoTO(int32_t age, int32_t rotation, int32_t regenerationPeriod);

// --- Minimum shares ---------------------------------------------------------------------
// A row of the minimum-share table as stored: the management-set number,
// the forest types (each followed by ","), the main-species qualifier
// (empty, "DB", "BO" or "BK"), the minimum share in percent and the species
// ("," then each code followed by ",").
struct strlt_MZD {
  int32_t HS = 0;
  std::string LesniTypy;
  std::string HlavniDrevina;
  int32_t MinPodil = 0;
  std::string Dreviny;
};
inline constexpr int kMzdRowCount = 88;
// Row i (1 to 88); an empty row with share -1 outside.
strlt_MZD GetMzdRow(int i);
// The species list and minimum share of the row that fits a forest type and
// main species best (exact, general, then by the type's first two
// characters); an empty list, share -1 and row 0 when none fits.
struct MzdNalez {
  std::string Dreviny;
  int32_t MinPodil = -1;
  int Radek = 0;
};
MzdNalez FindMzdForHs(std::string_view lesniTyp, std::string_view hlavniDrevina);
// Whether the species is in the list FindMzdForHs gives.
bool IsMelioracniDrevina(std::string_view drevina, std::string_view lesniTyp, std::string_view hlavniDrevina);

// --- Thinning -------------------------------------------------------------------------------
// The thinning percentage for species class a (1 to 5), stocking b in tenths
// (7 to 10) and age decade c (1 to 9, above 9 counts as 9); 0 for b below 7
// and for values outside the table.
int32_t LookupTable3D(int32_t a, int32_t b, int32_t c);

// --- Land-kind limits -------------------------------------------------------------------------
inline constexpr std::string_view kSpodniMezeIniFile = "RIVODADE.INI";
struct SpodniMeze {
  int32_t Bezlesi = 0;
  int32_t Jine = 0;
  int32_t Ostatni = 0;
};
// Reads the limits anew.
void LoadSpodniMeze();
// The limits in force (read first when they have not been).
SpodniMeze GetSpodniMeze();
// The next use reads the limits again (after the settings folder changed).
void ForgetSpodniMeze();
// Whether a whole-number code (leading blanks allowed, nothing after the
// digits) denotes unstocked land (Bezlesi <= n < Jine), other land (Jine <=
// n < Ostatni) or remaining area (n >= Ostatni). Any other text: false.
bool IsKodBezlesi(std::string_view code);
bool IsKodJinePlochy(std::string_view code);
bool IsKodOstatniPlochy(std::string_view code);

}  // namespace sulka
