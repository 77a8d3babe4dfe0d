#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/records/model/conditioncache.h"
#include "forestdata/records/model/mgmtsetsinternal.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "drevina_fixture.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

// --- the vote ---------------------------------------------------------------------------

TEST(HsVote, ChoosesByMainTotalThenBySumBelowFifty) {
  struct Row {
    int32_t main;
    std::optional<int32_t> supporting;  // none: the supporting look-up failed
    int32_t share;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    int32_t expected;
  };
  std::vector<Row> many;  // 25 sets of 1 % each, then one set with the majority
  for (int32_t n = 1; n <= 25; ++n) many.push_back({100 + n, std::nullopt, 1});
  many.push_back({500, std::nullopt, 75});
  const Case cases[] = {
      {"A 60 for 21, B 40 for 33", {{21, {}, 60}, {33, {}, 40}}, 21},
      {"45/35/20 for 21/33/33", {{21, {}, 45}, {33, {}, 35}, {33, {}, 20}}, 33},
      {"40/40/20, C supports 33", {{21, {}, 40}, {33, {}, 40}, {41, 33, 20}}, 33},
      {"equal sums: a later greater main total wins",
       {{21, {}, 30}, {33, {}, 40}, {45, 21, 20}, {46, 33, 10}}, 33},
      {"equal sums: else the first", {{21, {}, 40}, {33, {}, 30}, {45, 33, 20}, {46, 21, 10}}, 21},
      {"every look-up failed", {{-1, {}, 60}, {-1, {}, 40}}, -1},
      {"more sets than the old 21 slots", many, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgmtsets::HsVote vote;
    for (const Row& r : c.rows) {
      vote.AddMain(r.main, r.share);
      if (r.supporting) vote.AddSupporting(*r.supporting, r.share);
    }
    EXPECT_EQ(vote.Choice(), c.expected);
  }
}

TEST(HsVote, GrowsPastTwentyOneSets) {
  mgmtsets::HsVote vote;
  for (int32_t n = 1; n <= 40; ++n) vote.AddMain(n, 1);
  EXPECT_EQ(vote.SlotCount(), 40u);
  vote.AddMain(40, 60);
  EXPECT_EQ(vote.Choice(), 40);
}

// --- the storey against plan-setting tables ----------------------------------------------

class MgmtSetTest : public SpeciesTest {
 protected:
  void SetUp() override {
    SpeciesTest::SetUp();
    por = lhc->GetPorostKdyzJe();
    skupina->LT = "3K1";
    etaz->ZAKM = 8;
    etaz->ChybaHSDlePhs.clear();
  }
  void TearDown() override {
    SetPocitatHSdleKolbetPostaru(true);
    SpeciesTest::TearDown();
  }

  TCiselFenra* PlanSet() {
    if (!planSet_) {
      planSet_ = new TCiselFenra();
      planSet_->SetName("CiselFenra");
      lhc->TOwnerEntity::SetNextElement(planSet_);
    }
    return planSet_;
  }
  // Forest types: column 0 is 3K1 (and 3K), column 1 is 5B.
  void ForestTypes() {
    auto* row = new TLesTypPhs();
    row->SlLesTyp[0] = "3K1";
    row->SlLesTyp[1] = "5B";
    PlanSet()->LTPhsMN->SetNextElement(row);
  }
  // The management set of row number n in column 0.
  void SetRow(int32_t n, const std::string& set) {
    auto* row = new THospSoubPhs();
    row->CisRad1 = n;
    row->SlHospSoub[0] = set;
    PlanSet()->HsPhsMN->SetNextElement(row);
  }
  TDrKtgPhs* CategoryRow(int32_t n, const std::string& ktgZvlSt, const std::string& species,
                         const std::string& supporting = {}, const std::string& condition = {}) {
    auto* row = new TDrKtgPhs();
    row->CisRadku = n;
    row->Ktg_ZvlSt = ktgZvlSt;
    row->ZkrDrev = species;
    row->DrevPodpur = supporting;
    row->SpecPodminka = condition;
    PlanSet()->DrKtgPhsMN->SetNextElement(row);
    return row;
  }
  void Categories(const std::string& list) { por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu(list); }
  void Statuses(const std::string& list) { por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu(list); }
  TDrevina* Share(const std::string& code, int32_t zast) {
    TDrevina* d = Species(code);
    d->ZAST = zast;
    return d;
  }
  Table* MelDrev(const std::vector<std::vector<std::string>>& rows) {
    static int n = 0;
    return MakeCodeTable(CodeTable::TB_Mel_Drev, "meldrev" + std::to_string(++n) + ".db",
                         {{"Cislo_HS", FieldType::Integer, 0},
                          {"Mel_DR1", FieldType::String, 3},
                          {"LT", FieldType::String, 40},
                          {"MZD", FieldType::Integer, 0},
                          {"Mel_dr2", FieldType::String, 3}},
                         rows, "Cislo_HS;Mel_DR1");
  }

  TPorost* por = nullptr;

 private:
  TCiselFenra* planSet_ = nullptr;
};

TEST_F(MgmtSetTest, CategoryTextVoteFromTheTables) {
  ForestTypes();
  Categories("10");
  CategoryRow(1, "10", "SM");
  CategoryRow(2, "10", "BK,JD");
  CategoryRow(3, "10", "DB");
  CategoryRow(1, "10", "", "DB");  // DB supports the set of row 1
  SetRow(1, "21");
  SetRow(2, "33");
  SetRow(3, "41");
  struct Case {
    std::vector<std::pair<std::string, int32_t>> species;
    int32_t expected;
  };
  const Case cases[] = {
      {{{"SM", 60}, {"BK", 40}}, 21},
      {{{"SM", 45}, {"BK", 35}, {"JD", 20}}, 33},
      {{{"SM", 40}, {"BK", 40}, {"DB", 20}}, 21},  // below 50: 21 has 40 + 20
  };
  for (const Case& c : cases) {
    etaz->GetDrevinaMN()->FreeAllElements();
    for (const auto& [code, share] : c.species) Share(code, share);
    EXPECT_EQ(etaz->GetHSdleKolbetNas(), c.expected) << c.species.size();
  }
  // Without species rows the afforestation rows vote with their shares.
  etaz->GetDrevinaMN()->FreeAllElements();
  for (auto [code, share] : std::vector<std::pair<std::string, int32_t>>{{"SM", 30}, {"BK", 70}}) {
    auto* z = new TZalesneni();
    etaz->GetZalesneniMN()->SetNextElement(z);
    z->SetZAL_DR(code);
    z->ZAL_DR_P = share;
  }
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 33);
}

TEST_F(MgmtSetTest, CategoryTextFallsBackToTheSingleStatusesAndCategories) {
  ForestTypes();
  Categories("10/30");
  Statuses("55/56");
  CategoryRow(1, "30:56", "SM");  // fits only the sixth attempt
  CategoryRow(2, "10:56", "SM");  // fits the fourth
  SetRow(1, "21");
  SetRow(2, "22");
  Share("SM", 100);
  // "10/30:55/56", "10/30:55", "10/30:56" and "10/30" fit no row; with the
  // first category, "10:55" neither, "10:56" gives row 2.
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 22);
  // A row's list changed since: read again, and "30:56" of the sixth
  // attempt decides.
  PlanSet()->DrKtgPhsMN->GetElement(1)->As<TDrKtgPhs>()->Ktg_ZvlSt = "99";
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 21);
}

TEST_F(MgmtSetTest, DerivationErrorsAreToldOrCollected) {
  ForestTypes();
  Categories("10");
  SetRow(1, "21");
  // Neither species nor afforestation rows: 0 and the designation told.
  EXPECT_EQ(etaz->GetHSdleKolbetNasStary(), 0);
  std::vector<std::string> told = Protocol();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], etaz->GetCeleOznaceni() + " : ");
  // A species without a row: the error goes into ChybaHSDlePhs when asked.
  Share("SM", 100);
  etaz->ChybaHSDlePhs = "ZAPIS CHYBU";
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 0);
  EXPECT_EQ(etaz->ChybaHSDlePhs, "Pro drevinu \"SM\" a kategorii \"10\" jsem v KolBet nenašel odpovídající řádek. ");
  // An unknown forest type.
  CategoryRow(1, "10", "SM");
  skupina->LT = "9Z";
  etaz->ChybaHSDlePhs = "ZAPIS CHYBU";
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 0);
  EXPECT_EQ(etaz->ChybaHSDlePhs, "Lesni typ \"9Z\" neni v KOLBet. ");
  // A set number above 9999.
  skupina->LT = "3K1";
  PlanSet()->HsPhsMN->FreeAllElements();
  SetRow(1, "12345");
  etaz->ChybaHSDlePhs = "ZAPIS CHYBU";
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 0);
  EXPECT_EQ(etaz->ChybaHSDlePhs, "  Hosp.soub=12345. Příliš vysoké číslo. ");
}

TEST_F(MgmtSetTest, RowTestsTogether) {
  SetPocitatHSdleKolbetPostaru(false);
  TDrKtgPhs* row = CategoryRow(1, "10/30:55", "SM");
  struct Case {
    const char* categories;
    const char* statuses;
    const char* species;
    bool supporting;
    bool expected;
  };
  const Case cases[] = {
      {"30", "55", "SM", false, true},
      {"10", "", "SM", false, false},      // the status 55 is missing
      {"10/40", "55/60", "SM", false, true},
      {"40", "55", "SM", false, false},    // no listed category
      {"30", "55", "BK", false, false},    // not in the main list
      {"30", "55", "SM", true, false},     // nor in the supporting one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.categories) + ":" + c.statuses + " " + c.species);
    Categories(c.categories);
    Statuses(c.statuses);
    EXPECT_EQ(etaz->MatchDrKtgRowTogether(row, c.species, c.supporting), c.expected);
  }
}

TEST_F(MgmtSetTest, RowTestsSeparate) {
  struct Case {
    const char* name;
    const char* ktg;
    const char* zvlSt;
    TDrKtgPhs::Ochrana which;
    const char* protection;
    const char* categories;
    int32_t poKod;
    std::vector<int32_t> evl;
    bool expected;
  };
  using O = TDrKtgPhs::Ochrana;
  const Case cases[] = {
      {"every listed category must be there", "10/30", "", O::PO, "", "10", 0, {}, false},
      {"both categories there", "10/30", "", O::PO, "", "10/30", 0, {}, true},
      {"PO V without a bird area", "10", "", O::PO, "V", "10", 0, {}, false},
      {"PO V with one", "10", "", O::PO, "V", "10", 7, {}, true},
      {"PO number must be the code", "10", "", O::PO, "7", "10", 8, {}, false},
      {"EVL V without a code", "10", "", O::EVL, "V", "10", 0, {}, false},
      {"EVL V with a code", "10", "", O::EVL, "V", "10", 0, {1234}, true},
      {"EVL numbers: every one there", "10", "", O::EVL, "12/15", "10", 0, {15, 12, 7}, true},
      {"EVL numbers: one missing", "10", "", O::EVL, "12/15", "10", 0, {15}, false},
      {"status must be there", "10", "55", O::PO, "", "10", 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanSet()->DrKtgPhsMN->FreeAllElements();
    TDrKtgPhs* row = CategoryRow(1, "", "SM");
    row->KtgPhs = c.ktg;
    row->ZvlStPHS = c.zvlSt;
    ASSERT_TRUE(row->SetOchrana(c.which, c.protection));
    Categories(c.categories);
    Statuses("");
    skupina->PO_KOD = c.poKod;
    skupina->GetEVL_KODmn()->FreeAllElements();
    std::string evl;
    for (int32_t n : c.evl) evl += (evl.empty() ? "" : "/") + std::to_string(n);
    if (!evl.empty()) skupina->SetEVL_KODLom(evl);
    EXPECT_EQ(etaz->MatchDrKtgRowSeparate(row, "SM", false), c.expected);
  }
}

TEST_F(MgmtSetTest, RowTestDerivationTakesTheLastPassingRow) {
  SetPocitatHSdleKolbetPostaru(false);
  ForestTypes();
  Categories("10");
  CategoryRow(1, "10", "SM");
  CategoryRow(2, "10", "SM");
  SetRow(1, "21");
  SetRow(2, "22");
  Share("SM", 100);
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 22);
  // The last row gone, the other one decides; a new last row takes over.
  PlanSet()->DrKtgPhsMN->GetElement(1)->Free();
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 21);
  CategoryRow(2, "10", "SM");
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 22);
  // Separate columns: the row tests read KtgPhs, not Ktg_ZvlSt.
  PlanSet()->DrKtgPhsMN->SetKTGaZvlStDohromady(false);
  auto* rows = PlanSet()->DrKtgPhsMN.get();
  rows->GetElement(0)->As<TDrKtgPhs>()->KtgPhs = "10";
  rows->GetElement(1)->As<TDrKtgPhs>()->KtgPhs = "10/30";
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 21);
  // No row fits: the error text of the row tests.
  Categories("40");
  etaz->ChybaHSDlePhs = "ZAPIS CHYBU";
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 0);
  EXPECT_EQ(etaz->ChybaHSDlePhs,
            "V KOLBET jsem nenašel odpovídající řádek pro kategorii, zvl.st. a ochranu přírody. ");
}

TEST_F(MgmtSetTest, SpecialConditionsDecideAndAreCompiledOnce) {
  ForestTypes();
  Categories("10");
  CategoryRow(1, "10", "SM,BK,JD,DB");
  CategoryRow(2, "10", "SM,BK,JD,DB", "", "ZAKM > 5");
  SetRow(1, "21");
  SetRow(2, "22");
  for (const char* code : {"SM", "BK", "JD", "DB"}) Share(code, 25);
  for (bool byRows : {false, true}) {
    SCOPED_TRACE(byRows);
    SetPocitatHSdleKolbetPostaru(!byRows);
    etaz->ZAKM = 8;
    EXPECT_EQ(etaz->GetHSdleKolbetNas(), 22);
    const size_t compiled = ConditionCompilations();
    etaz->ZAKM = 3;  // the condition fails: the earlier row
    EXPECT_EQ(etaz->GetHSdleKolbetNas(), 21);
    etaz->ZAKM = 8;
    EXPECT_EQ(etaz->GetHSdleKolbetNas(), 22);
    EXPECT_EQ(ConditionCompilations(), compiled) << "the text was compiled again";
  }
  // A changed text is compiled anew and decides from then on.
  PlanSet()->DrKtgPhsMN->GetElement(1)->As<TDrKtgPhs>()->SpecPodminka = "ZAKM > 9";
  const size_t before = ConditionCompilations();
  EXPECT_EQ(etaz->GetHSdleKolbetNas(), 21);
  EXPECT_EQ(ConditionCompilations(), before + 1);
}

TEST_F(MgmtSetTest, ConditionLeaseNestsAndReportsBadTexts) {
  ConditionLease outer("ZAKM > 5");
  {
    ConditionLease inner("ZAKM > 5");  // the same text while the first is in use
    EXPECT_NE(inner.Get(), outer.Get());
  }
  ConditionLease again("ZAKM > 5");
  EXPECT_NE(again.Get(), outer.Get());
  EXPECT_THROW(ConditionLease("ZAKM >"), Exception);
  EXPECT_THROW(ConditionLease("ZAKM >"), Exception);  // not cached as a good text
}

// --- the minimum share ----------------------------------------------------------------------

TEST_F(MgmtSetTest, MusiBytMZDByMode) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t vek;
    double toP;
    int32_t pocObnovy;
    bool bare;  // no species, ZAL_DRUH 1
    double etazPs;
    int32_t mzd;
    bool expected;
    const char* xml;
  };
  const Case cases[] = {
      {"older than 80", 0, 81, 0, 0, false, 1, 10, true, "10"},
      {"80, nothing else", 0, 80, 0, 0, false, 1, 10, false, ""},
      {"regeneration felling", 0, 50, 0.005, 0, false, 1, -1, true, "0"},
      {"regeneration age", 1, 75, 0, 71, false, 1, 5, true, "5"},
      {"bare land, mode 0", 0, 0, 0, 0, true, 0.05, -1, true, "0"},
      {"bare land below 0.081 ha without MZD", 2, 0, 0, 0, true, 0.05, -1, false, ""},
      {"bare land below 0.081 ha with MZD", 2, 0, 0, 0, true, 0.05, 20, true, "20"},
      {"bare land from 0.081 ha", 2, 0, 0, 0, true, 0.081, -1, true, "0"},
      {"mode 2 older than 80", 2, 90, 0, 0, false, 1, 30, true, "30"},
      {"mode 2 regeneration age", 2, 75, 0, 71, false, 1, 30, true, "30"},
      {"other mode", 3, 120, 1, 0, false, 1, 30, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lhc->ZpusobVyplneniPovinnehoMZD = c.mode;
    etaz->GetDrevinaMN()->FreeAllElements();
    if (!c.bare) Share("SM", 100);
    etaz->ZalDruh = c.bare ? "1" : "-";
    etaz->VEK = c.vek;
    etaz->TO_P = c.toP;
    etaz->POC_OBNOVY = c.pocObnovy;
    etaz->ETAZ_PS = c.etazPs;
    etaz->MZD = c.mzd;
    EXPECT_EQ(etaz->GetJeHolina(), c.bare);
    EXPECT_EQ(etaz->GetMusiBytMZD(), c.expected);
    EXPECT_EQ(etaz->GetMZD_xml(), c.xml);
  }
}

TEST_F(MgmtSetTest, ModeOneCountsTheRegenerationPercentage) {
  Share("SM", 100);
  etaz->VEK = 75;
  etaz->OBMYTI = 80;
  etaz->OBN_DOBA = 20;
  ASSERT_GT(etaz->GetPROC_HS(), 0);
  lhc->ZpusobVyplneniPovinnehoMZD = 0;
  EXPECT_FALSE(etaz->GetMusiBytMZD());
  lhc->ZpusobVyplneniPovinnehoMZD = 1;
  EXPECT_TRUE(etaz->GetMusiBytMZD());
}

TEST_F(MgmtSetTest, ModeTwoFollowsTheSetsPermissionBelowEighty) {
  Share("SM", 100);
  lhc->ZpusobVyplneniPovinnehoMZD = 2;
  etaz->HS = 21;
  etaz->VEK = 75;
  etaz->POC_OBNOVY = 71;
  auto* row = new TCisHs();
  row->CISLO_HS = 21;
  row->PovolenaTezbaPod80DleObmyti = "N";
  PlanSet()->CisHsMN->SetNextElement(row);
  EXPECT_FALSE(etaz->GetMusiBytMZD());
  row->PovolenaTezbaPod80DleObmyti = "A";
  EXPECT_TRUE(etaz->GetMusiBytMZD());
}

TEST_F(MgmtSetTest, MZDForms) {
  etaz->MZD = -1;
  EXPECT_EQ(etaz->GetMZDi(), 0);
  EXPECT_EQ(etaz->GetMZDs(), "");
  etaz->SetMZDs("25");
  EXPECT_EQ(etaz->MZD, 25);
  EXPECT_THROW(etaz->SetMZDs("2x"), EConvertError);
  EXPECT_EQ(etaz->MZD, 25);
  etaz->SetPropertyText("MZDs", "");
  EXPECT_EQ(etaz->MZD, -1);
  etaz->SetPropertyInteger("MZDi", 12);
  EXPECT_EQ(etaz->GetPropertyText("MZDs"), "12");
}

TEST_F(MgmtSetTest, MinimumShareFromTheTablePerPass) {
  Share("SM", 100);
  etaz->HS = 21;
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    int32_t mzd;
    std::string all;
  };
  const Case cases[] = {
      {"the forest type listed", {{"21", "BK", "3K1 3K2", "20", "JD"}, {"21", "DB", "X", "30", ""}}, 20, "BK,JD,DB"},
      {"its group with a blank", {{"21", "BK", "3K ", "25", ""}, {"21", "DB", "X", "30", "LP"}}, 25, "BK,DB,LP"},
      {"any forest type", {{"21", "BK", "5B", "25", ""}, {"21", "DB", " X ", "30", ""}}, 30, "DB"},
      {"the last row of a pass", {{"21", "BK", "3K1", "20", ""}, {"21", "DB", "3K1", "22", ""}}, 22, "BK,DB"},
      {"another set only", {{"33", "BK", "3K1", "20", ""}}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MelDrev(c.rows);
    EXPECT_EQ(etaz->GetMZDDleHS(), c.mzd);
    EXPECT_EQ(etaz->GetVsechnyMZDr(), c.all);
  }
}

TEST_F(MgmtSetTest, MinimumShareFallsBackToTheBuiltInTable) {
  Share("SM", 60);
  Share("BK", 40);
  MelDrev({});
  EXPECT_EQ(etaz->GetDrevinaSMaxZast(), "SM");
  EXPECT_EQ(etaz->GetMZDDleHS(), FindMzdForHs("3K1", "SM").MinPodil);
  EXPECT_EQ(etaz->GetVsechnyMZDr(), "");
}

TEST_F(MgmtSetTest, MainSpeciesAndAfforestationShares) {
  EXPECT_EQ(etaz->GetDrevinaSMaxZast(), "xxx");
  EXPECT_EQ(etaz->GetMZDzeZales(), 100);
  auto* z = new TZalesneni();
  etaz->GetZalesneniMN()->SetNextElement(z);
  z->SetZAL_DR("BK");
  z->ZAL_DR_P = 30;
  EXPECT_EQ(etaz->GetDrevinaSMaxZast(), "BK");
  Share("SM", 40);
  Share("JD", 40);
  EXPECT_EQ(etaz->GetDrevinaSMaxZast(), "SM");
}

TEST_F(MgmtSetTest, SetTextsFromTheListOrTheCodeTable) {
  struct Case {
    const char* sestDto;
    bool expected;
  };
  const Case cases[] = {{"N", false}, {"", true}, {"n", true}, {"A", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sestDto);
    MakeCodeTable(CodeTable::Tb_HS, std::string("hs") + std::to_string(c.expected) + c.sestDto + ".db",
                  {{"CISLO_HS", FieldType::String, 5}, {"NAZEV_HS", FieldType::String, 30},
                   {"SEST_DTO", FieldType::String, 1}},
                  {{"21", "kyselá stanoviště", c.sestDto}});
    etaz->HS = 21;
    EXPECT_EQ(etaz->GetHS_JdeDoSestavDTO(), c.expected);
    EXPECT_EQ(etaz->GetHS_nazev(), "kyselá stanoviště");
  }
  EXPECT_EQ(etaz->GetzasahDlePHS(), "neni CiselFenra");
  auto* row = new TCisHs();
  row->CISLO_HS = 21;
  row->NAZEV_HS = "z plánu";
  row->ODVOZ_TEZ = "I";
  PlanSet()->CisHsMN->SetNextElement(row);
  EXPECT_EQ(etaz->GetHS_nazev(), "z plánu");
  EXPECT_EQ(etaz->GetODVOZ_TEZzHS(), "I");
  EXPECT_EQ(PlanSet()->CisHsMN->GetAktualniPrvek(), row);
  EXPECT_EQ(etaz->GetzasahDlePHS(), PlanSet()->GetCisHsValue(21, etaz->VEK));
  etaz->HS = 22;
  EXPECT_EQ(etaz->GetODVOZ_TEZzHS(), "D");
  EXPECT_EQ(PlanSet()->CisHsMN->GetAktualniPrvek(), nullptr);
}

TEST_F(MgmtSetTest, BareLandAndRegenerationPlan) {
  struct Case {
    const char* name;
    int32_t vek;
    double toP;
    const char* toDuvod;
    int32_t drTo;
    bool expected;
  };
  const Case cases[] = {
      {"nothing", 50, 0, "", 0, false},
      {"young with a felling area", 50, 0.002, "", 0, true},
      {"young with a felling volume", 50, 0, "", 10, true},
      {"old with a small area", 90, 0.5, "", 10, false},
      {"old with a large area", 90, 1.002, "", 0, true},
      {"reason 3", 90, 0, "3", 0, true},
      {"reason 7", 90, 0, "7", 0, false},
  };
  TDrevina* d = Share("SM", 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    etaz->VEK = c.vek;
    etaz->TO_P = c.toP;
    etaz->TO_DUVOD = c.toDuvod;
    d->DR_TO = c.drTo;
    EXPECT_EQ(etaz->GetMusiBytDTO(), c.expected);
  }
  EXPECT_FALSE(etaz->GetJeHolina());  // a species row
  etaz->GetDrevinaMN()->FreeAllElements();
  etaz->VEK = 0;
  for (const char* kind : {"1", "4"}) {
    etaz->ZalDruh = kind;
    EXPECT_TRUE(etaz->GetJeHolina()) << kind;
  }
  etaz->ZalDruh = "2";
  EXPECT_FALSE(etaz->GetJeHolina());
}

}  // namespace
}  // namespace sulka::testing
