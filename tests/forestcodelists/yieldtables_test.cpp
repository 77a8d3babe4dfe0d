/*
 * Compares the forest code-list lookups with fixed expected values: yield-table volumes and stock,
 * regeneration-felling percentages, minimum species shares, thinning percentages and the limits
 * that sort land codes into kinds. The tests run the lookup over an array of cases and stream the
 * inputs into the assertion, so a failure names the case that broke. Tables are first checked cell
 * by cell or row by row, and then the functions that choose a row or column are checked against
 * those same numbers. The land-kind limits are the one part with state kept between calls, so
 * their tests run in a fixture that gives each test its own settings folder and drops the loaded
 * limits before and after.
 */
#include "forestdata/codelists/tables/yieldtables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "forestdata/codelists/tables/skupinydrevin.h"

namespace sulka {
namespace {

// --- Yield tables ----------------------------------------------------------------------------

TEST(YieldTables, VolumesAndStockOfEveryGroup) {
  // Worked out from the published equations (spruce of 30 cm and 25 m: a
  // mean tree of 0.80 m3 and 523 m3 per hectare). Heights of 50 m pass
  // the caps of spruce (45 m), pine, oak and beech (40 m).
  struct Case {
    // Height h is in metres and diameter d in centimetres. The size 4 by 10 is the lowest height
    // that is still computed, and 50 by 40 lies above the height caps.
    const char* code;
    double h, d;
    // V1 and V2 are net and gross volumes of one tree, V3 and V4 the stock per hectare. V4 is V3
    // scaled by V1 / V2: for spruce 25 by 30, 525.99 * 0.79502 / 0.80002 = 522.70. The basal area
    // is the stem count V4 / V1 times the stem's cross-section: 522.70 / 0.79502 * 0.070686 =
    // 46.47. With V1 at 0, as for birch 4 by 10, both V4 and the basal area are 0 although V3 is
    // not.
    double v1, v2, v3, v4, basalArea;
  } cases[] = {
      {"SM", 25, 30, 0.795023592647, 0.800021050208, 525.989588281, 522.70391143, 46.4737542593},
      {"SM", 15, 14, 0.11292917561, 0.119561169018, 253.813593894, 239.734691058, 32.679116886},
      {"SM", 50, 40, 2.91107232258, 2.91806440058, 1437.56015856, 1434.11556948, 61.9071274454},
      {"SM", 4, 10, 0.0124337354516, 0.0152179148813, 42.9362618094, 35.0808980587, 22.1594304788},
      {"BO", 25, 30, 0.776963189292, 0.781014608611, 438.901259156, 436.624511678, 39.7227853486},
      {"BO", 15, 14, 0.0991729727191, 0.108567760118, 213.765664219, 195.267696072, 30.3097710996},
      {"BO", 50, 40, 2.68096669775, 2.68675883222, 1029.22769, 1027.00887337, 48.1384689961},
      {"BO", 4, 10, 0.0131935556856, 0.0161525355642, 30.9785541562, 25.3035987877, 15.0629471708},
      {"MD", 25, 30, 0.803533579473, 0.807414376181, 474.0530415, 471.774529329, 41.5013747811},
      {"MD", 15, 14, 0.1177667313, 0.124114299872, 232.17328495, 220.299263598, 28.7962549681},
      {"MD", 50, 40, 2.94715303192, 2.95265173727, 1031.624029, 1029.70284185, 43.9054791644},
      {"MD", 4, 10, 0.0132407364154, 0.0156095595297, 36.4255777615, 30.8978272577, 18.3275880754},
      {"JD", 25, 30, 0.872074069973, 0.875787836965, 571.671719859, 569.247553327, 46.1402372336},
      {"JD", 15, 14, 0.124334595323, 0.130880885584, 287.210819466, 272.84534981, 33.7808176347},
      {"JD", 50, 40, 3.14928611138, 3.15359661228, 1487.6883515, 1485.6549012, 59.2809724616},
      {"JD", 4, 10, 0.0134561315366, 0.0171421058674, 41.2094374264, 32.3483949317, 18.8808711027},
      {"DB", 25, 30, 0.879299677614, 0.848658348486, 379.269299141, 392.963049333, 31.5897962841},
      {"DB", 15, 14, 0.110358455322, 0.117145119817, 179.463639859, 169.06662533, 23.5829351526},
      {"DB", 50, 40, 2.8342697931, 2.86457417082, 970.946194, 960.67453809, 42.5936236482},
      {"DB", 4, 10, 0.0224841630859, 0.0161832149183, 37.1467323296, 51.60984341, 18.0279078367},
      {"BK", 25, 30, 0.876749153275, 0.833455780781, 378.419763288, 398.076556304, 32.0939573042},
      {"BK", 15, 14, 0.114002569313, 0.120515035114, 194.518711163, 184.00718907, 24.8465295836},
      {"BK", 50, 40, 3.06251093287, 2.99086039009, 1117.4142471, 1144.18357996, 46.9491312424},
      {"BK", 4, 10, 0.0152514803152, 0.0175028901503, 32.102110661, 27.9727921857, 14.4050023975},
      {"JS", 25, 30, 0.818179680337, 0.749110110236, 290.325048656, 317.09364519, 27.3949727627},
      {"JS", 15, 14, 0.09635339467, 0.104960492432, 144.338239294, 132.502039714, 21.1690383449},
      {"JS", 50, 40, 2.95998267757, 2.97974750784, 565.792701, 562.039766673, 23.8609303218},
      {"JS", 4, 10, 0.00704016057575, 0.0140077110918, 21.1323078252, 10.620924393, 11.8486608029},
      {"BR", 25, 30, 0.699084590446, 0.665434910851, 323.799754617, 340.173644562, 34.3956053803},
      {"BR", 15, 14, 0.0871433136485, 0.0981335460021, 148.48785673, 131.858313484, 23.2926570542},
      {"BR", 50, 40, 2.74007979366, 2.65446404733, 1213.85136575, 1253.00231628, 57.464305323},
      {"BR", 4, 10, 0, 0.0101909952242, 21.4659546134, 0, 0},
      {"OL", 25, 30, 0.744855402498, 0.747956801049, 297.94586955, 296.710438725, 28.1574212142},
      {"OL", 15, 14, 0.0993253833493, 0.107846634887, 138.78599105, 127.820138097, 19.810006517},
      {"OL", 50, 40, 2.87636858692, 2.88488904919, 1901.5875508, 1895.9712499, 82.8317253365},
      {"OL", 4, 10, 0.00438985832885, 0.0151845702912, 12.421235111, 3.59097829975, 6.42468427887},
      {"OS", 25, 30, 0.876733887492, 0.836478773365, 319.216946184, 334.579098828, 26.9750984157},
      {"OS", 15, 14, 0.0996221583932, 0.10949227743, 103.937674091, 94.5682716108, 14.6128555322},
      {"OS", 50, 40, 4.11625798746, 3.73425806205, 992.3399372, 1093.85241322, 33.3937844841},
      {"OS", 4, 10, 0.000743100090832, 0.010845170634, 9.98624300112, 0.684247240696, 7.23194733596},
      {"HB", 25, 30, 1.62919912162, 1.24933709172, 328.13846175, 427.90924659, 18.5656230251},
      {"HB", 15, 14, 0.183725909084, 0.176542416753, 149.26145775, 155.334890734, 13.0150007415},
      {"HB", 50, 40, 6.25273607836, 4.58157269064, 1527.086618, 2084.10304406, 41.8850065004},
      {"HB", 4, 10, 0.0073344649427, 0.0188141994119, 18.8379557914, 7.34372605068, 7.86389208477},
      {"AK", 25, 30, 0.903848858934, 0.771246467693, 313.988854734, 367.973767087, 28.7775004074},
      {"AK", 15, 14, 0.0982867171636, 0.104374819121, 128.802089541, 121.289163913, 18.996463548},
      {"AK", 50, 40, 3.48056175983, 2.92850182263, 680.5926895, 808.893090245, 29.2046010815},
      {"AK", 4, 10, 0.00364110839866, 0.0111977928881, 22.826810842, 7.42243525145, 16.0104052177},
      {"DG", 25, 30, 0.872074069973, 0.875787836965, 499.810676028, 497.691235323, 40.3402553645},
      {"DG", 15, 14, 0.124334595323, 0.130880885584, 259.598204782, 246.613839707, 30.533110244},
      {"DG", 50, 40, 3.14928611138, 3.15359661228, 1179.5801272, 1177.96781534, 47.0035656099},
      {"DG", 4, 10, 0.0134561315366, 0.0171421058674, 59.0450835429, 46.3489385079, 27.052604482},
  };
  // The tolerance is relative above 1 and absolute below it: about 5e-7 for a stock of 526, but
  // 1e-9 for a tree of 0.01 m3. A NaN result fails, because every comparison with NaN is false.
  auto near = [](double got, double want) { return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want)); };
  for (const Case& c : cases) {
    const TabulkovaZasoba z = ComputeTabulkovaZasoba(c.code, c.h, c.d);
    EXPECT_PRED2(near, z.V1, c.v1) << c.code << " h " << c.h << " d " << c.d;
    EXPECT_PRED2(near, z.V2, c.v2) << c.code << " h " << c.h << " d " << c.d;
    EXPECT_PRED2(near, z.V3, c.v3) << c.code << " h " << c.h << " d " << c.d;
    EXPECT_PRED2(near, z.V4, c.v4) << c.code << " h " << c.h << " d " << c.d;
    EXPECT_PRED2(near, ComputeTabulkovaZakladna(c.code, c.h, c.d), c.basalArea) << c.code << " " << c.h;
  }
}

// Checks the two size ranges that are computed and how codes are matched. A tree qualifies by
// either range, so 4 m is enough at 10 cm while 6 m is not enough at 5.9 cm.
TEST(YieldTables, OutOfRangeAndUnknownGiveZeros) {
  struct Case {
    const char* code;
    double h, d;
    bool computed;
  } cases[] = {
      {"SM", 5, 8, false},   // neither d, h >= 6 nor d >= 10, h >= 4
      {"SM", 4, 10, true},   // d >= 10 and h >= 4
      {"SM", 3.9, 40, false},
      {"SM", 6, 6, true},
      {"SM", 6, 5.9, false},
      {"KR", 25, 30, false},  // no equations for dwarf pine and shrubs
      {"XYZ", 25, 30, false},
      {"SMXY", 25, 30, true},  // three characters count
  };
  for (const Case& c : cases) {
    const TabulkovaZasoba z = ComputeTabulkovaZasoba(c.code, c.h, c.d);
    // V2 tells whether the equations ran. V1 and V4 cannot, since they may be 0 for a tree within
    // range, as for birch 4 by 10.
    EXPECT_EQ(z.V2 != 0, c.computed) << c.code << " h " << c.h << " d " << c.d;
    // A rejected tree must give zeros throughout, so that a caller never sees a partly filled
    // result.
    if (!c.computed) {
      EXPECT_EQ(z.V1, 0);
      EXPECT_EQ(z.V3, 0);
      EXPECT_EQ(z.V4, 0);
      EXPECT_EQ(ComputeTabulkovaZakladna(c.code, c.h, c.d), 0);
    }
  }
  // The comparison is exact because the longer code has to reach the very same equations as SM,
  // not merely similar ones.
  const TabulkovaZasoba smxy = ComputeTabulkovaZasoba("SMXY", 25, 30);
  EXPECT_EQ(smxy.V4, ComputeTabulkovaZasoba("SM", 25, 30).V4);
}

// Above its cap a species' V3 grows linearly instead of following its polynomial. Spruce at 50 m
// is the stock at 45 m plus 5 * 38 = 190. The diameter stays at 30 so that only the height
// changes.
TEST(YieldTables, CappedHeightAddsStockPerMetre) {
  struct Case {
    const char* code;
    double cap, perMetre;
  } cases[] = {{"SM", 45, 38}, {"BO", 40, 23}, {"DB", 40, 23}, {"BK", 40, 32}};
  for (const Case& c : cases) {
    const TabulkovaZasoba atCap = ComputeTabulkovaZasoba(c.code, c.cap, 30);
    const TabulkovaZasoba above = ComputeTabulkovaZasoba(c.code, c.cap + 5, 30);
    EXPECT_NEAR(above.V3, atCap.V3 + 5 * c.perMetre, 1e-9) << c.code;
    // The tree volumes take the full height.
    EXPECT_GT(above.V2, atCap.V2) << c.code;
  }
  // Larch has no cap: its polynomial runs on.
  const double v45 = ComputeTabulkovaZasoba("MD", 45, 30).V3, v50 = ComputeTabulkovaZasoba("MD", 50, 30).V3;
  // The larch polynomial written out at 50 m, about 1031.62. The volume table above has the same
  // V3 for 50 m with a diameter of 40 instead of 30, so V3 depends on the height alone.
  const double poly50 = -8.223272e-06 * std::pow(50, 5) + 0.000770277 * std::pow(50, 4) - 0.03002448 * std::pow(50, 3) +
                        0.8720092 * 50 * 50 + 7.304262 * 50 - 5.010821;
  EXPECT_NEAR(v50, poly50, 1e-9);
  EXPECT_NE(v50, v45);
}

// Covers trees that pass the size check but end with a tiny, zero or otherwise impossible net
// volume. The zeros here come from the floors on V1, which then carry over to V4.
TEST(YieldTables, SmallVolumesAndTheirFloors) {
  // Birch keeps a small table stock (spruce would drop one below 5, but no
  // spruce within the equations' range comes out that low).
  const TabulkovaZasoba birch = ComputeTabulkovaZasoba("BR", 5, 10);
  EXPECT_NEAR(birch.V4, 3.721314131647854, 1e-9);
  // Alder with a gross volume of 0.0108 (below 0.011) has no net volume.
  const TabulkovaZasoba alder = ComputeTabulkovaZasoba("OL", 7, 6);
  // The gross volume is still reported. Only the values built on the net volume drop to 0, which
  // is why V2 is checked next to V1.
  EXPECT_NEAR(alder.V2, 0.010771815515779872, 1e-12);
  EXPECT_EQ(alder.V1, 0);
  EXPECT_EQ(alder.V4, 0);
  // The basal area is worked out through the net volume, so it must be 0 here too instead of the
  // result of a division by zero.
  EXPECT_EQ(ComputeTabulkovaZakladna("OL", 7, 6), 0);
  // Birch below 4.5 m: no net volume rather than a power of a negative number.
  const TabulkovaZasoba lowBirch = ComputeTabulkovaZasoba("BR", 4.2, 12);
  EXPECT_EQ(lowBirch.V1, 0);
  EXPECT_FALSE(std::isnan(lowBirch.V4));
  // Pine whose net volume comes out negative is floored at 0.
  const TabulkovaZasoba pine = ComputeTabulkovaZasoba("BO", 6, 6);
  EXPECT_EQ(pine.V1, 0);
  EXPECT_EQ(pine.V4, 0);
}

// --- Regeneration fellings ------------------------------------------------------------------

TEST(RegenerationFellings, TableAsPrinted) {
  // The array counts columns from 0 while the lookup counts them from 1, hence the col - 1 below.
  // Rows count from 0 in both.
  const int expected[8][6] = {{0, 0, 0, 0, 0, 0},          {0, 0, 0, 0, 2, 8},
                              {0, 0, 4, 12, 18, 18},       {12, 25, 30, 29, 25, 22},
                              {86, 67, 50, 40, 33, 29},    {100, 100, 88, 67, 50, 40},
                              {100, 100, 100, 100, 88, 67}, {100, 100, 100, 100, 100, 100}};
  // The loop bounds come from the library, the array size from this test. If the table gains a row
  // or column, the array has to grow with it, or the loop reads past its end.
  for (int row = 0; row < kProcentoTORows; ++row)
    for (int col = 1; col <= kProcentoTOColumns; ++col)
      EXPECT_EQ(ProcentoTOTable(row, col), expected[row][col - 1]) << row << " " << col;
  // The first row and the first column past the table give 0. That is also a regular cell value,
  // so the result alone does not tell a caller that the position was outside.
  EXPECT_EQ(ProcentoTOTable(8, 1), 0);
  EXPECT_EQ(ProcentoTOTable(0, 7), 0);
}

// The row follows from age minus rotation and the column from the period in decades. For age 90,
// rotation 100 and period 30 the difference is -10, so row 3, and column 3 of it holds 30. Halves
// of a decade round to the even number: 25 years give column 2 and 25 percent, where rounding up
// would give column 3 and 30 percent.
TEST(RegenerationFellings, PercentByAgeRotationAndPeriod) {
  struct Case {
    int32_t age, rotation, period;
    int32_t percent;
  } cases[] = {
      {90, 100, 30, 30},   // ten years before the rotation: row 3
      {121, 100, 30, 100}, // 21 years past it: row 7
      {111, 100, 30, 100}, // row 6
      {110, 100, 10, 100}, // row 5
      {90, 100, 25, 25},   // 2.5 decades round to 2
      {90, 100, 35, 29},   // 3.5 to 4
      {90, 100, 15, 25},   // 1.5 to 2
      {90, 100, 5, 0},     // 0.5 to 0: outside
      {90, 100, 70, 0},    // 7 decades: outside
      {90, 100, 65, 22},   // 6.5 to 6
      {10, 100, 60, 0},    // far below the rotation: row 0
      {70, 100, 60, 8},    // 30 years before: row 1
      {61, 100, 60, 8},    // 39 years before: row 1
      {60, 100, 60, 0},    // 40 years before: row 0
      {1000, 100, 60, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookupProcentoTO(c.age, c.rotation, c.period), c.percent) << c.age << " " << c.rotation << " " << c.period;
}

// --- Minimum shares ------------------------------------------------------------------------

TEST(MinimumShares, RowsAsPrinted) {
  struct Case {
    // Rows are numbered from 1, unlike those of the regeneration table.
    int row;
    int32_t hs;
    const char* types;
    // The main species the row is limited to. An empty qualifier marks a general row, which serves
    // any main species that has no row of its own.
    const char* qualifier;
    int32_t share;
    const char* species;
  } cases[] = {
      {1, 13, "0M,0K,0C,0Q,0P,0O,", "", 5, ",BK,DB,DBZ,JR,JD,DBC,BR,"},
      {8, 21, "1N,2N,1C,2C,3N4,4N4,2M9,2K9,3M9,4M9,", "DB", 30, ",BK,LP,LPV,HB,BR,JD,DB,DBZ,"},
      {11, 23, "1K,2K,1I,2I,2M,3M,4M,1S0,1S1,1S6,2S6,1S7,2S7,2S0,3K0,3K5,3I5,", "", 25, ",BK,DB,DBZ,LP,LPV,HB,JD,BR,DG,"},
      {12, 23, "1K,2K,1I,2I,2M,3M,4M,1S0,1S1,1S6,2S6,1S7,2S7,2S0,3K0,3K5,3I5,", "DB", 25, ",BK,LP,LPV,HB,JD,DB,DBZ,"},
      {21, 31, "3C,4C,5C,", "BO", 30, ",BK,DB,DBZ,LP,LPV,JD,HB,"},
      {29, 41, "3N,4N,3K9,4K9,", "BK", 30, ",BK,DB,DBZ,JD,LP,LPV,"},
      {32, 43, "3K,4K,3I,4I,5M1,5M2,5M3,5M5,5K5,5K6,5I4,", "", 25, ",BK,DB,DBZ,LP,LPV,HB,JD,DG,"},
      {66, 79, "8Q,8T,8G,7R,6R,", "", 5, ",BR,JD,JR,"},
      {74, 1, "2Z,2Y,", "", 60, ",BK,DB,DBZ,LP,LPV,BR,HP,"},
      {79, 1, "1J,", "", 95, ",DB,DBZ,JV,KL,HB,LP,LPV,JL,JLV,JLH,BRK,MK,BB,TS,TR,JS,"},
      {83, 1, "0R,", "", 5, ",BRP,BL,"},
      {84, 1, "0R5,0R6", "", 1, ",BRP,KOS,"},
      {86, 1, "9R,", "", 0, ",BRP,JR,"},
      {88, 3, "9K,9Z,9Y,", "", 0, ",JR,"},
  };
  for (const Case& c : cases) {
    const strlt_MZD row = GetMzdRow(c.row);
    EXPECT_EQ(row.HS, c.hs) << c.row;
    EXPECT_EQ(row.LesniTypy, c.types) << c.row;
    EXPECT_EQ(row.HlavniDrevina, c.qualifier) << c.row;
    EXPECT_EQ(row.MinPodil, c.share) << c.row;
    EXPECT_EQ(row.Dreviny, c.species) << c.row;
  }
  // What every row holds: a set number, types ending with "," (but row 84),
  // a known qualifier, a share, and a species list framed by commas.
  for (int i = 1; i <= kMzdRowCount; ++i) {
    const strlt_MZD row = GetMzdRow(i);
    EXPECT_GT(row.HS, 0) << i;
    // Compares two truth values, so it also demands that row 84 does not end with a comma. back()
    // needs a non-empty string, so a row without any types is not allowed.
    EXPECT_EQ(row.LesniTypy.back() == ',', i != 84) << i;
    EXPECT_TRUE(row.HlavniDrevina.empty() || row.HlavniDrevina == "DB" || row.HlavniDrevina == "BO" ||
                row.HlavniDrevina == "BK")
        << i;
    EXPECT_TRUE(row.MinPodil >= 0 && row.MinPodil <= 95) << i;
    // The framing commas let a whole code be searched for as ",BK,", the first and last codes
    // included.
    EXPECT_EQ(row.Dreviny.front(), ',') << i;
    EXPECT_EQ(row.Dreviny.back(), ',') << i;
  }
  // Rows outside the table report a share of -1, because 0 is a real share, as in rows 86 and 88.
  // The number 89 is written out and has to move when a row is added.
  EXPECT_EQ(GetMzdRow(0).MinPodil, -1);
  EXPECT_EQ(GetMzdRow(89).MinPodil, -1);
}

// The lookup first seeks the full type among the lists, preferring a row whose qualifier is the
// main species over a general one. Only if no list holds the type does it try the two-character
// group with a comma. So 3K2 with BO is in no list, "3K," leads to rows 32 to 34, and row 33 is
// the one for BO.
TEST(MinimumShares, RowForForestTypeAndMainSpecies) {
  struct Case {
    const char* type;
    const char* mainSpecies;
    // Where several general rows fit, the last one wins: plain 3K occurs inside 3K0 in row 11 and
    // again in row 32, and 32 is returned. The full type must be matched without a trailing comma,
    // or 0R6 at the end of row 84 would be missed.
    int row;  // 0: none
    int32_t share;
  } cases[] = {
      {"3K0", "DB", 12, 25},  // exact: the list holds 3K0 and the qualifier DB
      {"3K0", "", 11, 25},    // general
      {"3K0", "BK", 11, 25},  // no row of 3K0 names BK: general
      {"3K2", "DB", 32, 25},  // by the group key "3K,": rows 32 to 34, none for DB
      {"3K2", "BO", 33, 25},  // group-exact
      {"0R6", "", 84, 1},     // row 84 holds 0R6 although no comma follows
      {"0R7", "", 83, 5},     // only the group row
      {"3K", "DB", 12, 25},   // two characters match as a substring
      {"3K", "", 32, 25},     // the last general row holding 3K
      {" 3 K 0 ", "DB", 12, 25},  // blanks removed
      {"9X9", "", 0, -1},
      {"", "", 0, -1},        // an empty type is in no list
      {"", "DB", 0, -1},
  };
  for (const Case& c : cases) {
    // A miss gives row 0, share -1 and an empty species list. An empty type has to be turned away
    // explicitly, since an empty string is found within every string.
    const MzdNalez found = FindMzdForHs(c.type, c.mainSpecies);
    EXPECT_EQ(found.Radek, c.row) << "'" << c.type << "' " << c.mainSpecies;
    EXPECT_EQ(found.MinPodil, c.share) << "'" << c.type << "' " << c.mainSpecies;
    EXPECT_EQ(found.Dreviny, c.row ? GetMzdRow(c.row).Dreviny : "") << c.type;
  }
}

// A species counts as ameliorating if it stands in the list of the row found for the type and main
// species. The main species can therefore change the answer: DG on 3K0 is refused with DB (row 12)
// and accepted without it (row 11).
TEST(MinimumShares, AmelioratingSpecies) {
  struct Case {
    const char* species;
    const char* type;
    const char* mainSpecies;
    bool ameliorating;
  } cases[] = {
      {"BK", "3K0", "DB", true},
      {"DG", "3K0", "DB", false},  // row 12 has no Douglas fir
      {"DG", "3K0", "", true},     // row 11 has
      {" d g ", "3K0", "", true},  // blanks removed, upper-cased
      {"D", "3K0", "", false},     // whole codes only
      {"HP", "2Z", "", true},
      {"KOS", "0R6", "", true},
      {"BK", "9X9", "", false},
      {"", "3K0", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsMelioracniDrevina(c.species, c.type, c.mainSpecies), c.ameliorating)
        << "'" << c.species << "' " << c.type << " " << c.mainSpecies;
}

// --- Thinning -------------------------------------------------------------------------------

TEST(Thinning, TableAsPrinted) {
  // The first index is a from 1 to 5 and the second is b, the stocking from 7 to 10. The nine
  // numbers in a string are the percentages for c, the age decades 1 to 9.
  const char* const rows[5][4] = {
      {"0 1 2 2 2 2 2 2 2", "0 2 3 3 2 2 2 2 2", "0 7 4 3 3 3 3 2 2", "0 14 12 11 9 8 7 6 6"},
      {"10 4 4 4 3 2 2 2 2", "29 4 4 4 4 3 3 3 2", "38 16 7 5 4 4 3 3 3", "47 24 17 12 10 8 7 6 6"},
      {"4 4 5 5 4 3 3 3 2", "6 4 6 6 5 4 3 3 3", "14 7 7 6 6 5 4 3 3", "19 15 14 12 11 10 9 8 8"},
      {"0 2 1 2 2 2 1 1 1", "0 10 4 2 2 2 2 1 1", "0 16 13 10 6 4 2 1 1", "0 21 21 18 16 13 11 10 9"},
      {"0 3 3 3 3 2 2 2 2", "0 8 3 4 3 3 2 2 2", "0 17 9 3 3 3 2 2 2", "0 26 17 12 10 8 7 6 6"},
  };
  for (int a = 1; a <= 5; ++a) {
    for (int b = 7; b <= 10; ++b) {
      // Each string gets a fresh stream, and the inner loop takes one number per decade, so c must
      // run upwards from 1 to stay in step.
      std::istringstream in(rows[a - 1][b - 7]);
      for (int c = 1; c <= 9; ++c) {
        // If a string holds fewer than nine numbers, the read fails and -1 remains, which no cell
        // contains, so the gap shows up as a failure.
        int want = -1;
        in >> want;
        EXPECT_EQ(LookupTable3D(a, b, c), want) << a << " " << b << " " << c;
      }
    }
  }
}

// The decade is clamped at its upper end only; any other index outside the table gives 0. The
// stocking and decade cases use a = 2 because its first column (10, 29, 38, 47) has no zeros, so a
// 0 can come only from the bounds and not from a neighbouring cell.
TEST(Thinning, EdgesOfTheTable) {
  struct Case {
    int32_t a, b, c;
    int32_t percent;
  } cases[] = {
      {2, 10, 12, 6},  // decades above 9 read 9
      {2, 10, 9, 6},  {2, 6, 1, 0},  // stocking below 7
      {0, 8, 1, 0},   {6, 8, 1, 0},   {2, 11, 1, 0}, {2, 8, 0, 0},  // outside the table
  };
  for (const Case& c : cases) EXPECT_EQ(LookupTable3D(c.a, c.b, c.c), c.percent) << c.a << " " << c.b << " " << c.c;
}

// --- Land-kind limits ------------------------------------------------------------------------

class LandKindLimits : public ::testing::Test {
 protected:
  // Gives each test an empty folder named after it and points the settings lookup there. Leftovers
  // of an aborted run are removed first, since an old rivodade.ini would change the limits.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("sulka_limits_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetWindowsDir(dir.string());
    // The limits outlive a single test. Without this call a test could work with those loaded by
    // an earlier one and never read its own folder.
    ForgetSpodniMeze();
  }
  // Resets the folder setting and drops the limits before the folder is deleted, so later code
  // does not keep values from a file that is gone.
  void TearDown() override {
    SetWindowsDir("");
    ForgetSpodniMeze();
    std::filesystem::remove_all(dir);
  }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the text
  // is on disk before the next call reads it.
  void WriteIni(const std::string& text) { std::ofstream(dir / "rivodade.ini") << text; }

  std::filesystem::path dir;
};

// The expected answer of the three predicates for one code. At most one is true; all three are
// false for text that is not a number or lies below the lowest limit.
struct CodeCase {
  const char* code;
  bool bezlesi, jine, ostatni;
};

// Asks all three predicates about each code, so a code claimed by two kinds fails as well. The
// first call after the limits were dropped also triggers their loading.
void ExpectKinds(const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) {
    EXPECT_EQ(IsKodBezlesi(c.code), c.bezlesi) << "'" << c.code << "'";
    EXPECT_EQ(IsKodJinePlochy(c.code), c.jine) << "'" << c.code << "'";
    EXPECT_EQ(IsKodOstatniPlochy(c.code), c.ostatni) << "'" << c.code << "'";
  }
}

// Each limit is the first code of its kind, and the kind runs up to the next limit. With the
// defaults 899 still belongs to the second kind and 900 to the third, which has no upper limit.
TEST_F(LandKindLimits, LoadedBeforeTheFirstUse) {
  // No file and no explicit load: the defaults 100, 500 and 900 apply at
  // once, so ordinary codes are not all taken for remaining areas.
  ExpectKinds({
      {"120", true, false, false},
      {"500", false, true, false},
      {"0120", true, false, false},
      {" 120", true, false, false},   // a leading blank is accepted
      {"120 ", false, false, false},  // a trailing one is not
      {"-5", false, false, false},
      {"99", false, false, false},
      {"899", false, true, false},
      {"900", false, false, true},
      {"12a", false, false, false},
      {"", false, false, false},
      {"   ", false, false, false},
      {"99999999999", false, false, false},  // not a 32-bit number
  });
  const SpodniMeze m = GetSpodniMeze();
  EXPECT_EQ(m.Bezlesi, 100);
  EXPECT_EQ(m.Jine, 500);
  EXPECT_EQ(m.Ostatni, 900);
}

// Checks both ways of reading the file: on first use and by an explicit load. Raising the second
// limit to 600 moves 599 into the first kind, while 150 falls below the first limit of 200 and
// belongs to none.
TEST_F(LandKindLimits, ReadFromTheSettingsFolder) {
  WriteIni("[Global]\r\nSpodniMezBezlesi=200\r\nSpodniMezJine=600\r\n");
  // The first use reads the file; the key it lacks keeps its default.
  ExpectKinds({
      {"150", false, false, false},
      {"200", true, false, false},
      {"599", true, false, false},
      {"600", false, true, false},
      {"900", false, false, true},
  });
  // A later change is read by LoadSpodniMeze.
  WriteIni("[Global]\r\nSpodniMezBezlesi=10\r\nSpodniMezJine=20\r\nSpodniMezOstatni=30\r\n");
  // The file already says 30, but the limits in memory are still 200, 600 and 900, so code 30
  // belongs to no kind until the reload. Rewriting the file alone has no effect.
  EXPECT_FALSE(IsKodOstatniPlochy("30"));
  LoadSpodniMeze();
  ExpectKinds({{"15", true, false, false}, {"25", false, true, false}, {"30", false, false, true}});
}

// Two ways a value can be unusable: "sto" is not a number, and SpodniMezJine stands in section
// [Jina] instead of [Global]. Each limit falls back to its own default, so one bad entry does not
// disturb the others.
TEST_F(LandKindLimits, UnreadableValuesKeepTheDefaults) {
  WriteIni("[Global]\r\nSpodniMezBezlesi=sto\r\n[Jina]\r\nSpodniMezJine=1\r\n");
  LoadSpodniMeze();
  const SpodniMeze m = GetSpodniMeze();
  EXPECT_EQ(m.Bezlesi, 100);
  EXPECT_EQ(m.Jine, 500);
  EXPECT_EQ(m.Ostatni, 900);
}

}  // namespace
}  // namespace sulka
