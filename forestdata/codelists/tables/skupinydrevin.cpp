/*
 * Answers questions about tree species: their groups, volumes with and without bark, site classes
 * and growth-table increments. A species code is first resolved to a row of one constant table,
 * and the two class numbers there drive the rest: Skupina selects curves, ranges and site-class
 * rows, while Rm selects the growth-table key. Code look-up uses an array filled at compile time;
 * height curves are computed once per group on first use and then only read. Unknown codes and
 * groups give fallback values such as 0 or the unknown group, not errors.
 */
#include "forestdata/codelists/tables/skupinydrevin.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

// --- The species table ------------------------------------------------------------------

constexpr DrevinaRow kDreviny[] = {
    {"SM ", 0, 0}, {"SMP", 0, 0}, {"SMC", 0, 0}, {"SMS", 0, 0}, {"SMO", 0, 0}, {"SME", 0, 0}, {"SMX", 0, 0},
    {"JD ", 3, 0}, {"JDO", 3, 0}, {"JDJ", 3, 0}, {"JDK", 3, 0}, {"JDV", 3, 0}, {"JDX", 3, 0}, {"DG ", 12, 0},
    {"BO ", 1, 1}, {"BOC", 1, 1}, {"BKS", 1, 1}, {"VJ ", 1, 1}, {"LMB", 1, 1}, {"BOP", 1, 1}, {"BOX", 1, 1},
    {"KOS", 13, 4}, {"BL ", 1, 1}, {"MD ", 2, 1}, {"MDX", 2, 1}, {"TS ", 13, 4}, {"JAL", 13, 4}, {"JX ", 0, 0},
    {"DB ", 4, 3}, {"DBS", 4, 3}, {"DBZ", 4, 3}, {"DBC", 4, 3}, {"DBP", 4, 3}, {"DBB", 4, 3}, {"DBX", 4, 3},
    {"CER", 4, 3}, {"BK ", 5, 2}, {"HB ", 10, 2}, {"JV ", 5, 2}, {"KL ", 5, 2}, {"BB ", 5, 2}, {"JVJ", 5, 2},
    {"JVX", 5, 2}, {"JS ", 6, 2}, {"JSA", 6, 2}, {"JSU", 6, 2}, {"JL ", 4, 3}, {"JLH", 4, 3}, {"JLV", 4, 3},
    {"AK ", 11, 2}, {"BR ", 7, 2}, {"BRP", 7, 2}, {"JR ", 7, 2}, {"BRK", 7, 2}, {"MK ", 7, 2}, {"OR ", 4, 3},
    {"ORC", 4, 3}, {"PL ", 4, 3}, {"TR ", 5, 2}, {"STR", 5, 2}, {"HR ", 5, 2}, {"JB ", 5, 2}, {"LTX", 5, 2},
    {"LP ", 5, 2}, {"LPV", 5, 2}, {"LPS", 5, 2}, {"OL ", 8, 2}, {"OLS", 8, 2}, {"OLZ", 8, 2}, {"OS ", 9, 2},
    {"VL ", 9, 2}, {"VLC", 9, 2}, {"VLX", 9, 2}, {"VLS", 9, 2}, {"JIV", 9, 2}, {"VR ", 9, 2}, {"KS ", 5, 2},
    {"KJ ", 5, 2}, {"PJ ", 9, 2}, {"LMX", 9, 2}, {"KR ", 13, 4}, {"SOU", 0, 4}, {"SOL", 4, 4}, {"SOJ", 0, 4},
};
constexpr int kDrevinaCount = static_cast<int>(std::size(kDreviny));
// Adding or dropping a species stops compilation until this count is changed. kCodeRows keeps the
// row number plus one in a byte, so the table can hold at most 255 rows.
static_assert(kDrevinaCount == 84);

// Every code of the table is two or three capital letters (a two-letter one
// stored with a trailing blank), so a code is found in one step: the row
// number (plus one, 0 for none) at the place of its letters. Any other
// byte in a code matches no row.
constexpr int Letter(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' : -1; }
constexpr int kThirdPlaces = 27;  // A to Z and the blank
// 18252 places of one byte each.
constexpr int kCodePlaces = 26 * 26 * kThirdPlaces;

// The letters act as digits of a mixed-base number. "SM " has S = 18, M = 12 and blank = 26, so
// its place is (18 x 26 + 12) x 27 + 26 = 12986. A blank is accepted in the third position only.
constexpr int CodePlace(char a, char b, char c) {
  const int x = Letter(a), y = Letter(b), z = c == ' ' ? 26 : Letter(c);
  return x < 0 || y < 0 || z < 0 ? -1 : (x * 26 + y) * kThirdPlaces + z;
}

// Evaluated at compile time, where reaching the throw is a compile error; a malformed or repeated
// species code therefore never gets into a build.
constexpr std::array<uint8_t, kCodePlaces> kCodeRows = [] {
  std::array<uint8_t, kCodePlaces> out{};
  for (int i = 0; i < kDrevinaCount; ++i) {
    const std::string_view code = kDreviny[i].Code;
    const int place = CodePlace(code[0], code[1], code[2]);
    if (place < 0 || out[place] != 0) throw "species codes must be distinct capital letters";
    // The added one keeps row 0 distinct from an empty place, which is 0.
    out[place] = static_cast<uint8_t>(i + 1);
  }
  return out;
}();

// The row of a code of two or three characters (letters a-z upper-cased, a
// two-character code taken with a trailing blank), -1 when none.
int FindRow(std::string_view code) {
  int place;
  if (code.size() == 2)
    place = CodePlace(code[0], code[1], ' ');
  else if (code.size() == 3)
    place = CodePlace(code[0], code[1], code[2]);
  else
    return -1;
  // The byte is widened to int before the subtraction, so an empty place gives -1 and not 255.
  return place < 0 ? -1 : kCodeRows[place] - 1;
}

// Indexed by the Skupina numbers of kDreviny, so the two must keep the same order: JDO has group
// 3, and entry 3 is "JD ". The trailing blanks have to be trimmed before a code serves as a
// growth-table key.
constexpr std::string_view kSkupinaKod[kSpeciesGroupCount] = {"SM ", "BO ", "MD ", "JD ", "DB ", "BK ", "JS ", "BR ",
                                                              "OL ", "VL ", "HB ", "AK ", "DG ", "KR ", "XXX"};

// Share of the volume with bark that remains without it. The value is about 1 / 1.1, and the
// broadleaf one below about 1 / 1.15.
constexpr double kBarkConifer = 0.90909;
constexpr double kBarkBroadleaf = 0.86956;

// Whatever is not a conifer by IsJehlicnan gets the broadleaf factor, unknown codes included.
double BarkFactor(std::string_view code) { return IsJehlicnan(code) ? kBarkConifer : kBarkBroadleaf; }

// --- Site classes -------------------------------------------------------------------------

constexpr int32_t kKonstanta[kSpeciesGroupCount] = {36, 32, 34, 38, 32, 36, 34, 30, 30, 32, 24, 26, 40, 0, 0};

// Lowest and highest site class of each group, walked in steps of 2: 14 to 38 makes 13 classes.
// The pair {0, 0} marks a group without classes.
constexpr BonitaARozsah kRozsahy[kSpeciesGroupCount] = {
    {14, 38}, {12, 34}, {14, 40}, {18, 40}, {12, 34}, {16, 38}, {18, 34},
    {12, 30}, {16, 30}, {16, 30}, {10, 22}, {10, 24}, {26, 40}, {0, 0}, {0, 0}};

// The curves: asymptote, rate and shape as polynomials in the site class.
// Spruce's are measured. The other groups share spruce's asymptote and
// shape and scale its rate by how fast the species grows when young (the
// light-demanding pioneers faster, the shade-tolerant fir and beech
// slower); each class's curve is rescaled to reach the class's height at
// age 100, so the asymptote never shows in a result.
constexpr BonitaAKrivka kKrivky[kSpeciesGroupCount] = {
    // 0 spruce
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     6.613055e-10, -5.04623e-08, 5.442134e-07, 7.075253e-05, -0.004124547, 0.09686884,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 1 pine: rate x 1.2
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     7.935666e-10, -6.055476e-08, 6.530561e-07, 8.490304e-05, -0.004949456, 0.1162426,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 2 larch: rate x 1.35
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     8.927624e-10, -6.812411e-08, 7.346881e-07, 9.551592e-05, -0.005568138, 0.1307729,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 3 fir: rate x 0.85
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     5.621097e-10, -4.289296e-08, 4.625814e-07, 6.013965e-05, -0.003505865, 0.08233851,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 4 oak: rate x 0.95
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     6.282402e-10, -4.793918e-08, 5.170027e-07, 6.72149e-05, -0.00391832, 0.0920254,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 5 beech: rate x 0.9
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     5.951749e-10, -4.541607e-08, 4.897921e-07, 6.367728e-05, -0.003712092, 0.08718196,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 6 ash: rate x 1.1
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     7.274361e-10, -5.550853e-08, 5.986347e-07, 7.782778e-05, -0.004537002, 0.1065557,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 7 birch: rate x 1.5
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     9.919583e-10, -7.569345e-08, 8.163201e-07, 0.0001061288, -0.006186821, 0.1453033,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 8 alder: rate x 1.3
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     8.596971e-10, -6.560099e-08, 7.074774e-07, 9.197829e-05, -0.005361911, 0.1259295,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 9 aspen, poplar: rate x 1.4
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     9.258277e-10, -7.064722e-08, 7.618988e-07, 9.905354e-05, -0.005774366, 0.1356164,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 10 hornbeam: rate x 1
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     6.613055e-10, -5.04623e-08, 5.442134e-07, 7.075253e-05, -0.004124547, 0.09686884,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 11 locust: rate x 1.6
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     1.058089e-09, -8.073968e-08, 8.707414e-07, 0.000113204, -0.006599275, 0.1549901,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    // 12 Douglas fir: rate x 1.15
    {-2.304044e-08, -3.298132e-05, 0.003637155, -0.1307877, 3.066846, -11.53434,
     7.605013e-10, -5.803164e-08, 6.258454e-07, 8.136541e-05, -0.004743229, 0.1113992,
     4.50891e-08, -8.505454e-06, 0.0005286943, -0.01380787, 0.1783321, -0.7748832},
    {},  // 13 dwarf pine, yew, juniper, shrubs
    {},  // 14 unknown
};
// Column 1 stands for site class 10 and each further column for 2 more, up to column 16 for class
// 40. Row numbers in the comments count from 1, as BonitaRRadek1 returns them. Every cell is 1 to
// 9, which leaves 0 free to mean "no value".
constexpr uint8_t kBonitaR1[42][kBonitaRColumns] = {
    {9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 1
    {9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 2
    {9, 9, 9, 7, 7, 6, 5, 4, 3, 3, 2, 1, 1, 1, 1, 1},  // 3
    {9, 9, 9, 8, 7, 6, 5, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 4
    {9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 5
    {9, 9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1},  // 6
    {9, 9, 9, 9, 9, 9, 8, 7, 5, 4, 3, 2, 1, 1, 1, 1},  // 7
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 8
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 9
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 10
    {9, 9, 8, 7, 7, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 11
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 12
    {9, 9, 9, 9, 8, 7, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 13
    {9, 9, 9, 9, 8, 7, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1},  // 14
    {9, 9, 9, 9, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 15
    {9, 9, 9, 9, 8, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 16
    {9, 9, 8, 7, 6, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 17
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 18
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 19
    {9, 9, 9, 9, 9, 9, 9, 9, 5, 5, 5, 5, 5, 5, 4, 3},  // 20
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 21
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 22
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 23
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 24
    {9, 9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 25
    {9, 9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 26
    {9, 9, 9, 9, 9, 7, 6, 6, 5, 3, 2, 1, 1, 1, 1, 1},  // 27
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 28
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 29
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 30
    {9, 9, 8, 7, 6, 5, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 31
    {9, 9, 8, 7, 7, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 32
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 33
    {9, 9, 9, 9, 8, 7, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1},  // 34
    {3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1},  // 35
    {5, 5, 5, 5, 5, 5, 4, 3, 2, 2, 1, 1, 1, 1, 1, 1},  // 36
    {3, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 37
    {9, 9, 9, 8, 7, 7, 6, 5, 1, 1, 1, 1, 1, 1, 1, 1},  // 38
    {9, 8, 8, 7, 6, 6, 5, 4, 1, 1, 1, 1, 1, 1, 1, 1},  // 39
    {9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 1, 1, 1, 1, 1},  // 40
    {9, 9, 8, 7, 6, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 41
    {9, 9, 8, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 42
};
// Same columns as the first table, but the rows follow the numbering of BonitaRRadek2, so a row
// number of one table must not be used in the other.
constexpr uint8_t kBonitaR2[25][kBonitaRColumns] = {
    {9, 9, 9, 7, 7, 6, 5, 4, 3, 3, 2, 1, 1, 1, 1, 1},  // 1
    {9, 9, 9, 8, 7, 6, 5, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 2
    {9, 9, 9, 8, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 3
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 4
    {9, 9, 8, 7, 7, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 5
    {9, 9, 8, 8, 7, 6, 5, 4, 3, 1, 1, 1, 1, 1, 1, 1},  // 6
    {9, 9, 9, 9, 7, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 7
    {9, 9, 9, 9, 8, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 8
    {9, 9, 8, 7, 6, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 9
    {9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 10
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 3},  // 11
    {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1},  // 12
    {9, 9, 9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1},  // 13
    {9, 8, 7, 7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1},  // 14
    {9, 9, 8, 7, 6, 5, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 15
    {9, 9, 8, 7, 7, 6, 5, 4, 2, 1, 1, 1, 1, 1, 1, 1},  // 16
    {3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1},  // 17
    {5, 5, 5, 5, 5, 5, 4, 3, 2, 2, 1, 1, 1, 1, 1, 1},  // 18
    {3, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 19
    {3, 3, 3, 3, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 20
    {9, 9, 9, 8, 7, 7, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 21
    {9, 8, 8, 7, 6, 6, 5, 4, 1, 1, 1, 1, 1, 1, 1, 1},  // 22
    {9, 9, 9, 9, 9, 9, 9, 9, 8, 7, 6, 1, 1, 1, 1, 1},  // 23
    {9, 9, 8, 7, 6, 4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 24
    {9, 9, 8, 6, 5, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 25
};

// Rows of the two tables by group and age: the same six twenty-year bands
// for the main species of table 1, fewer and wider bands elsewhere.
int Band20(int32_t age) {
  // The result is 0 to 6, the last being an open band above 120 years. Zero and negative ages also
  // land in band 0. Subtracting 1 below keeps age 40 in band 1 and puts 41 into band 2.
  if (age <= 20) return 0;
  if (age > 120) return 6;
  return (age - 1) / 20;  // 21..40 -> 1, ..., 101..120 -> 5
}

// The result is a view into the caller's text and must not outlive it. Only blanks are cut, not
// tabs or other white space.
std::string_view TrimGroupBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The limit belongs to the lower side: with a limit of 50, age 50 takes below and 51 takes above.
int Upto(int32_t age, int32_t limit, int below, int above) { return age <= limit ? below : above; }

// Precomputed site-class curves: per class the curve rescaled to its height
// at 100 (A' = A r / H100), the rate and 1/c. Heights for the usual ages
// are kept per group so that a look-up compares a few numbers.
struct CurveClass {
  // Site class, which is also the height this curve reaches at age 100.
  int32_t R = 0;
  double Scale = 0;
  double K = 0;
  double InvC = 0;
};

// Reads six consecutive coefficients of a fifth-degree polynomial, the highest power first and the
// constant last.
double PolynomialAt(const double* c, double r) {
  return c[0] * PowerFast(r, 5) + c[1] * PowerFast(r, 4) + c[2] * PowerFast(r, 3) + c[3] * PowerFast(r, 2) +
         c[4] * r + c[5];
}

// One function for both the kept and the computed heights, so both give
// the same bits.
[[gnu::noinline]] double CurveHeight(const CurveClass& cls, double age) {
  // For a positive K the exponential fades with age, so the height levels off towards Scale.
  return cls.Scale * PowerFast(1 - std::exp(-cls.K * age), cls.InvC);
}

// Tied to ComputeBonitaA, which turns away ages up to 15. Raising this value alone would make its
// row index negative for the ages between.
constexpr int32_t kFirstKeptAge = 16;
// Older ages are still answered, but their heights are computed on each call.
constexpr int32_t kLastKeptAge = 300;
constexpr int kMaxClasses = 16;

// Heights are laid out age by age, so one look-up reads neighbouring numbers. With the 13 spruce
// classes, age 20 starts at (20 - 16) x 13 = 52.
struct GroupCurves {
  std::vector<CurveClass> Classes;
  // (kLastKeptAge - kFirstKeptAge + 1) rows of Classes.size() heights.
  std::vector<double> Heights;
};

GroupCurves BuildCurves(int group) {
  GroupCurves out;
  const BonitaARozsah range = kRozsahy[group];
  // The test r > 0 makes the range {0, 0} give no class at all; without it the loop would run once
  // for class 0 and divide by a shape of 0. Classes are added in rising order, which the tie rule
  // of ComputeBonitaA relies on.
  for (int32_t r = range.Low; r <= range.High && r > 0; r += 2) {
    const BonitaAParametry p = GetBonitaAParametry(group, r);
    CurveClass cls;
    cls.R = r;
    cls.K = p.K;
    cls.InvC = 1 / p.C;
    // Height of the raw curve at age 100, before it is fitted to its class.
    const double h100 = p.A * PowerFast(1 - std::exp(-100 * p.K), cls.InvC);
    // If the raw curve of class 26 reached 25 at age 100, the asymptote would be multiplied by 26
    // / 25 = 1.04.
    cls.Scale = p.A * r / h100;
    out.Classes.push_back(cls);
  }
  const size_t n = out.Classes.size();
  // 285 ages, 16 to 300 inclusive, for each class.
  out.Heights.resize((kLastKeptAge - kFirstKeptAge + 1) * n);
  for (int32_t age = kFirstKeptAge; age <= kLastKeptAge; ++age)
    for (size_t i = 0; i < n; ++i)
      out.Heights[(age - kFirstKeptAge) * n + i] = CurveHeight(out.Classes[i], age);
  return out;
}

// Each group is built on its first use. Threads arriving meanwhile wait in call_once, and
// afterwards the curves never change, so the returned reference stays valid and can be read
// without a lock. The group is not checked here: the caller must pass 0 to kSiteClassGroupCount -
// 1.
const GroupCurves& CurvesOf(int group) {
  static std::once_flag once[kSiteClassGroupCount];
  static GroupCurves curves[kSiteClassGroupCount];
  std::call_once(once[group], [group] { curves[group] = BuildCurves(group); });
  return curves[group];
}

}  // namespace

// --- Species ----------------------------------------------------------------------------------

int DrevinaRowCount() { return kDrevinaCount; }

// An index outside the table gives a default row, so nothing is read past the end.
DrevinaRow GetDrevinaRow(int index) { return index >= 0 && index < kDrevinaCount ? kDreviny[index] : DrevinaRow{}; }

// Only the first three characters count, so a longer text is judged by its beginning: "BOC1" is
// treated as "BOC".
int GetDrevinaSkupina(std::string_view code) {
  const int row = FindRow(code.substr(0, 3));
  return row < 0 ? kUnknownSpeciesGroup : kDreviny[row].Skupina;
}

// Takes the code whole, unlike GetDrevinaSkupina: a text longer than three characters finds no row
// and gets class 4, which MapRmGroupToTableGroup maps to the unknown group.
int GetDrevinaRm(std::string_view code) {
  const int row = FindRow(code);
  return row < 0 ? 4 : kDreviny[row].Rm;
}

std::string_view DrevinaSkupinaKod(int group) {
  return group >= 0 && group < kSpeciesGroupCount ? kSkupinaKod[group] : kSkupinaKod[kUnknownSpeciesGroup];
}

// Folds species into the four groups used as growth-table keys: spruce, pine, beech and oak. Larch
// has Rm 1 and so reads as pine, alder has Rm 2 and reads as beech.
int MapRmGroupToTableGroup(int rmClass) {
  switch (rmClass) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 5;
    case 3: return 4;
    default: return kUnknownSpeciesGroup;
  }
}

// Depends on the group numbering: 0 to 3 are spruce, pine, larch and fir, 12 is Douglas fir. Group
// 13, with dwarf pine and yew, does not count as conifer here. Renumbering groups would silently
// change the bark factors.
bool IsJehlicnan(std::string_view code) {
  const int group = GetDrevinaSkupina(code);
  return group < 4 || group == 12;
}

// For a conifer, 100 gives 90.909, rounded to 91.
int32_t ZasobaBezKury(int32_t volume, std::string_view code) {
  return static_cast<int32_t>(RoundHalfEven(volume * BarkFactor(code)));
}

// Rounding keeps this from being an exact inverse of ZasobaBezKury: 11 of a broadleaf becomes 10
// without bark, and 10 becomes 12 with it. Keep the original volume instead of converting back.
int32_t ZasobaSKurou(int32_t volume, std::string_view code) {
  return static_cast<int32_t>(RoundHalfEven(volume / BarkFactor(code)));
}

// Leaves the result unrounded, so many small volumes can be added up without collecting rounding
// errors.
double ObjemBezKury(std::string_view code, double volume) { return volume * BarkFactor(code); }

// --- Site classes ----------------------------------------------------------------------------

int32_t BonitaKonstanta(int group) { return group >= 0 && group < kSpeciesGroupCount ? kKonstanta[group] : 0; }

BonitaARozsah GetBonitaARozsah(int group) {
  return group >= 0 && group < kSpeciesGroupCount ? kRozsahy[group] : BonitaARozsah{};
}

// Returns a reference into the constant table, so it stays valid. A group outside the range gets
// the entry of the unknown group, whose coefficients are zero.
const BonitaAKrivka& GetBonitaAKrivka(int group) {
  return group >= 0 && group < kSpeciesGroupCount ? kKrivky[group] : kKrivky[kUnknownSpeciesGroup];
}

// The coefficients lie in three blocks of six: asymptote, rate, shape. Groups 13 and 14 give 0 for
// all three, so a caller must not divide by C there; BuildCurves avoids it through their empty
// range.
BonitaAParametry GetBonitaAParametry(int group, double r) {
  const BonitaAKrivka& c = GetBonitaAKrivka(group);
  return {PolynomialAt(&c[0], r), PolynomialAt(&c[6], r), PolynomialAt(&c[12], r)};
}

// Picks the class whose curve passes nearest to the given height at the given age. Curve heights
// at age 100 equal the class numbers, so a spruce 30 high at 100 gets class 30. Heights beyond the
// curves take the outermost class: 45 at age 100 gives 38 with a distance of about 7, so a caller
// that minds poor fits has to look at distance.
int32_t ComputeBonitaA(std::string_view code, int32_t age, int32_t height, double& distance) {
  const int group = GetDrevinaSkupina(code);
  // This exit leaves distance unset, so the caller must check for 0 before using it.
  if (group >= kSiteClassGroupCount || age <= 15) return 0;
  const GroupCurves& curves = CurvesOf(group);
  const size_t n = curves.Classes.size();
  // Start of the row of heights for this age, one per class; null sends ages above 300 to the
  // direct computation.
  const double* kept =
      age <= kLastKeptAge ? &curves.Heights[static_cast<size_t>(age - kFirstKeptAge) * n] : nullptr;
  double best = 1e20;
  int32_t answer = 0;
  for (size_t i = 0; i < n; ++i) {
    const double h = kept ? kept[i] : CurveHeight(curves.Classes[i], age);
    const double d = std::fabs(h - height);
    // The strict comparison lets the lower class win when two are equally near.
    if (d < best) {
      best = d;
      answer = curves.Classes[i].R;
    }
  }
  distance = best;
  return answer;
}

// Converts a height-based class to the relative scale, where 1 is the best. Spruce has the
// constant 36: class 26 gives (36 - 26) / 2 = 5, while 38 would give -1 and is held at 1. A group
// without a constant gives 0, which lies outside the scale.
double BonitaAToR(int group, double a) {
  const int32_t k = BonitaKonstanta(group);
  if (k == 0) return 0;
  return std::clamp((k - a) / 2, 1.0, 9.0);
}

// Does not limit r, and cannot restore what BonitaAToR cut off: spruce class 38 becomes 1, and 1
// becomes 34.
double BonitaRToA(int group, double r) {
  const int32_t k = BonitaKonstanta(group);
  return k == 0 ? 0 : k - 2 * r;
}

// Row and column count from 1. A row of 0, which BonitaRRadek1 returns for a group without rows,
// is refused here, so callers need no check of their own.
int BonitaRTabulka1(int row, int column) {
  if (row < 1 || row > kBonitaRTabulka1Rows || column < 1 || column > kBonitaRColumns) return 0;
  return kBonitaR1[row - 1][column - 1];
}

int BonitaRTabulka2(int row, int column) {
  if (row < 1 || row > kBonitaRTabulka2Rows || column < 1 || column > kBonitaRColumns) return 0;
  return kBonitaR2[row - 1][column - 1];
}

// Returns a row counted from 1, or 0 for a group without rows. Spruce aged 45 falls into band 2
// and so reads row 3. Inserting a table row means moving every number behind it here.
int BonitaRRadek1(int group, int32_t age) {
  switch (group) {
    case 0: return 1 + Band20(age);
    case 1: return 8 + Band20(age);
    // Three larch rows: up to 50 years, 51 to 90, and older.
    case 2: return age <= 50 ? 17 : Upto(age, 90, 18, 19);
    case 3: return Upto(age, 50, 15, 16);
    case 4: return 29 + Band20(age);
    case 5: return 22 + Band20(age);
    case 6: return 35;
    case 7: return 37;
    case 8: return 36;
    case 9: return 40;
    case 10: return Upto(age, 50, 41, 42);
    case 11: return Upto(age, 50, 38, 39);
    case 12: return 20;
    default: return 0;
  }
}

// Counterpart for the second table, with fewer age bands: spruce takes row 1 up to 60 years, row 2
// up to 80 and row 3 above.
int BonitaRRadek2(int group, int32_t age) {
  switch (group) {
    case 0: return age <= 60 ? 1 : Upto(age, 80, 2, 3);
    case 1: return age <= 60 ? 4 : Upto(age, 80, 5, 6);
    case 2: return Upto(age, 50, 9, 10);
    case 3: return Upto(age, 50, 7, 8);
    case 4: return age <= 60 ? 14 : Upto(age, 80, 15, 16);
    case 5: return Upto(age, 80, 12, 13);
    case 6: return 17;
    case 7: return 19;
    case 8: return 18;
    case 9: return 23;
    case 10: return Upto(age, 50, 24, 25);
    case 11: return Upto(age, 50, 21, 22);
    case 12: return 11;
    default: return 0;
  }
}

namespace {

// The row finder and the cell reader are template arguments and must belong to the same table,
// since their row numbers are not interchangeable.
template <int (*Radek)(int, int32_t), int (*Tabulka)(int, int)>
int32_t LookupBonitaR(std::string_view code, int32_t age, int32_t bonA) {
  int group = GetDrevinaSkupina(code);
  if (group >= kSiteClassGroupCount) return 0;
  // Aspen reads the birch rows.
  if (TrimGroupBlanks(code) == "OS") group = 7;
  // Class 10 gives column 1 and class 40 column 16; an odd class falls to the even one below, so
  // 27 reads as 26. Spruce aged 45 with class 26 uses row 3, column 9 of the first table and gets
  // 3. Classes below 10 or above 41 give 0.
  const int32_t column = (bonA - 8) / 2;
  if (column < 1 || column > kBonitaRColumns) return 0;
  return Tabulka(Radek(group, age), column);
}

}  // namespace

int32_t LookupBonitaR1(std::string_view code, int32_t age, int32_t bonA) {
  return LookupBonitaR<BonitaRRadek1, BonitaRTabulka1>(code, age, bonA);
}

int32_t LookupBonitaR2(std::string_view code, int32_t age, int32_t bonA) {
  return LookupBonitaR<BonitaRRadek2, BonitaRTabulka2>(code, age, bonA);
}

// --- Growth table ----------------------------------------------------------------------------

RustTabPrirusty LookupRustTab(Table& table, std::string_view code, int32_t age, int32_t bonA, int32_t rotation,
                              bool underBark) {
  // Opens the table when needed and leaves it open, so repeated look-ups do not pay for opening
  // again. The call also moves the table's current record.
  if (!table.Active()) table.Open();
  // The code passes through the coarse class to one of the main groups: "MD" has Rm 1, which is
  // group 1, so the key is "BO".
  const std::string key(TrimGroupBlanks(DrevinaSkupinaKod(MapRmGroupToTableGroup(GetDrevinaRm(code)))));
  // Rounded down to whole tens and capped: age 47 gives 40, age 135 gives 120.
  const int32_t d = std::min<int32_t>(age / 10 * 10, 120);
  // Rounded down to fives and capped at 130: rotation 117 gives 115.
  const int32_t e = std::min<int32_t>(rotation / 5 * 5, 130);
  RustTabPrirusty out;
  // For age 47 this asks for the ages 40 and 45. No test for an exact hit follows, so the values
  // come from whichever record the search stops at.
  table.FindNearest({key, int64_t{bonA}, int64_t{d}, int64_t{d + 5}});
  // Must be read before the next search, which moves the table to another record.
  out.BeznyPrir = static_cast<int32_t>(table.FieldByName("BEZNPRIR").AsInteger());
  // The mean increments come from the record at rotation age, with the starting age raised to at
  // least 40: age 25 and rotation 110 ask for 40 and 110.
  table.FindNearest({key, int64_t{bonA}, int64_t{std::max(d, 40)}, int64_t{e}});
  // A rotation below 5 is rounded to 0; the division is then skipped and both mean increments keep
  // their initial values.
  if (e > 0) {
    // The production reached by the rotation age, spread over its years: 550 at rotation 110 gives
    // 5 a year.
    out.PrumPrirHlavni = static_cast<int32_t>(RoundHalfEven(table.FieldByName("Z_HR_H").AsFloat() / e));
    out.PrumPrirCelkovy = static_cast<int32_t>(RoundHalfEven(table.FieldByName("CELKPROD").AsFloat() / e));
  }
  // Bark is taken off the already rounded increments, so a conifer's 9 becomes 8. The factor
  // follows the species code itself, not the group it was mapped to.
  if (underBark) {
    out.BeznyPrir = ZasobaBezKury(out.BeznyPrir, code);
    out.PrumPrirHlavni = ZasobaBezKury(out.PrumPrirHlavni, code);
    out.PrumPrirCelkovy = ZasobaBezKury(out.PrumPrirCelkovy, code);
  }
  return out;
}

}  // namespace sulka
