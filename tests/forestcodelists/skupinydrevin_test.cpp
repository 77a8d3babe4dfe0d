/*
 * Pins down the species table, the site-class curves and tables and the growth-table look-up with
 * fixed numbers. The tests follow the path of a calculation: a species code gives a group and a
 * growth class, the group picks curves and table rows, and age together with height or site class
 * gives the result. GrowthTable builds a small table of its own and looks increments up in it.
 * Unknown codes and values out of range are among the cases, since the routines answer them with
 * fixed fallbacks.
 */
#include "forestdata/codelists/tables/skupinydrevin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "codelists_fixture.h"
#include "tables/table.h"

namespace sulka {
namespace {

// Empty pieces are dropped, so doubled or trailing separators do not add words.
std::vector<std::string> Words(const std::string& text, char separator = ' ') {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string w;
  while (std::getline(in, w, separator))
    if (!w.empty()) out.push_back(w);
  return out;
}

// --- The species table -------------------------------------------------------------------

TEST(SpeciesGroups, EveryCodeHasItsGroupAndGrowthClass) {
  // One row lists the codes that share both numbers. A group can appear twice because its species
  // may differ in growth class, as SOL does from the other species of group 4.
  struct Case {
    int group;
    int rm;
    const char* codes;
  } cases[] = {
      {0, 0, "SM SMP SMC SMS SMO SME SMX JX"},
      {0, 4, "SOU SOJ"},
      {1, 1, "BO BOC BKS VJ LMB BOP BOX BL"},
      {2, 1, "MD MDX"},
      {3, 0, "JD JDO JDJ JDK JDV JDX"},
      {4, 3, "DB DBS DBZ DBC DBP DBB DBX CER JL JLH JLV OR ORC PL"},
      {4, 4, "SOL"},
      {5, 2, "BK JV KL BB JVJ JVX TR STR HR JB LTX LP LPV LPS KS KJ"},
      {6, 2, "JS JSA JSU"},
      {7, 2, "BR BRP JR BRK MK"},
      {8, 2, "OL OLS OLZ"},
      {9, 2, "OS VL VLC VLX VLS JIV VR PJ LMX"},
      {10, 2, "HB"},
      {11, 2, "AK"},
      {12, 0, "DG"},
      {13, 4, "KOS TS JAL KR"},
  };
  int count = 0;
  for (const Case& c : cases) {
    for (const std::string& code : Words(c.codes)) {
      EXPECT_EQ(GetDrevinaSkupina(code), c.group) << code;
      EXPECT_EQ(GetDrevinaRm(code), c.rm) << code;
      ++count;
    }
  }
  // The first check guards the list above, the second the program's table. As no code is listed
  // twice, equal counts mean that the table has no row beyond those tested.
  EXPECT_EQ(count, 84);
  EXPECT_EQ(DrevinaRowCount(), 84);
}

TEST(SpeciesGroups, RowsAreInTheirStoredOrder) {
  const std::vector<std::string> order = Words(
      "SM SMP SMC SMS SMO SME SMX JD JDO JDJ JDK JDV JDX DG BO BOC BKS VJ LMB BOP BOX KOS BL MD MDX TS JAL JX DB DBS "
      "DBZ DBC DBP DBB DBX CER BK HB JV KL BB JVJ JVX JS JSA JSU JL JLH JLV AK BR BRP JR BRK MK OR ORC PL TR STR HR "
      "JB LTX LP LPV LPS OL OLS OLZ OS VL VLC VLX VLS JIV VR KS KJ PJ LMX KR SOU SOL SOJ");
  // ASSERT stops the test here, because the loop indexes order by DrevinaRowCount and would read
  // past the end of a shorter list.
  ASSERT_EQ(int(order.size()), DrevinaRowCount());
  for (int i = 0; i < DrevinaRowCount(); ++i) {
    // Codes are stored three characters wide: "SM" is kept as "SM ", while "SMP" stays as it is.
    const std::string stored = order[i].size() == 2 ? order[i] + " " : order[i];
    const DrevinaRow row = GetDrevinaRow(i);
    EXPECT_EQ(row.Code, stored) << i;
    EXPECT_EQ(row.Skupina, GetDrevinaSkupina(stored)) << stored;
    EXPECT_EQ(row.Rm, GetDrevinaRm(stored)) << stored;
  }
  EXPECT_EQ(GetDrevinaRow(84).Code, "");
  EXPECT_EQ(GetDrevinaRow(-1).Code, "");
}

TEST(SpeciesGroups, CodesAreNormalisedBeforeTheLookUp) {
  // A code that is not found gives group 14 and class 4. Class 4 alone does not mean unknown,
  // since KOS and SOU have it too; group and class are looked up separately and can disagree, as
  // for "SMXY".
  struct Case {
    const char* code;
    int group;
    int rm;
  } cases[] = {
      {"sm", 0, 0},      // lower case is upper-cased
      {"SMXY", 0, 4},    // the group reads three characters, the class the whole code
      {"SM ", 0, 0},     // stored form
      {"SM  ", 0, 4},    // four characters: no class
      {"dbz", 4, 3},
      {"S", 14, 4},      // one character never matches
      {"", 14, 4},
      {" SM", 14, 4},    // a leading blank is part of the code
      {"XYZ", 14, 4},
      {"šm", 14, 4},     // only a-z are upper-cased
      {"Sou", 0, 4},
      {"SM@", 14, 4},    // bytes beside the letters match nothing
      {"[M", 14, 4},
      {"SM\x80", 14, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetDrevinaSkupina(c.code), c.group) << c.code;
    EXPECT_EQ(GetDrevinaRm(c.code), c.rm) << c.code;
  }
}

TEST(SpeciesGroups, RepresentativeCodesAndGrowthClassGroups) {
  // The loop below indexes this list without a check, so it needs an entry for each group below
  // kSpeciesGroupCount. Group 14 and numbers outside the range share the code "XXX".
  const std::vector<std::string> codes = {"SM ", "BO ", "MD ", "JD ", "DB ", "BK ", "JS ", "BR ",
                                          "OL ", "VL ", "HB ", "AK ", "DG ", "KR ", "XXX"};
  for (int g = 0; g < kSpeciesGroupCount; ++g) EXPECT_EQ(DrevinaSkupinaKod(g), codes[g]) << g;
  EXPECT_EQ(DrevinaSkupinaKod(15), "XXX");
  EXPECT_EQ(DrevinaSkupinaKod(-1), "XXX");
  // Classes 0 to 3 lead to the groups of spruce, pine, beech and oak; any other class tested leads
  // to group 14, which has no species of its own.
  const std::pair<int, int> classToGroup[] = {{0, 0}, {1, 1}, {2, 5}, {3, 4}, {4, 14}, {5, 14}, {-1, 14}};
  for (auto [rm, group] : classToGroup) EXPECT_EQ(MapRmGroupToTableGroup(rm), group) << rm;
}

TEST(SpeciesGroups, ConifersAndBarkFactors) {
  // The factor is 0.90909 for conifers and 0.86956 for the rest, unknown codes included, and the
  // result is rounded to the nearest whole number: 100 gives 90.9 and so 91, or 86.96 and so 87.
  // For JD, 11 gives 9.99999, which must become 10 and not be cut to 9.
  struct Case {
    const char* code;
    bool conifer;
    int32_t overBark;
    int32_t underBark;  // ZasobaBezKury(overBark)
  } cases[] = {
      {"SM", true, 100, 91},  {"BK", false, 100, 87}, {"DG", true, 100, 91}, {"KOS", false, 100, 87},
      {"MD", true, 1000, 909}, {"JD", true, 11, 10},  {"DB", false, 0, 0},   {"XYZ", false, 100, 87},
      {"BO", true, -100, -91},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsJehlicnan(c.code), c.conifer) << c.code;
    EXPECT_EQ(ZasobaBezKury(c.overBark, c.code), c.underBark) << c.code;
  }
  // Back over bark: 91 / 0.90909 and 87 / 0.86956 are just above 100.
  EXPECT_EQ(ZasobaSKurou(91, "SM"), 100);
  EXPECT_EQ(ZasobaSKurou(87, "BK"), 100);
  EXPECT_EQ(ZasobaSKurou(10, "SM"), 11);
  // ObjemBezKury takes the code first and the amount second, the opposite of ZasobaBezKury, and
  // does not round.
  EXPECT_DOUBLE_EQ(ObjemBezKury("SM", 2.0), 2 * 0.90909);
  EXPECT_DOUBLE_EQ(ObjemBezKury("BK", 2.0), 2 * 0.86956);
}

// --- Site classes --------------------------------------------------------------------------

TEST(SiteClasses, ConstantsAndRangesOfEveryGroup) {
  // The constant k is what BonitaAToR and BonitaRToA count from. Both ends of a range are even,
  // which lets the tests below step through it by 2. Groups 13 and 14 have no curves, and their
  // zeros say so.
  struct Case {
    int group;
    int32_t k;
    int32_t low;
    int32_t high;
  } cases[] = {
      {0, 36, 14, 38},  {1, 32, 12, 34}, {2, 34, 14, 40},  {3, 38, 18, 40},  {4, 32, 12, 34},
      {5, 36, 16, 38},  {6, 34, 18, 34}, {7, 30, 12, 30},  {8, 30, 16, 30},  {9, 32, 16, 30},
      {10, 24, 10, 22}, {11, 26, 10, 24}, {12, 40, 26, 40}, {13, 0, 0, 0},    {14, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BonitaKonstanta(c.group), c.k) << c.group;
    EXPECT_EQ(GetBonitaARozsah(c.group).Low, c.low) << c.group;
    EXPECT_EQ(GetBonitaARozsah(c.group).High, c.high) << c.group;
  }
}

TEST(SiteClasses, SpruceCurvesAsMeasured) {
  const BonitaAKrivka expected = {-2.304044e-08, -3.298132e-05, 0.003637155,  -0.1307877,    3.066846,
                                  -11.53434,     6.613055e-10,  -5.04623e-08, 5.442134e-07,  7.075253e-05,
                                  -0.004124547,  0.09686884,    4.50891e-08,  -8.505454e-06, 0.0005286943,
                                  -0.01380787,   0.1783321,     -0.7748832};
  EXPECT_EQ(GetBonitaAKrivka(0), expected);
  // With these values A * (1 - exp(-K * age)) ^ (1 / C) gives about 30.1 at age 100, so the raw
  // curve only nearly meets its class 30. NearestCurveOverAllAges shows the rescaling that makes
  // it exact.
  const BonitaAParametry p = GetBonitaAParametry(0, 30);
  EXPECT_NEAR(p.A, 33.7, 0.05);
  EXPECT_NEAR(p.K, 0.0267, 0.00005);
  EXPECT_NEAR(p.C, 0.629, 0.0005);
}

TEST(SiteClasses, AbsoluteSiteClassFromAgeAndHeight) {
  // The distance is how far the height lies from the chosen curve at that age. At age 100 a
  // curve's height equals its class, so the numbers can be checked by hand: 60 - 38 is 22, 14 - 1
  // is 13 and 26 - 20 is 6.
  struct Case {
    const char* code;
    int32_t age;
    int32_t height;
    int32_t bonA;
    double distance;  // -1: left as it was
  } cases[] = {
      {"SM", 100, 30, 30, 0},   // on the curve of 30 by construction
      {"SM", 15, 10, 0, -1},    // too young
      {"KR", 100, 30, 0, -1},   // no curves
      {"XYZ", 100, 30, 0, -1},  // unknown
      {"SM", 100, 60, 38, 22},  // above every curve: the highest class
      {"SM", 100, 1, 14, 13},   // below every curve: the lowest
      {"DG", 100, 20, 26, 6},   // Douglas fir's curves begin at 26
  };
  for (const Case& c : cases) {
    // Set anew for each case, because ComputeBonitaA leaves it untouched when it finds no class,
    // and -1 can't be a real distance.
    double distance = -1;
    EXPECT_EQ(ComputeBonitaA(c.code, c.age, c.height, distance), c.bonA) << c.code << " " << c.age;
    EXPECT_NEAR(distance, c.distance, 1e-6) << c.code << " " << c.age;
  }
}

TEST(SiteClasses, EveryCurveReachesItsClassAtAgeHundred) {
  // The count must stay within the groups that have curves: for a group such as 13 the range is 0
  // to 0 and the distance would remain -1, which fails the check below.
  for (int g = 0; g < kSiteClassGroupCount; ++g) {
    const std::string code(DrevinaSkupinaKod(g));
    const BonitaARozsah range = GetBonitaARozsah(g);
    int32_t previous = 0;
    for (int32_t r = range.Low; r <= range.High; r += 2) {
      double distance = -1;
      EXPECT_EQ(ComputeBonitaA(code, 100, r, distance), r) << code;
      EXPECT_NEAR(distance, 0, 1e-9) << code << r;
      // Older stands of the same height stand on lower curves.
      double d2 = -1;
      // At 140 the same height can't mean a better class than at 100, and a taller stand must not
      // get a lower class than the one before it. The variable previous restarts at 0 for each
      // group, so groups are not compared with one another.
      const int32_t later = ComputeBonitaA(code, 140, r, d2);
      EXPECT_LE(later, r) << code << r;
      EXPECT_GE(later, previous) << code << r;
      previous = later;
    }
  }
}

TEST(SiteClasses, NearestCurveOverAllAges) {
  // The class whose rescaled curve passes nearest, computed here straight
  // from the curves' parameters; the program keeps the heights of the usual
  // ages and computes older ones, and both must agree with this. (At age
  // 100 an odd height lies halfway between two curves.)
  auto expected = [](int group, int32_t age, int32_t height, double& distance) {
    distance = 1e20;
    int32_t answer = 0;
    const BonitaARozsah range = GetBonitaARozsah(group);
    for (int32_t r = range.Low; r <= range.High; r += 2) {
      const BonitaAParametry p = GetBonitaAParametry(group, r);
      // The curve's own height at age 100. Multiplying by r / h100 in the next line makes the
      // curve pass exactly through r at that age.
      const double h100 = p.A * std::pow(1 - std::exp(-100 * p.K), 1 / p.C);
      const double h = p.A * r / h100 * std::pow(1 - std::exp(-p.K * age), 1 / p.C);
      // The strict comparison keeps the lower class when two curves are equally near.
      if (std::fabs(h - height) < distance) {
        distance = std::fabs(h - height);
        answer = r;
      }
    }
    return answer;
  };
  for (int g = 0; g < kSiteClassGroupCount; ++g) {
    const std::string code(DrevinaSkupinaKod(g));
    // Age 100 is left out on purpose: there height 21 is as near to 20 as to 22, and the last bits
    // of the arithmetic would decide the class.
    for (int32_t age : {16, 37, 99, 163, 300, 301, 450}) {
      for (int32_t height : {3, 12, 21, 29, 36, 45}) {
        // The call of expected fills want and ComputeBonitaA fills got, so the distances can be
        // compared only after the classes.
        double want = 0, got = -1;
        EXPECT_EQ(ComputeBonitaA(code, age, height, got), expected(g, age, height, want))
            << code << " " << age << " " << height;
        EXPECT_NEAR(got, want, 1e-9) << code << " " << age << " " << height;
      }
    }
  }
}

TEST(SiteClasses, AbsoluteAndRelativeConversions) {
  // The relative class is (k - a) / 2, held between 1 and 9. Group 0 has k 36, so 28 gives 4, 40
  // would give -2 and becomes 1, and 14 would give 11 and becomes 9. Halves are kept: 29 in group
  // 5 gives 3.5. Group 13 has no constant and gives 0, not the lower limit 1.
  struct Case {
    int group;
    double a;
    double r;  // BonitaAToR(group, a)
  } toR[] = {
      {0, 28, 4}, {0, 40, 1}, {0, 14, 9}, {0, 10, 9}, {5, 29, 3.5}, {12, 40, 1}, {10, 10, 7}, {13, 28, 0}, {14, 28, 0},
  };
  for (const Case& c : toR) EXPECT_DOUBLE_EQ(BonitaAToR(c.group, c.a), c.r) << c.group << " " << c.a;
  // The way back is k - 2 * r and is not held to the group's range: class 9 in group 10 gives 24 -
  // 18 = 6, although its curves begin at 10.
  struct Back {
    int group;
    double r;
    double a;
  } toA[] = {{0, 4, 28}, {3, 1, 36}, {10, 9, 6}, {13, 4, 0}, {14, 4, 0}};
  for (const Back& c : toA) EXPECT_DOUBLE_EQ(BonitaRToA(c.group, c.r), c.a) << c.group << " " << c.r;
}

// The tables as printed: one line a row, the classes for 10, 12 .. 40.
const char* const kTable1[] = {
    "9 9 8 7 6 6 5 4 3 2 1 1 1 1 1 1", "9 9 8 7 6 6 5 4 3 2 1 1 1 1 1 1", "9 9 9 7 7 6 5 4 3 3 2 1 1 1 1 1",
    "9 9 9 8 7 6 5 5 4 3 2 1 1 1 1 1", "9 9 9 9 8 7 6 5 4 3 2 1 1 1 1 1", "9 9 9 9 9 8 7 6 5 4 3 2 1 1 1 1",
    "9 9 9 9 9 9 8 7 5 4 3 2 1 1 1 1", "9 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1", "9 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1",
    "9 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1", "9 9 8 7 7 6 5 3 2 1 1 1 1 1 1 1", "9 9 9 8 7 6 5 4 3 1 1 1 1 1 1 1",
    "9 9 9 9 8 7 5 4 3 2 1 1 1 1 1 1", "9 9 9 9 8 7 6 5 4 2 1 1 1 1 1 1", "9 9 9 9 6 5 4 3 2 1 1 1 1 1 1 1",
    "9 9 9 9 8 6 5 4 3 2 1 1 1 1 1 1", "9 9 8 7 6 6 5 4 2 1 1 1 1 1 1 1", "9 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1",
    "9 9 9 8 7 6 5 4 3 2 1 1 1 1 1 1", "9 9 9 9 9 9 9 9 5 5 5 5 5 5 4 3", "9 9 9 8 7 6 5 4 3 1 1 1 1 1 1 1",
    "9 9 9 8 7 6 5 4 3 1 1 1 1 1 1 1", "9 9 9 8 7 6 5 4 3 2 1 1 1 1 1 1", "9 9 9 8 7 6 5 4 3 2 1 1 1 1 1 1",
    "9 9 9 8 7 6 6 5 4 3 2 1 1 1 1 1", "9 9 9 9 8 7 6 5 4 3 2 1 1 1 1 1", "9 9 9 9 9 7 6 6 5 3 2 1 1 1 1 1",
    "9 8 7 7 6 5 4 3 2 1 1 1 1 1 1 1", "9 8 7 7 6 5 4 3 2 1 1 1 1 1 1 1", "9 8 7 7 6 5 4 3 2 1 1 1 1 1 1 1",
    "9 9 8 7 6 5 5 4 2 1 1 1 1 1 1 1", "9 9 8 7 7 6 5 4 2 1 1 1 1 1 1 1", "9 9 9 8 7 6 5 4 3 1 1 1 1 1 1 1",
    "9 9 9 9 8 7 6 5 3 2 1 1 1 1 1 1", "3 3 3 3 3 3 3 3 2 2 1 1 1 1 1 1", "5 5 5 5 5 5 4 3 2 2 1 1 1 1 1 1",
    "3 3 3 3 3 3 2 1 1 1 1 1 1 1 1 1", "9 9 9 8 7 7 6 5 1 1 1 1 1 1 1 1", "9 8 8 7 6 6 5 4 1 1 1 1 1 1 1 1",
    "9 9 9 9 9 9 9 9 8 7 6 1 1 1 1 1", "9 9 8 7 6 4 2 1 1 1 1 1 1 1 1 1", "9 9 8 6 5 3 2 1 1 1 1 1 1 1 1 1",
};
// The coarser table, with fewer age steps per group. Class 28 stands in column 10, so spruce aged
// 70, which reads row 2, finds 3 there.
const char* const kTable2[] = {
    "9 9 9 7 7 6 5 4 3 3 2 1 1 1 1 1", "9 9 9 8 7 6 5 5 4 3 2 1 1 1 1 1", "9 9 9 8 8 7 6 5 4 3 2 1 1 1 1 1",
    "9 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1", "9 9 8 7 7 6 5 3 2 1 1 1 1 1 1 1", "9 9 8 8 7 6 5 4 3 1 1 1 1 1 1 1",
    "9 9 9 9 7 5 4 3 2 1 1 1 1 1 1 1", "9 9 9 9 8 6 5 4 3 2 1 1 1 1 1 1", "9 9 8 7 6 6 5 4 2 1 1 1 1 1 1 1",
    "9 9 8 7 6 5 4 3 2 1 1 1 1 1 1 1", "5 5 5 5 5 5 5 5 5 5 5 5 5 5 4 3", "9 9 9 8 7 6 5 4 3 2 1 1 1 1 1 1",
    "9 9 9 8 7 6 6 5 4 3 2 1 1 1 1 1", "9 8 7 7 6 5 4 3 2 1 1 1 1 1 1 1", "9 9 8 7 6 5 5 4 2 1 1 1 1 1 1 1",
    "9 9 8 7 7 6 5 4 2 1 1 1 1 1 1 1", "3 3 3 3 3 3 3 3 2 2 1 1 1 1 1 1", "5 5 5 5 5 5 4 3 2 2 1 1 1 1 1 1",
    "3 3 3 3 3 3 2 1 1 1 1 1 1 1 1 1", "3 3 3 3 3 3 2 1 1 1 1 1 1 1 1 1", "9 9 9 8 7 7 6 1 1 1 1 1 1 1 1 1",
    "9 8 8 7 6 6 5 4 1 1 1 1 1 1 1 1", "9 9 9 9 9 9 9 9 8 7 6 1 1 1 1 1", "9 9 8 7 6 4 2 1 1 1 1 1 1 1 1 1",
    "9 9 8 6 5 3 2 1 1 1 1 1 1 1 1 1",
};

TEST(SiteClasses, RelativeTablesAsPrinted) {
  // Stops the build when a table and its row count drift apart, since check would otherwise index
  // past the printed rows.
  static_assert(std::size(kTable1) == kBonitaRTabulka1Rows && std::size(kTable2) == kBonitaRTabulka2Rows);
  auto check = [](const char* const* rows, int count, int (*table)(int, int), const char* name) {
    // Rows and columns are counted from 1, hence the - 1 on the printed side. Row or column 0 and
    // the first one past the end give 0, which the look-ups rely on for unknown species and
    // classes out of range.
    for (int row = 1; row <= count; ++row) {
      const std::vector<std::string> values = Words(rows[row - 1]);
      ASSERT_EQ(values.size(), 16u);
      for (int col = 1; col <= kBonitaRColumns; ++col)
        EXPECT_EQ(table(row, col), std::stoi(values[col - 1])) << name << " row " << row << " column " << col;
    }
    EXPECT_EQ(table(0, 1), 0);
    EXPECT_EQ(table(count + 1, 1), 0);
    EXPECT_EQ(table(1, 0), 0);
    EXPECT_EQ(table(1, 17), 0);
  };
  check(kTable1, kBonitaRTabulka1Rows, BonitaRTabulka1, "table 1");
  check(kTable2, kBonitaRTabulka2Rows, BonitaRTabulka2, "table 2");
}

TEST(SiteClasses, TableRowsByGroupAndAge) {
  // The upper age of a step belongs to it: spruce aged 20 reads row 1 of table 1 and aged 21 row
  // 2. Table 2 changes less often, so ages 0 to 60 share its row 1. Groups 13 and 14 get row 0,
  // which the tables answer with 0.
  struct Case {
    int group;
    int32_t age;
    int row1;
    int row2;
  } cases[] = {
      {0, 0, 1, 1},     {0, 20, 1, 1},    {0, 21, 2, 1},    {0, 60, 3, 1},    {0, 61, 4, 2},   {0, 80, 4, 2},
      {0, 81, 5, 3},    {0, 120, 6, 3},   {0, 121, 7, 3},   {1, 20, 8, 4},    {1, 70, 11, 5},  {1, 200, 14, 6},
      {2, 50, 17, 9},   {2, 51, 18, 10},  {2, 90, 18, 10},  {2, 91, 19, 10},  {3, 50, 15, 7},  {3, 51, 16, 8},
      {4, 20, 29, 14},  {4, 61, 32, 15},  {4, 121, 35, 16}, {5, 20, 22, 12},  {5, 80, 25, 12}, {5, 81, 26, 13},
      {5, 121, 28, 13}, {6, 70, 35, 17},  {7, 70, 37, 19},  {8, 70, 36, 18},  {9, 70, 40, 23}, {10, 50, 41, 24},
      {10, 51, 42, 25}, {11, 50, 38, 21}, {11, 51, 39, 22}, {12, 70, 20, 11}, {13, 70, 0, 0},  {14, 70, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BonitaRRadek1(c.group, c.age), c.row1) << c.group << " " << c.age;
    EXPECT_EQ(BonitaRRadek2(c.group, c.age), c.row2) << c.group << " " << c.age;
  }
}

TEST(SiteClasses, RelativeSiteClassLookUps) {
  // The steps tested above meet here. For SM aged 70 with class 28 the code gives group 0, group
  // and age give row 4, and (28 - 8) / 2 gives column 10, where table 1 holds 3.
  struct Case {
    const char* code;
    int32_t age;
    int32_t bonA;
    int32_t r1;
    int32_t r2;
  } cases[] = {
      {"SM", 70, 28, 3, 3},   // row 4 (table 2: row 2), column 10
      {"SM", 70, 8, 0, 0},    // column 0
      {"SM", 70, 9, 0, 0},    // (9 - 8) / 2 is 0
      {"SM", 70, 10, 9, 9},   // column 1
      {"SM", 70, 11, 9, 9},   // an odd class reads the lower column
      {"SM", 70, 41, 1, 1},   // column 16
      {"SM", 70, 42, 0, 0},   // column 17
      {"OS", 50, 22, 2, 2},   // aspen reads the birch rows (37 and 19), column 7
      {"OS ", 50, 22, 2, 2},  // the stored form
      {" OS", 50, 22, 0, 0},  // a leading blank makes the code unknown before it is trimmed
      {"os", 50, 22, 9, 9},   // only "OS" itself: group 9 rows 40 and 23
      {"VL", 50, 22, 9, 9},
      {"KR", 70, 28, 0, 0},
      {"XYZ", 70, 28, 0, 0},
      {"DG", 70, 40, 3, 3},   // rows 20 and 11, column 16
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupBonitaR1(c.code, c.age, c.bonA), c.r1) << c.code << " " << c.age << " " << c.bonA;
    EXPECT_EQ(LookupBonitaR2(c.code, c.age, c.bonA), c.r2) << c.code << " " << c.age << " " << c.bonA;
  }
}

// --- Growth table -------------------------------------------------------------------------------

class GrowthTable : public testing::CodeListsTest {
 protected:
  // Holds two kinds of rows under one key. Where VEK2 is 5 above VEK1 the row carries the current
  // increment BEZNPRIR for that span of ages; where VEK2 is a rotation of 100 or 130 it carries
  // the totals Z_HR_H and CELKPROD. A look-up needs a row of each kind. The table is returned
  // closed, so that opening it is left to the look-up.
  Table* RustTab() {
    const FieldDefs defs = {{"DR", FieldType::String, 3},     {"BON", FieldType::Integer},
                            {"VEK1", FieldType::Integer},     {"VEK2", FieldType::Integer},
                            {"BEZNPRIR", FieldType::Integer}, {"Z_HR_H", FieldType::Float},
                            {"CELKPROD", FieldType::Float}};
    Table* t = MakeTable("RUSTTAB.DB", defs, {"DR", "BON", "VEK1", "VEK2"},
                         {
                             {"BK", "28", "70", "75", "13", "0", "0"},
                             {"BK", "28", "70", "100", "0", "800", "1100"},
                             {"SM", "28", "20", "25", "15", "0", "0"},
                             {"SM", "28", "40", "100", "0", "300", "450"},
                             {"SM", "28", "70", "75", "11", "0", "0"},
                             {"SM", "28", "70", "100", "0", "650", "900"},
                             {"SM", "28", "120", "100", "0", "700", "1000"},
                             {"SM", "28", "120", "125", "7", "0", "0"},
                             {"SM", "28", "120", "130", "0", "910", "1300"},
                             {"XXX", "28", "70", "75", "2", "0", "0"},
                             {"XXX", "28", "70", "100", "0", "100", "200"},
                         });
    t->Close();
    return t;
  }
};

TEST_F(GrowthTable, IncrementsByGroupCodeSiteClassAndAges) {
  Table* table = RustTab();
  // The mean increments are the totals divided by the rotation after its limit: for SM at 137 and
  // 150 that is 910 / 130 = 7 and 1300 / 130 = 10. Bark is taken off after rounding: 6.5 becomes
  // 6, and 6 x 0.90909 = 5.45 gives 5, while the other order would give 6. An age on a boundary
  // belongs to the lower span, so 25 reads the row 20 to 25.
  struct Case {
    const char* code;
    int32_t age;
    int32_t rotation;
    bool underBark;
    int32_t current, harvest, total;
  } cases[] = {
      {"SM", 73, 100, false, 11, 6, 9},   // 650 / 100 is 6.5: to the even 6
      {"JD", 73, 100, false, 11, 6, 9},   // fir reads the spruce rows
      {"SM", 137, 150, false, 7, 7, 10},  // ages above 120 read 120, rotations above 130 read 130
      {"SM", 25, 100, false, 15, 3, 4},   // the mean increments read age 40 at least; 4.5 to 4
      {"SM", 73, 3, false, 11, 0, 0},     // a rotation below 5: no mean increments
      {"SM", 73, 100, true, 10, 5, 8},    // under bark: x 0.90909
      {"BK", 73, 100, false, 13, 8, 11},
      {"JS", 73, 100, false, 13, 8, 11},  // ash reads the beech rows
      {"BK", 73, 100, true, 11, 7, 10},   // x 0.86956
      {"KOS", 73, 100, false, 2, 1, 2},   // no growth class: "XXX"
      {"QQ", 73, 100, false, 2, 1, 2},
  };
  for (const Case& c : cases) {
    const RustTabPrirusty p = LookupRustTab(*table, c.code, c.age, 28, c.rotation, c.underBark);
    EXPECT_EQ(p.BeznyPrir, c.current) << c.code << " " << c.age << " " << c.rotation;
    EXPECT_EQ(p.PrumPrirHlavni, c.harvest) << c.code << " " << c.age << " " << c.rotation;
    EXPECT_EQ(p.PrumPrirCelkovy, c.total) << c.code << " " << c.age << " " << c.rotation;
  }
  EXPECT_TRUE(table->Active());  // opened by the first look-up
}

TEST_F(GrowthTable, MissingColumnReachesTheCaller) {
  // The row for age 73 is there, but the columns Z_HR_H and CELKPROD are not. The look-up must
  // pass the error on instead of returning zeros, which would look like a real answer; the test
  // leaves the type of the exception open.
  Table* t = MakeTable("BEZSLOUPCE.DB",
                       {{"DR", FieldType::String, 3}, {"BON", FieldType::Integer}, {"VEK1", FieldType::Integer},
                        {"VEK2", FieldType::Integer}, {"BEZNPRIR", FieldType::Integer}},
                       {"DR", "BON", "VEK1", "VEK2"}, {{"SM", "28", "70", "75", "11"}});
  EXPECT_ANY_THROW(LookupRustTab(*t, "SM", 73, 28, 100, false));
}

}  // namespace
}  // namespace sulka
