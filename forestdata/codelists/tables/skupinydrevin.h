#pragma once
// The species knowledge built into the program: species codes with their
// species group and growth-table class, the conifer test and the bark
// factors that follow from the group, the absolute site class from age and
// height by the site-class curves, the conversions between absolute and
// relative site class, and the growth-table look-up of increments.
//
// Every function here is a pure function of its arguments and constant
// tables (and thread-safe), except LookupRustTab, which reads a table.
//
// Species groups: 0 spruce, 1 pine, 2 larch, 3 fir, 4 oak, 5 beech, 6 ash,
// 7 birch, 8 alder, 9 aspen and poplar, 10 hornbeam, 11 locust, 12 Douglas
// fir, 13 dwarf pine, yew, juniper and shrubs; 14 a code the table lacks.
// The absolute site class (BON_A) is the height in metres that the class's
// curve reaches at age 100; the relative one (BON_R) a class from 1
// (tallest) to 9.

#include <array>
#include <cstdint>
#include <string_view>

namespace sulka {

class Table;

inline constexpr int kSpeciesGroupCount = 15;  // 0 to 14
inline constexpr int kUnknownSpeciesGroup = 14;
// Groups 0 to 12 have site-class constants, ranges and curves.
inline constexpr int kSiteClassGroupCount = 13;

// One row of the species table: the code as stored (three characters, a
// two-letter code with a trailing blank), its group and growth-table class.
struct DrevinaRow {
  std::string_view Code;
  uint8_t Skupina = 0;
  uint8_t Rm = 0;
};

// The rows of the species table in their order (84 rows).
int DrevinaRowCount();
DrevinaRow GetDrevinaRow(int index);  // index 0 .. DrevinaRowCount()-1

// The group 0 to 14 of a species code: its first three characters, a-z
// upper-cased, a two-character code padded with a blank; 14 when unknown.
int GetDrevinaSkupina(std::string_view code);
// The growth-table class 0 to 4 of the whole code; 4 when unknown.
int GetDrevinaRm(std::string_view code);
// The representative code of a group ("SM ", ... "XXX" for 14); "XXX" for a
// value outside 0 to 14.
std::string_view DrevinaSkupinaKod(int group);
// Growth-table class 0 gives group 0, 1 gives 1, 2 gives 5, 3 gives 4, 4 and
// any other value 14.
int MapRmGroupToTableGroup(int rmClass);

// Coniferous: group below 4, or 12.
bool IsJehlicnan(std::string_view code);
// Volumes over bark to under bark and back by the group's bark factor
// (0.90909 for conifers, 0.86956 otherwise), rounded half to even.
int32_t ZasobaBezKury(int32_t volume, std::string_view code);
int32_t ZasobaSKurou(int32_t volume, std::string_view code);
// Over bark to under bark without rounding.
double ObjemBezKury(std::string_view code, double volume);

// The site-class constant K of a group (0 for groups 13, 14 and values
// outside 0 to 14).
int32_t BonitaKonstanta(int group);
// The lowest and highest absolute site class a group's curves exist for
// ({0, 0} for groups without curves).
struct BonitaARozsah {
  int32_t Low = 0;
  int32_t High = 0;
};
BonitaARozsah GetBonitaARozsah(int group);
// The 18 coefficients of a group's curves: the asymptote A(r), the rate k(r)
// and the shape c(r), each a polynomial of degree 5 in the site class r from
// the fifth power down. All zeros for groups without curves.
using BonitaAKrivka = std::array<double, 18>;
const BonitaAKrivka& GetBonitaAKrivka(int group);
// A(r), k(r) and c(r) of a group's curves for the site class r.
struct BonitaAParametry {
  double A = 0;
  double K = 0;
  double C = 0;
};
BonitaAParametry GetBonitaAParametry(int group, double r);

// The absolute site class whose curve passes nearest to (age, height), 0
// when none (groups 13 and 14, age 15 or less; then distance is left as it
// was). distance gets the smallest height difference in metres.
int32_t ComputeBonitaA(std::string_view code, int32_t age, int32_t height, double& distance);
// (K - A) / 2 limited to 1..9; 0 for groups without a constant.
double BonitaAToR(int group, double a);
// K - 2R; 0 for groups without a constant.
double BonitaRToA(int group, double r);

// The relative site-class tables: 42 and 25 rows (numbered from 1) of 16
// classes for the absolute site classes 10, 12, ..., 40 (columns 1 to 16).
// 0 outside the tables.
inline constexpr int kBonitaRTabulka1Rows = 42;
inline constexpr int kBonitaRTabulka2Rows = 25;
inline constexpr int kBonitaRColumns = 16;
int BonitaRTabulka1(int row, int column);
int BonitaRTabulka2(int row, int column);
// The row of a table for a species group and storey age; 0 for groups 13,
// 14 and values outside 0 to 14.
int BonitaRRadek1(int group, int32_t age);
int BonitaRRadek2(int group, int32_t age);
// The relative site class 1 to 9 of a species at an age and absolute site
// class, from table 1 or 2; 0 when there is none. "OS" reads as a birch.
int32_t LookupBonitaR1(std::string_view code, int32_t age, int32_t bonA);
int32_t LookupBonitaR2(std::string_view code, int32_t age, int32_t bonA);

// The current increment and the mean increments up to the rotation from the
// growth table (the code lists' Tb_RustTab, indexed on a group code, the
// absolute site class and two ages), under bark when asked. The table is
// opened when it is not active; failures to open it, or a missing column,
// raise.
struct RustTabPrirusty {
  int32_t BeznyPrir = 0;
  int32_t PrumPrirHlavni = 0;
  int32_t PrumPrirCelkovy = 0;
};
RustTabPrirusty LookupRustTab(Table& table, std::string_view code, int32_t age, int32_t bonA, int32_t rotation,
                              bool underBark);

}  // namespace sulka
