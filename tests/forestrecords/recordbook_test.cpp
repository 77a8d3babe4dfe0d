#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordbook.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

class RecordBookTest : public ::testing::Test {
 protected:
  void SetUp() override { book = new TRadekLHEvidenceMN(); }
  void TearDown() override { book->Free(); }

  TRadekLHEvidence* AddRow(int rok, int mesic, int den, int vykon, int podVykon, double mnozstvi) {
    auto* r = new TRadekLHEvidence();
    book->SetNextElement(r);
    r->Rok = rok, r->Mesic = mesic, r->Den = den;
    r->Vykon = vykon, r->PodVykon = podVykon;
    r->Mnozstvi = mnozstvi;
    return r;
  }
  // Closing states of months 0 to 12.
  std::vector<int32_t> Closing(TMesicKurovceMN* m) {
    std::vector<int32_t> out;
    for (int i = 0; i < TMesicKurovceMN::kMesicu; ++i) out.push_back(m->Mesic(i)->KonecnyStav);
    return out;
  }

  ScopedHeadlessServices services;
  TRadekLHEvidenceMN* book = nullptr;
};

// One row of the asked year 2020 (or another) and where it counts.
struct BeetleCase {
  const char* name;
  int rok, mesic, den, vykon, podVykon;
  double mnozstvi;
  std::vector<int32_t> closing;  // months 0..12
  int increaseMonth = -1;        // the month whose increase grows, if any
  int32_t increase = 0;
};

class BarkBeetleTest : public RecordBookTest, public ::testing::WithParamInterface<BeetleCase> {};

TEST_P(BarkBeetleTest, MonthsOfTheYear) {
  const BeetleCase& c = GetParam();
  AddRow(c.rok, c.mesic, c.den, c.vykon, c.podVykon, c.mnozstvi);
  TMesicKurovceMN* m = book->MesiceKurovce(2020);
  EXPECT_EQ(m->Rok, 2020);
  EXPECT_EQ(Closing(m), c.closing);
  if (c.increaseMonth >= 0) {
    EXPECT_EQ(m->Mesic(c.increaseMonth)->Prirustek, c.increase);
  }
}

std::vector<int32_t> From(int month, int32_t value, int32_t before = 0) {
  std::vector<int32_t> v(13, before);
  for (int i = month; i < 13; ++i) v[i] = value;
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BarkBeetleTest,
    ::testing::Values(
        // The second half of March counts in April; 12.5 rounds to 12.
        BeetleCase{"LateMarchCountsInApril", 2020, 3, 16, 700, 0, 12.5, From(4, 12), 4, 12},
        BeetleCase{"EarlyMarchStaysInMarch", 2020, 3, 15, 700, 0, 13.5, From(3, 14), 3, 14},
        BeetleCase{"LateDecemberStaysInDecember", 2020, 12, 20, 700, 0, 5, From(12, 5), 12, 5},
        BeetleCase{"FellingDecreases", 2020, 6, 1, 111, 5, 7, From(6, -7)},
        BeetleCase{"OtherSubActivityIsNotFelling", 2020, 6, 1, 111, 4, 7, From(0, 0)},
        BeetleCase{"AnEarlierYearOpens", 2019, 6, 1, 111, 5, 3, From(0, -3)},
        BeetleCase{"AnEarlierYearIncrease", 2018, 6, 1, 700, 0, 4, From(0, 4)},
        BeetleCase{"ALaterYearIsIgnored", 2021, 6, 1, 700, 0, 4, From(0, 0)},
        // Month 0 counts into the opening state's increase, which no
        // closing state takes up.
        BeetleCase{"MonthZero", 2020, 0, 1, 700, 0, 4, From(0, 0), 0, 4},
        // A month outside the year has no slot and is left out.
        BeetleCase{"MonthThirteen", 2020, 13, 1, 700, 0, 4, From(0, 0)},
        BeetleCase{"MonthNegative", 2020, -2, 1, 700, 0, 4, From(0, 0)},
        BeetleCase{"MonthFarOutside", 2020, 100000, 20, 700, 0, 4, From(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordBookTest, TheMonthsAreComputedOncePerYear) {
  // Year 0 the first time: all zeros, nothing computed.
  AddRow(0, 5, 1, 700, 0, 9);
  EXPECT_EQ(Closing(book->MesiceKurovce(0)), std::vector<int32_t>(13, 0));

  AddRow(2020, 5, 1, 700, 0, 9);
  TMesicKurovceMN* m = book->MesiceKurovce(2020);
  EXPECT_EQ(Closing(m)[12], 9 + 9);
  // A change of the rows does not recompute the same year.
  AddRow(2020, 5, 1, 700, 0, 1);
  EXPECT_EQ(book->MesiceKurovce(2020), m);
  EXPECT_EQ(Closing(m)[12], 18);
  // Another year does.
  EXPECT_EQ(Closing(book->MesiceKurovce(2021))[0], 19);
}

TEST_F(RecordBookTest, MissingMonthsAreMadeAgainAndIndexesChecked) {
  TMesicKurovceMN* m = book->GetMesiceKurovce();
  EXPECT_EQ(m->GetCount(), 13);
  EXPECT_EQ(m->Mesic(-1), nullptr);
  EXPECT_EQ(m->Mesic(13), nullptr);
  // A script took months away: the balance still has all thirteen.
  m->FreeElementAt(12);
  m->FreeElementAt(0);
  AddRow(2020, 12, 1, 700, 0, 2);
  book->SpoctiMesiceKurovce(2020);
  EXPECT_EQ(m->GetCount(), 13);
  EXPECT_EQ(Closing(m), From(12, 2));
}

TEST_F(RecordBookTest, KeysOfARow) {
  TRadekLHEvidence* r = AddRow(2021, 3, 7, 111, 5, 0);
  r->ODD = 12;
  r->DIL = "A";
  r->POR = "1";
  r->SetPropertyText("PSK", "2/1");
  r->RokZadani = 2022, r->MesicZadani = 1, r->DenZadani = 2;
  r->ZadaniHodina = 13, r->ZadaniMinuta = 4, r->ZadaniVterina = 59;
  EXPECT_EQ(r->GetPropertyText("PSK"), " 2 / 1 ");
  // Without a storey of its own, the row's storey is the group text's first.
  EXPECT_EQ(r->GetPropertyText("ETAZ"), " 2 ");
  r->SetPropertyText("ETAZ", "3");
  EXPECT_EQ(r->GetPropertyText("ETAZ"), " 3 ");
  EXPECT_EQ(r->GetPropertyText("OddDilPorPskEt"), "  12A1 2 / 1  3 ");
  EXPECT_EQ(r->GetPropertyText("OddDilPorPskEtMinus"), "--12A1 2 / 1  3 ");
  r->ODD = 12345;
  EXPECT_EQ(r->GetPropertyText("OddDilPorPskEt"), "12345A1 2 / 1  3 ");
  EXPECT_EQ(r->GetPropertyText("VykPodvykDat"), "011100502021003007");
  EXPECT_EQ(r->GetPropertyText("RokMesicVykon"), "020210030111");
  EXPECT_EQ(r->GetPropertyText("CasZadani"), "02022001002013004059");
  EXPECT_EQ(r->GetPropertyText("Kod"), std::to_string(111 * 1000 + 5));
}

TEST_F(RecordBookTest, ActivityTextsComeFromTheBooksTable) {
  TRadekLHEvidence* r = AddRow(2021, 3, 7, 700, 1, 0);
  // In a book without an activity table.
  EXPECT_EQ(r->GetPropertyText("Srafa"), "*");
  EXPECT_EQ(r->GetPropertyText("NazevCinnosti"), "*zz1*700001");
  // Outside any book.
  Owned<TRadekLHEvidence> loose = MakeOwned<TRadekLHEvidence>();
  EXPECT_EQ(loose->GetPropertyText("Srafa"), "");
  EXPECT_EQ(loose->GetPropertyText("NazevCinnosti"), "");
}

}  // namespace
}  // namespace sulka
