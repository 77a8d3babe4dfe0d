// The storey's recomputations: stock from each row's entry mode, stocking
// and shares, felling volumes, shares from the stock with the question in
// doubtful cases, clearing the interventions and the species areas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groupfixture.h"

namespace sulka {
namespace {

// A storey of 2 ha in the group of 2 ha.
class RecomputeTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    e = AddStorey(psk, "1");
    e->ETAZ_PS = 2.0;
    e->ETAZ_PP = 2.0;
    e->ZAKM = 7;
  }
  // A row entered the given way ("0" share, "1" per hectare, "2" total,
  // "5" share taking the remainder) with a tabular stock per hectare.
  TDrevina* Row(const std::string& code, const char* mode, int zast, int tabHa, int zasHa = 0, int zasCel = 0) {
    TDrevina* d = AddSpecies(e, code);
    d->ZPZADZAS = mode;
    d->ZAST = zast;
    d->ZAS_TAB_HA = tabHa;
    d->DR_ZAS_HA = zasHa;
    d->DR_ZAS_CEL = zasCel;
    return d;
  }
  TEtaz* e = nullptr;
};

TEST_F(RecomputeTest, EntryKinds) {
  EXPECT_EQ(e->GetStockEntryKind(), 0);
  EXPECT_EQ(e->FindShareRemainderSpecies(), nullptr);
  TDrevina* a = Row("SM", "0", 60, 0);
  EXPECT_EQ(e->GetStockEntryKind(), 0);
  TDrevina* b = Row("BK", "1", 40, 0);
  EXPECT_EQ(e->GetStockEntryKind(), 2);
  a->ZPZADZAS = "2";
  EXPECT_EQ(e->GetStockEntryKind(), 1);
  // The remainder: a free share row first, then a share row, then any row;
  // the largest share, the first of equal ones.
  EXPECT_EQ(e->FindShareRemainderSpecies(), a);
  b->ZAST = 60;
  EXPECT_EQ(e->FindShareRemainderSpecies(), a);
  TDrevina* c = Row("JD", "0", 10, 0);
  EXPECT_EQ(e->FindShareRemainderSpecies(), c);
  TDrevina* d = Row("DB", "5", 5, 0);
  EXPECT_EQ(e->FindShareRemainderSpecies(), d);
}

TEST_F(RecomputeTest, RowsByShareKeepTheirShares) {
  TDrevina* a = Row("SM", "0", 60, 0, 111, 222);
  TDrevina* b = Row("BK", "0", 50, 0, 111, 222);
  e->RecomputeStock();
  EXPECT_EQ(a->ZAST, 60);
  EXPECT_EQ(b->ZAST, 50);
  EXPECT_EQ(e->ZAKM, 7);
  EXPECT_EQ(a->DR_ZAS_HA, a->GetVypoctenaDR_ZAS_HAzTabulek());
  EXPECT_EQ(a->DR_ZAS_CEL, a->GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS());
  EXPECT_TRUE(a->BylEditovan);
  EXPECT_TRUE(b->BylEditovan);
}

TEST_F(RecomputeTest, MixedStoreyOfTheKindThatStaysMixed) {
  e->M_Z_ZASOBY = 4;
  // 300 m3/ha of 400 tabular on 2 ha: 600 m3, reduced area 1.5 ha. The share
  // row without tabular stock counts 2 ha × 40 % = 0.8 ha.
  TDrevina* a = Row("SM", "1", 10, 400, 300);
  TDrevina* b = Row("BK", "0", 40, 0);
  e->RecomputeStock();
  EXPECT_EQ(a->DR_ZAS_CEL, 600);
  EXPECT_EQ(a->ZAST, 65);  // 1.5 / 2.3
  EXPECT_EQ(b->ZAST, 35);  // takes what is missing to 100
  EXPECT_EQ(b->DR_ZAS_HA, b->GetVypoctenaDR_ZAS_HAzTabulek());
  EXPECT_EQ(e->ZAKM, 7);
  EXPECT_EQ(a->GetZpZadZasT(), TZpZadZas::dleVsHA);
  EXPECT_EQ(b->GetZpZadZasT(), TZpZadZas::dleZast);
}

TEST_F(RecomputeTest, MixedStoreyTakesTheStoreysEntryMode) {
  e->M_Z_ZASOBY = 2;
  TDrevina* a = Row("SM", "1", 10, 400, 300);
  TDrevina* b = Row("BK", "0", 40, 0);
  e->RecomputeStock();
  EXPECT_EQ(b->GetZpZadZasT(), TZpZadZas::dleVsHA);
  EXPECT_EQ(e->ZAKM, 12);  // 2.3 ha reduced of 2 ha: 11.5, to the even 12
  EXPECT_EQ(a->ZAST, 65);
  EXPECT_EQ(b->ZAST, 35);
}

TEST_F(RecomputeTest, OneRowByTotal) {
  TDrevina* a = Row("SM", "2", 30, 400, 0, 600);
  e->RecomputeStock();
  EXPECT_EQ(a->DR_ZAS_HA, 300);
  EXPECT_EQ(e->ZAKM, 8);  // 7.5 to the even 8
  EXPECT_EQ(a->ZAST, 100);
}

TEST_F(RecomputeTest, MixedStoreyWithoutStockIsReported) {
  e->M_Z_ZASOBY = 4;
  TDrevina* a = Row("SM", "1", 30, 400, 0);
  Row("BK", "0", 40, 400);
  e->RecomputeStock();
  EXPECT_EQ(a->ZAST, 30);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("je zpusob zjištění zasob různý od 0, ale SumaZasoby =0"), std::string::npos);
}

TEST_F(RecomputeTest, AStoreyWithoutAreaIsLeftAlone) {
  for (double ps : {0.0, 0.0009}) {
    e->ETAZ_PS = ps;
    TDrevina* a = Row("SM" + std::to_string(static_cast<int>(ps * 10000)), "2", 30, 400, 5, 600);
    e->RecomputeStock();
    EXPECT_EQ(a->DR_ZAS_HA, 5);
    EXPECT_FALSE(a->BylEditovan);
  }
}

TEST_F(RecomputeTest, FellingVolumesFollowTheFellingArea) {
  struct Case {
    const char* name;
    const char* zpusob;
    double toP;
    TColor colour;  // of DR_TO; 0 for no field colours
    int expect;
  };
  int n = 0;
  for (Case c : {Case{"method 4 leaves the volumes", "4", 2.0, kClYellow, 9},
                 Case{"the whole group fells the whole stock", "", 2.0, 0, 600},
                 Case{"not when the user entered it", "", 2.0, kClAqua, 9},
                 Case{"part of the group: from the area", "", 0.5, kClYellow, 150}}) {
    SCOPED_TRACE(c.name);
    TEtaz* t = AddStorey(psk, std::to_string(2 + n++));
    t->TO_ZPUSOB = c.zpusob;
    t->TO_P = c.toP;
    TDrevina* d = AddSpecies(t, "SM");
    d->DR_ZAS_CEL = 600;
    d->DR_TO = 9;
    if (c.colour) Colour(d, "DR_TO", c.colour);
    t->RecomputeDR_TO();
    EXPECT_EQ(d->DR_TO, c.expect);
  }
}

TEST_F(RecomputeTest, TheFellingIncludingTheTbhArea) {
  e->TO_P = 1.0;
  e->TBH_P = 0.5;
  e->ProcentoTBH = 20;
  TDrevina* a = Row("SM", "1", 50, 400, 300);
  TDrevina* b = Row("BK", "1", 50, 400, 300);
  Colour(a, "DR_TO", kClYellow);
  Colour(b, "DR_TO", kClAqua);
  b->DR_TO = 5;
  e->ComputeDR_TOAfterTBH();
  EXPECT_EQ(a->DR_TO, 330);
  EXPECT_EQ(b->DR_TO, 5);
  EXPECT_TRUE(b->BylEditovan);
}

// Shares from the stock: a row the user entered keeps its share, the row of
// the remainder takes the difference, and the user is asked when that looks
// wrong.
struct ShareCase {
  const char* name;
  MsgResult answer;
  int expectT;     // the remainder row's share afterwards
  int expectUser;  // the user-entered row's share afterwards
  bool asked;
};

class ShareFromStockTest : public RecomputeTest, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareFromStockTest, NegativeRemainderIsAsked) {
  const ShareCase& c = GetParam();
  e->ETAZ_PP = 1.0;
  // The user entered 105 %; the free row's 3 % of 1 ha gives 3 % again, so
  // the sum is 108 and the free row would become 3 − 8 = −5.
  TDrevina* u = Row("SM", "0", 105, 0);
  Colour(u, "ZAST", kClAqua);
  TDrevina* t = Row("BK", "5", 3, 0);
  services.ui.QueueAnswer(c.answer);
  e->RecomputeZASTFromStock();
  EXPECT_EQ(t->ZAST, c.expectT);
  EXPECT_EQ(u->ZAST, c.expectUser);
  EXPECT_EQ(t->Volny, 3);
  EXPECT_EQ(u->Volny, 105);
  EXPECT_EQ(t->BylEditovan, c.answer == MsgResult::Yes);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), c.asked ? 1u : 0u);
  EXPECT_NE(shown[0].find("Po přepočtu bude zastoupení dřeviny BK záporné."), std::string::npos);
  EXPECT_NE(shown[0].find("Má se zastoupení přesto změnit?"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShareFromStockTest,
                         ::testing::Values(ShareCase{"No", MsgResult::No, 3, 105, true},
                                           ShareCase{"Yes", MsgResult::Yes, -5, 105, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecomputeTest, SharesFromTheStockWithoutAQuestion) {
  // 600 and 200 m3 of 400 tabular: 1.5 and 0.5 ha reduced, 75 and 25 %.
  TDrevina* a = Row("SM", "1", 50, 400, 0, 600);
  TDrevina* b = Row("BK", "1", 50, 400, 0, 200);
  Colour(a, "ZAST", kClWhite);
  e->RecomputeZASTFromStock();
  EXPECT_EQ(a->ZAST, 75);
  EXPECT_EQ(b->ZAST, 25);
  EXPECT_TRUE(a->BylEditovan);
  EXPECT_TRUE(Shown().empty());
  // A lone row without a code is left alone.
  TEtaz* t = AddStorey(psk, "2");
  TDrevina* blank = AddSpecies(t, "   ");
  blank->ZAST = 40;
  t->RecomputeZASTFromStock();
  EXPECT_EQ(blank->ZAST, 40);
}

TEST_F(RecomputeTest, ClearingTheInterventions) {
  e->TV_P = 1;
  e->TV_NAL = "2";
  e->TV_POC = 2;
  e->TO_P = 1;
  e->TO_NAL = "1";
  e->TO_ZPUSOB = "3";
  Colour(e, "TV_POC", kClAqua);
  Colour(e, "TO_P_KEV", kClAqua);
  TDrevina* a = Row("SM", "1", 100, 400, 300, 600);
  a->DR_TV = 40;
  a->N_ObjemHaTV = 20;
  a->DR_TO = 100;
  Colour(a, "DR_TO", kClAqua);
  e->ClearThinning();
  EXPECT_DOUBLE_EQ(e->TV_P, 0.0);
  EXPECT_EQ(e->TV_NAL, "");
  EXPECT_EQ(a->DR_TV, 0);
  EXPECT_EQ(a->N_ObjemHaTV, 0);
  EXPECT_EQ(e->GetBarvaVlastnosti("TV_POC"), kClInfoBk);
  a->BylEditovan = false;
  e->ClearRegenerationFelling();
  EXPECT_DOUBLE_EQ(e->TO_P, 0.0);
  EXPECT_EQ(e->TO_ZPUSOB, "");
  EXPECT_EQ(a->DR_TO, 0);
  EXPECT_TRUE(a->BylEditovan);
  EXPECT_EQ(a->GetBarvaVlastnosti("DR_TO"), kClInfoBk);
  EXPECT_EQ(e->GetBarvaVlastnosti("TO_P_KEV"), kClInfoBk);
}

TEST_F(RecomputeTest, SpeciesAreasAddUpToTheStoreyArea) {
  struct Case {
    double pp;
    std::vector<int> shares;
    std::vector<double> expect;
  };
  int n = 0;
  for (const Case& c : {Case{1.0, {33, 33, 33}, {0.34, 0.33, 0.33}}, Case{2.0, {70, 30}, {1.4, 0.6}},
                        Case{0.0, {50, 50}, {0.0, 0.0}}}) {
    TEtaz* t = AddStorey(psk, std::to_string(2 + n++));
    t->ETAZ_PP = c.pp;
    std::vector<TDrevina*> rows;
    for (int s : c.shares) {
      rows.push_back(AddSpecies(t, "D" + std::to_string(rows.size())));
      rows.back()->ZAST = s;
    }
    t->GetDrevinaMN()->ComputePLOCHA_DREVINY();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i]->PLOCHA_DREVINY, c.expect[i], 1e-9) << i;
  }
  TEtaz* empty = AddStorey(psk, "9");
  empty->GetDrevinaMN()->ComputePLOCHA_DREVINY();
}

TEST_F(RecomputeTest, AGroupAreaChangeRecomputesTheStock) {
  TDrevina* a = Row("SM", "1", 100, 400, 300, 600);
  psk->SetPSK_P_KEV(3.0);
  EXPECT_DOUBLE_EQ(e->ETAZ_PS, 3.0);
  EXPECT_EQ(a->DR_ZAS_CEL, 900);
}

}  // namespace
}  // namespace sulka
