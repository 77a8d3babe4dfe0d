// The built-in species table and the helpers built on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core/base/exceptions.h"
#include "forestdata/inventory/kev98/dreviny.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

TEST(KevSpecies, LookUpsByAbbreviation) {
  ScopedHeadlessServices services;
  // Case and blanks do not matter, and only the first three letters count: "SMXY" gives 7, the row
  // of "SMX". Anything unknown, too short or empty gets index 83, one past the last row, and group
  // 14.
  const struct {
    const char* abbreviation;
    int index, group;
  } cases[] = {
      {"sm", 1, 0},   {"SM ", 1, 0}, {"S M", 1, 0},  {"SOU", 82, 0}, {"DG", 14, 12}, {"dg", 14, 12},
      {"KOS", 22, 13}, {"bk", 37, 5}, {"HB", 38, 10}, {"AK", 50, 11}, {"XYZ", 83, 14}, {"", 83, 14},
      {"B", 83, 14},   {"SMXY", 7, 0}, {"JIV", 75, 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IndexDreviny(c.abbreviation), c.index) << c.abbreviation;
    EXPECT_EQ(SkupinaDreviny(c.abbreviation), c.group) << c.abbreviation;
  }
  // Look-ups say nothing, whatever they are given.
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST(KevSpecies, OldNumbers) {
  // An old number of 0 stays 0, while one that no row has, such as 7 or 100, gives 83. Both read
  // as three blanks, so the abbreviation alone cannot tell them apart.
  const struct {
    int oldNumber, index;
    const char* abbreviation;
  } cases[] = {{1, 1, "SM "}, {9, 7, "SMX"}, {7, 83, "   "}, {0, 0, "   "}, {99, 82, "SOU"}, {18, 14, "DG "}, {100, 83, "   "}};
  for (const auto& c : cases) {
    EXPECT_EQ(IndexZeStarehoKodu(c.oldNumber), c.index) << c.oldNumber;
    EXPECT_EQ(ZkratkaZeStarehoKodu(c.oldNumber), c.abbreviation) << c.oldNumber;
  }
  // In the other direction, the indexes 0 and 83, which lie outside the table, both give 0.
  EXPECT_EQ(StaryKodDreviny(7), 9);
  EXPECT_EQ(StaryKodDreviny(82), 99);
  EXPECT_EQ(StaryKodDreviny(0), 0);
  EXPECT_EQ(StaryKodDreviny(83), 0);
  // Every row's old number leads back to it.
  for (int i = 1; i <= kKevSpeciesCount; ++i) EXPECT_EQ(IndexZeStarehoKodu(StaryKodDreviny(i)), i);
}

TEST(KevSpecies, NormalisingATypedAbbreviation) {
  // Blanks go, letters are raised, and the rest is cut or padded to three characters: "b o"
  // becomes "BO ". With fewer than two characters left the user gets a message and the text stays
  // unpadded, as "B" or "".
  const struct {
    const char* typed;
    const char* result;
    bool complaint;
  } cases[] = {{"b o", "BO ", false}, {"sm", "SM ", false}, {"smxq", "SMX", false}, {"b", "B", true},
               {"", "", true},        {"  ", "", true},     {"Jd1", "JD1", false}};
  for (const auto& c : cases) {
    // New services for each case, so the count of shown messages starts at zero.
    ScopedHeadlessServices services;
    std::string text = c.typed;
    NormalizujZkratkuDreviny(text);
    EXPECT_EQ(text, c.result) << c.typed;
    ASSERT_EQ(services.ui.shown.size(), c.complaint ? 1u : 0u) << c.typed;
    if (c.complaint) {
      EXPECT_NE(services.ui.shown[0].text.find("Chybné zadání dřeviny"), std::string::npos);
    }
  }
  // Only the unaccented letters are raised; "ž" stays as it is.
  EXPECT_EQ(VelkymiPismeny("ab-Cž9"), "AB-Cž9");
}

// A thinning table whose values show which cell was read: 3 per decade,
// kind and stocking added in.
int32_t FakeThinning(int32_t kind, int32_t stocking, int32_t decade) {
  // Each argument leaves its own trace in the sum: kind 1, stocking 8 and decade 1 give 3 + 0 + 30
  // = 33. From decade 9 on the first term stays at 27.
  return 3 * std::min(decade, 9) + (kind == 2 ? 1 : 0) + (stocking < 10 ? 30 : 0);
}

// The thinning table is one setting shared by the whole program, so each test puts the fake in and
// hands the earlier one back. TearDown runs after a failed assertion too, which keeps the fake out
// of later tests.
class ThinningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetKevThinningTable();
    SetKevThinningTable(FakeThinning);
  }
  void TearDown() override { SetKevThinningTable(previous_); }
  KevThinningTable previous_ = nullptr;
};

TEST_F(ThinningTest, PercentageFromTheTable) {
  // From 20 years on the value lies between two decades: 37 years gives 6 + 0.7 * 3 = 8.1.
  // Rounding comes before the species adjustment, so birch at 35 years is 2 * 8 = 16 and not 2 *
  // 7.5 = 15. Birch at 95 years with stocking 8 would be 2 * 56 = 112 and stops at 100.
  const struct {
    const char* species;
    int stocking, age, share, remainder, siteIndex;
    char letter;
    bool spare;
    int percentage;
    const char* why;
  } cases[] = {
      {"SM", 10, 15, 100, 0, 20, 'S', false, 3, "below 20 years: decade 1 alone"},
      {"SM", 10, 19, 100, 0, 20, 'S', false, 3, "19 years is still decade 1"},
      {"SM", 12, 25, 100, 0, 20, 'S', false, 4, "half-way between decades 1 and 2: 4.5 to the even 4"},
      {"SM", 10, 35, 100, 0, 20, 'S', false, 8, "half-way between 2 and 3: 7.5 to the even 8"},
      {"SM", 10, 37, 100, 0, 20, 'S', false, 8, "seven tenths of the way: 8.1"},
      {"SM", 10, 100, 100, 0, 20, 'S', false, 27, "100 years reads decade 9 alone"},
      {"SM", 10, 140, 100, 0, 20, 'S', false, 27, "decades above 9 read as 9"},
      {"SM", 10, 15, 100, 0, 30, 'S', false, 4, "site index 24 or more: kind 2"},
      {"SM", 10, 15, 100, 0, 0, 'S', false, 4, "no site index, letter S: kind 2"},
      {"SM", 10, 15, 100, 0, 0, 'K', false, 3, "no site index, letter K: kind 1"},
      {"SM", 8, 15, 100, 0, 20, 'S', false, 33, "stocking below full"},
      {"KOS", 10, 50, 100, 0, 20, 'S', false, 99, "group 13 has no table"},
      {"XYZ", 10, 50, 10, 90, 20, 'S', true, 99, "not in the table: 99, never adjusted by index"},
      {"SM", 10, 35, 20, 80, 20, 'S', true, 2, "a spared admixture of spruce: a third"},
      {"SM", 10, 35, 20, 80, 20, 'S', false, 8, "not spared: unchanged"},
      {"BK", 10, 35, 20, 80, 20, 'S', true, 4, "beech spared: a half"},
      {"BR", 10, 35, 20, 80, 20, 'S', false, 16, "birch doubled"},
      {"BR", 8, 95, 20, 80, 20, 'S', false, 100, "doubled, at most 100"},
      {"BR", 10, 35, 25, 75, 20, 'S', false, 8, "a share of 25 is never adjusted"},
      {"BKS", 10, 35, 20, 80, 20, 'S', true, 8, "an index outside the lists: unchanged"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SpoctiN_ProcentoTV(c.species, c.stocking, c.age, c.share, c.remainder, c.siteIndex, c.letter, c.spare),
              c.percentage)
        << c.why;
}

TEST(KevSpeciesThinning, WithoutATableOnlySpeciesWithoutOneAnswer) {
  const KevThinningTable previous = GetKevThinningTable();
  // Group 13 is answered before the table is needed, so "KOS" works without one, while spruce has
  // to throw.
  SetKevThinningTable(nullptr);
  EXPECT_EQ(SpoctiN_ProcentoTV("KOS", 10, 50, 100, 0, 20, 'S', false), 99);
  EXPECT_THROW(SpoctiN_ProcentoTV("SM", 10, 50, 100, 0, 20, 'S', false), Exception);
  // There is no fixture here to restore the table. The checks above are EXPECT and not ASSERT, so
  // a failed one still reaches this line.
  SetKevThinningTable(previous);
}

TEST(KevStandHelpers, HundredthsAndEmptyDatasets) {
  const struct {
    double in, out;
  } cases[] = {{0.125, 0.12}, {0.375, 0.38}, {1.234, 1.23}, {-0.125, -0.12}, {2.0, 2.0}, {0.005, 0.0}};
  // Halves go to the even hundredth: 0.125 is 12.5 hundredths and gives 12, 0.375 is 37.5 and
  // gives 38. The sign changes nothing.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ZaokrouhliNaSetiny(c.in), c.out) << c.in;

  const std::string path = ::testing::TempDir() + "/kev-empty-or-closed.DB";
  TableFileContent content;
  content.Defs = {{"ID", FieldType::Integer}};
  WriteTableFile(path, content);
  Table t;
  t.SetTableName(path);
  // The table is not open yet, so this is the "closed" half of the question; the check after Open
  // is the "empty" half.
  EXPECT_TRUE(JePrazdnaNeboZavrena(t));
  t.Open();
  EXPECT_TRUE(JePrazdnaNeboZavrena(t));
  t.Append();
  t.FieldByName("ID").SetAsInteger(1);
  t.Post();
  EXPECT_FALSE(JePrazdnaNeboZavrena(t));
  t.Close();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace sulka
