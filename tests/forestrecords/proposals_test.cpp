// The computing and proposing actions of the rule vocabulary, run the way
// a data-entry rule runs them: the action's name written on a vocabulary
// bound to the unit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/conditioncache.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/proposalrules.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "drevina_fixture.h"
#include "support/core/scriptworld.h"

namespace sulka::testing {
namespace {

using proposals::AdjustThinningPercent;

// --- the arithmetic ------------------------------------------------------------------

TEST(ProposalRules, AdmixedSpeciesThinningIsAdjustedByGroup) {
  struct Case {
    const char* code;
    int32_t percent, zast;
    bool reduce;
    int32_t expected;
  };
  const Case cases[] = {
      {"SM", 30, 20, true, 10},    // a conifer to a third
      {"BK", 25, 20, true, 12},    // a valuable broadleaf halved
      {"BR", 60, 20, true, 100},   // doubled, then capped
      {"BR", 30, 20, false, 60},   // doubled whatever the switch
      {"SM", 30, 25, true, 30},    // a share of 25 % keeps the table's value
      {"BK", 25, 40, true, 25},
      {"SM", 30, 20, false, 30},   // valuable admixtures not spared
      {"BK", 25, 20, false, 25},
      {"KOS", 40, 10, true, 40},   // others unchanged
      {"XYZ", 40, 10, true, 40},   // a code outside the table
      {"sm ", 30, 20, true, 10},   // blanks and case of a stored code
      {"BR", 0, 20, true, 0},      // nothing to adjust
      {"BR", -5, 20, true, -5},
      {"MK", 1000000000, 5, true, 100},  // no overflow on a broken value
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdjustThinningPercent(c.code, c.percent, c.zast, c.reduce), c.expected)
        << c.code << " " << c.percent << " " << c.zast << " " << c.reduce;
}

TEST(ProposalRules, FellingAreaAndGuardedDivisions) {
  EXPECT_DOUBLE_EQ(proposals::ProposedFellingArea(25, 0.5), 0.12);  // Round(12.5) = 12
  EXPECT_DOUBLE_EQ(proposals::ProposedFellingArea(35, 0.5), 0.18);  // Round(17.5) = 18
  EXPECT_DOUBLE_EQ(proposals::ProposedFellingArea(0, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(proposals::ProposedFellingArea(-3, 0.7), 0.7);
  struct Ratio {
    double a, b, least;
    int32_t expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Ratio ratios[] = {
      {250, 2, 0, 125}, {5, 2, 0, 2}, {7, 2, 0, 4}, {100, 0, 0, 0}, {100, -1, 0, 0}, {100, 0.0005, 0.001, 0},
      {100, nan, 0, 0}, {nan, 2, 0, 0}, {1e12, 1e-3, 0, 0},
  };
  for (const Ratio& r : ratios)
    EXPECT_EQ(proposals::RoundedRatio(r.a, r.b, r.least), r.expected) << r.a << " / " << r.b;
  EXPECT_EQ(proposals::SafeRound(std::numeric_limits<double>::infinity()), 0);
}

TEST(ProposalRules, TheSpecialConditionsVoteForAManagementSet) {
  using Row = proposals::SpecialConditionShare;
  struct Case {
    std::vector<Row> rows;
    int32_t expected;
  };
  const Case cases[] = {
      {{}, 41},                                       // no rows: the derived set stays
      {{{30, 20, 51}, {10, 20, 52}}, 51},            // above its minimum
      {{{30, 20, 51}, {25, 20, 52}}, 52},            // both above: the last decides
      {{{30, 30, 51}, {10, 20, 52}}, 41},            // none above, the largest below 50
      {{{60, 70, 51}, {60, 70, 52}}, 51},            // none above: the first of the largest
      {{{50, 50, 51}, {40, 70, 52}}, 51},            // 50 is enough for the largest
      {{{49, 50, 51}}, 41},
  };
  for (const Case& c : cases) EXPECT_EQ(proposals::HsFromSpecialConditions(c.rows, 41), c.expected);
}

// --- the actions on a unit ---------------------------------------------------------------

class ProposalTest : public SpeciesTest {
 protected:
  void SetUp() override {
    SpeciesTest::SetUp();
    skupina->Plocha = 2.0;
    etaz->ETAZ_PS = 2.0;
    etaz->VEK = 30;
    etaz->ZAKM = 7;
  }
  void TearDown() override {
    SetProbirkyZTabulky(false);
    SetZasetrovatHodnotnePrimesy(false);
    SpeciesTest::TearDown();
  }
  // Runs the action by its name, as a rule does.
  void Act(const char* action) {
    TLHCPrezCele v(lhc);
    const PropInfo* p = TLHCPrezCele::StaticClass().FindProp(action);
    ASSERT_TRUE(p && p->SetOrd) << action;
    p->SetOrd(v, 1);
  }
  TCiselFenra* PlanSet() {
    if (!planSet_) {
      planSet_ = new TCiselFenra();
      planSet_->SetName("CiselFenra");
      lhc->TOwnerEntity::SetNextElement(planSet_);
    }
    return planSet_;
  }
  TProbirkaPhs* ThinningRow(const std::string& species, int32_t percent, const std::string& when = "VZDY") {
    auto* row = new TProbirkaPhs();
    PlanSet()->ProbirkaPhsMN->SetNextElement(row);
    row->Drevina = species;
    row->Podminka = when;
    row->ProcTV.fill(percent);
    return row;
  }
  TCisHs* ManagementSet(int32_t cislo, int32_t hospZp, int32_t obmyti, int32_t obnDoba) {
    auto* row = new TCisHs();
    PlanSet()->CisHsMN->SetNextElement(row);
    row->CISLO_HS = cislo;
    row->HOSP_ZP = hospZp;
    row->OBMYTI = obmyti;
    row->OBN_DOBA = obnDoba;
    return row;
  }
  TDrevina* Stocked(const std::string& code, int32_t zast, int32_t perHa, int32_t total) {
    TDrevina* d = Species(code);
    d->ZAST = zast;
    d->DR_ZAS_HA = perHa;
    d->DR_ZAS_CEL = total;
    return d;
  }
  static void Blue(TObecnyLesniPrvek* r, const char* field) {
    r->EnsureVlastnostiMN();
    r->SetBarvaVlastnosti(field, kClAqua);
  }

  TCiselFenra* planSet_ = nullptr;
};

TEST_F(ProposalTest, TheThinningAreaProposalFollowsTheAge) {
  struct Case {
    int32_t vek;
    const char* nal;
  };
  for (const Case& c : {Case{40, "1"}, Case{41, "0"}, Case{0, "1"}}) {
    etaz->VEK = c.vek;
    etaz->TV_P = 0;
    etaz->BylEditovan = false;
    Act("NavrhniTVJenPlochu");
    EXPECT_EQ(etaz->TV_NAL, c.nal) << c.vek;
    EXPECT_DOUBLE_EQ(etaz->TV_P, 2.0);
    EXPECT_EQ(etaz->TV_POC, 1);
    EXPECT_TRUE(etaz->BylEditovan);
  }
}

TEST_F(ProposalTest, ThinningByTheTableAdjustsAdmixedSpecies) {
  struct Case {
    const char* action;
    bool spare;  // the switch that spares valuable admixtures
    const char* code;
    int32_t zast, table, expected;
  };
  const Case cases[] = {
      {"NavrhniTVPuv", false, "SM", 20, 30, 10},
      {"NavrhniTVPuv", false, "BK", 20, 25, 12},
      {"NavrhniTVPuv", false, "BR", 20, 60, 100},
      {"NavrhniTVPuv", false, "SM", 25, 30, 30},
      {"NavrhniJenKubikyTVTabul", false, "SM", 20, 30, 30},
      {"NavrhniJenKubikyTVTabul", false, "BR", 20, 60, 100},
      {"NavrhniJenKubikyTVTabul", true, "SM", 20, 30, 10},
      {"NavrhniKubikyTVTabulVynechModre", false, "BK", 20, 25, 12},
  };
  for (const Case& c : cases) {
    SetZasetrovatHodnotnePrimesy(c.spare);
    PlanSet()->ProbirkaPhsMN->FreeAllElements();
    etaz->GetDrevinaMN()->FreeAllElements();
    ThinningRow(c.code, c.table);
    TDrevina* d = Stocked(c.code, c.zast, 200, 400);
    Act(c.action);
    EXPECT_EQ(d->N_ProcentoTV, c.expected) << c.action << " " << c.code << " " << c.zast;
    EXPECT_EQ(d->DR_TV, c.expected * 4) << c.action << " " << c.code;
    EXPECT_EQ(d->N_ObjemHaTV, c.expected * 2) << c.action << " " << c.code;
  }
}

TEST_F(ProposalTest, OnlyTheAreaProposalOfTheTableRunTouchesTheStorey) {
  ThinningRow("SM", 30);
  Stocked("SM", 100, 200, 400);
  etaz->VEK = 50;
  Act("NavrhniJenKubikyTVTabul");
  EXPECT_DOUBLE_EQ(etaz->TV_P, 0);
  Act("NavrhniTVPuv");
  EXPECT_DOUBLE_EQ(etaz->TV_P, 2.0);
  EXPECT_EQ(etaz->TV_NAL, "0");
}

TEST_F(ProposalTest, TheLastMatchingTableRowDecidesAndConditionsChooseRows) {
  ThinningRow("SM,JD", 20);
  ThinningRow("SM", 40, "ZAKM > 5");
  ThinningRow("SM", 70, "ZAKM > 9");  // does not hold
  ThinningRow("BK", 90);              // another species
  TDrevina* sm = Stocked("SM", 100, 100, 100);
  TDrevina* jd = Stocked("JD", 100, 100, 100);
  TDrevina* current = etaz->GetDrevinaMN()->GetAktualni();
  Act("NavrhniTVPuv");
  EXPECT_EQ(sm->N_ProcentoTV, 40);
  EXPECT_EQ(jd->N_ProcentoTV, 20);
  // The row the user was on stays current.
  EXPECT_EQ(etaz->GetDrevinaMN()->GetAktualni(), current);
}

TEST_F(ProposalTest, UserEnteredThinningKeepsItsPercentage) {
  ThinningRow("SM", 30);
  TDrevina* entered = Stocked("SM", 20, 200, 400);
  entered->N_ProcentoTV = 15;
  entered->DR_TV = 999;
  Blue(entered, "DR_TV");
  Act("NavrhniKubikyTVTabulVynechModre");
  EXPECT_EQ(entered->N_ProcentoTV, 15);
  EXPECT_EQ(entered->DR_TV, 60);
  EXPECT_EQ(entered->N_ObjemHaTV, 30);
  // The user's colour stays.
  EXPECT_EQ(entered->GetBarvaVlastnosti("DR_TV"), kClAqua);
}

TEST_F(ProposalTest, TheSwitchChoosesTheThinningProposal) {
  ThinningRow("SM", 30);
  TDrevina* d = Stocked("SM", 100, 200, 400);
  d->N_ProcentoTV = 77;
  SetProbirkyZTabulky(true);
  Act("NavrhniTVDleVyhl");
  EXPECT_EQ(d->N_ProcentoTV, 30);
  SetProbirkyZTabulky(false);
  Act("NavrhniTVDleVyhl");  // the computed percentage: none installed here
  EXPECT_EQ(d->N_ProcentoTV, d->GetSpocteneN_ProcentoTV());
  EXPECT_DOUBLE_EQ(etaz->TV_P, 2.0);
}

TEST_F(ProposalTest, EachTableConditionIsCompiledOnce) {
  ThinningRow("SM,JD,BK", 30, "ZAKM < 8 AND ZAKM >= 0");
  ThinningRow("SM,JD,BK", 35, "ZAKM < 8 AND ZAKM >= 0");
  for (const char* code : {"SM", "JD", "BK"}) Stocked(code, 100, 100, 100);
  const size_t before = ConditionCompilations();
  for (int run = 0; run < 3; ++run) Act("NavrhniTVPuv");
  EXPECT_EQ(ConditionCompilations() - before, 1u);
  EXPECT_EQ(etaz->GetDrevinaMN()->GetAktualni()->As<TDrevina>()->N_ProcentoTV, 35);
  // A changed text is compiled anew, and gives its own result.
  for (int i = 0; i < PlanSet()->ProbirkaPhsMN->GetCount(); ++i)
    PlanSet()->ProbirkaPhsMN->GetElement(i)->As<TProbirkaPhs>()->Podminka = "ZAKM > 8";
  Act("NavrhniTVPuv");
  EXPECT_EQ(ConditionCompilations() - before, 2u);
  EXPECT_EQ(etaz->GetDrevinaMN()->GetAktualni()->As<TDrevina>()->N_ProcentoTV, 35);  // kept
}

TEST_F(ProposalTest, AConditionThatDoesNotCompileReachesTheCaller) {
  ThinningRow("SM", 30, "ZAKM <<< 3");
  Stocked("SM", 100, 100, 100);
  EXPECT_THROW(Act("NavrhniTVPuv"), Exception);
  // Asked again, it fails again: nothing is kept for a text that fails.
  EXPECT_THROW(Act("NavrhniTVPuv"), Exception);
}

TEST_F(ProposalTest, ThinningVolumesFromTheEnteredValue) {
  struct Case {
    const char* action;
    const char* entered;
    double tvP;
    int32_t zasHa, zasCel;
    int32_t procento, tv, objemHa;
  };
  const Case cases[] = {
      // per hectare 30 over 1.5 ha: 45 m3, 30 of 200 m3/ha is 15 %
      {"DopoctiDRTV_Proc", "N_ObjemHaTV", 1.5, 200, 400, 15, 45, 30},
      // no stock per hectare to take a percentage of
      {"DopoctiDRTV_Proc", "N_ObjemHaTV", 1.5, 0, 400, 0, 45, 30},
      // 60 m3 of 400 is 15 %, over 1.5 ha 40 m3/ha
      {"DopoctiTVHa_Proc", "DR_TV", 1.5, 200, 400, 15, 60, 40},
      // no thinning area and no stock: both 0, never a division by zero
      {"DopoctiTVHa_Proc", "DR_TV", 0, 200, 0, 0, 60, 0},
  };
  for (const Case& c : cases) {
    etaz->GetDrevinaMN()->FreeAllElements();
    etaz->TV_P = c.tvP;
    TDrevina* d = Stocked("SM", 100, c.zasHa, c.zasCel);
    TDrevina* other = Stocked("JD", 100, c.zasHa, c.zasCel);  // not entered: left alone
    d->N_ObjemHaTV = 30;
    d->DR_TV = 60;
    other->N_ObjemHaTV = 30;
    other->DR_TV = 60;
    Blue(d, c.entered);
    Act(c.action);
    EXPECT_EQ(d->N_ProcentoTV, c.procento) << c.action;
    EXPECT_EQ(d->DR_TV, c.tv) << c.action;
    EXPECT_EQ(d->N_ObjemHaTV, c.objemHa) << c.action;
    EXPECT_EQ(d->GetBarvaVlastnosti("N_ProcentoTV"), kClInfoBk);
    EXPECT_EQ(other->N_ProcentoTV, 0);
  }
}

TEST_F(ProposalTest, SharesFromTheEnteredStock) {
  const char* actions[][2] = {{"DopoctiPoDR_ZAS_CEL", "DR_ZAS_CEL"},
                              {"DopoctiPoDR_ZAS_HA", "DR_ZAS_HA"},
                              {"DopoctiPoPOCET_KMENU", "POCET_KMENU"},
                              {"DopoctiPoVYCETNI_ZAKLADNA", "VYCETNI_ZAKLADNA"}};
  for (auto& a : actions) {
    etaz->GetDrevinaMN()->FreeAllElements();
    TDrevina* d = Stocked("SM", 0, 300, 600);
    Blue(d, a[1]);
    d->ZAST = -1;
    Act(a[0]);
    EXPECT_EQ(d->ZAST, d->GetZastoupenizRedukPl()) << a[0];
    EXPECT_EQ(d->GetBarvaVlastnosti(a[1]), kClAqua) << a[0];
    EXPECT_EQ(d->GetBarvaVlastnosti("ZAST"), kClInfoBk) << a[0];
  }
}

TEST_F(ProposalTest, RegenerationFellingProposal) {
  struct Case {
    int32_t obnDoba;  // with age 90 and rotation 100: 20 years give 25 %, 0 gives none
    double etazPs, groupArea;
    double toP;
    int32_t drTo;
  };
  const Case cases[] = {
      {20, 0.5, 2.0, 0.12, 24},  // Round(12.5) = 12: 0.12 ha; 400 m3 x 0.12 / 2 ha
      {0, 0.5, 2.0, 0.5, 100},   // no percentage: the whole reduced area
      {20, 0.5, 0.0, 0.12, 0},   // a group without area: no felling volume, no division by zero
  };
  for (const Case& c : cases) {
    etaz->GetDrevinaMN()->FreeAllElements();
    etaz->VEK = 90;
    etaz->OBMYTI = 100;
    etaz->OBN_DOBA = c.obnDoba;
    etaz->ETAZ_PS = c.etazPs;
    skupina->Plocha = c.groupArea;
    etaz->EnsureVlastnostiMN();
    etaz->SetBarvaVlastnosti("TO_NAL", kClAqua);
    TDrevina* d = Stocked("SM", 100, 200, 400);
    Act("NavrhniTO");
    EXPECT_DOUBLE_EQ(etaz->TO_P, c.toP) << c.obnDoba << " " << c.groupArea;
    EXPECT_EQ(d->DR_TO, c.drTo) << c.obnDoba << " " << c.groupArea;
    EXPECT_EQ(etaz->TO_NAL, "0");
    EXPECT_EQ(etaz->TO_DUVOD, "0");
    EXPECT_EQ(etaz->TO_ZPUSOB, "2");
    EXPECT_EQ(etaz->GetBarvaVlastnosti("TO_NAL"), kClInfoBk);
    EXPECT_TRUE(etaz->BylEditovan && d->BylEditovan);
  }
}

TEST_F(ProposalTest, StockingFollowsTheComputedValue) {
  // A storey of no reduced area has a computed stocking of 0.
  etaz->ETAZ_PS = 0;
  Stocked("SM", 100, 200, 400);
  etaz->EnsureVlastnostiMN();
  etaz->SetBarvaVlastnosti("ZAKM", kClAqua);
  ASSERT_EQ(etaz->GetPocitaneZakmeneniInt(), 0);
  ASSERT_NE(etaz->GetEtazZAS_CELzeZASTaZAKM(), etaz->GetEtaz_ZAS_CELK());
  Act("VypoctiZakmeneni");
  EXPECT_EQ(etaz->ZAKM, 0);
  EXPECT_TRUE(etaz->BylEditovan);
  EXPECT_EQ(etaz->GetBarvaVlastnosti("ZAKM"), kClYellow);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "Zakmenění bylo zadáno ručně, ale neodpovídá vypočítanému, bude změněno.");
  // Once equal, nothing more happens.
  etaz->BylEditovan = false;
  Act("VypoctiZakmeneni");
  EXPECT_FALSE(etaz->BylEditovan);
  EXPECT_EQ(services.ui.Texts().size(), 1u);
}

TEST_F(ProposalTest, CleaningProposal) {
  etaz->ETAZ_PS = 1.25;
  etaz->EnsureVlastnostiMN();
  etaz->SetBarvaVlastnosti("PRO_P", kClAqua);
  Act("NavrhniPror");
  EXPECT_DOUBLE_EQ(etaz->PRO_P, 1.25);
  EXPECT_EQ(etaz->PRO_NAL, "1");
  EXPECT_EQ(etaz->PRO_POC, 1);
  EXPECT_TRUE(etaz->BylEditovan);
  EXPECT_EQ(etaz->GetBarvaVlastnosti("PRO_P"), kClInfoBk);
}

TEST_F(ProposalTest, FillInsLeaveEnteredAndPresentValues) {
  struct Case {
    const char* action;
    const char* field;
    bool blue;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"M_Z_ZASOBYVypln4", "M_Z_ZASOBY", false, "0", "4"},
      {"M_Z_ZASOBYVypln4", "M_Z_ZASOBY", false, "2", "2"},
      {"M_Z_ZASOBYVypln4", "M_Z_ZASOBY", true, "0", "0"},
      {"HOSP_TVnaV", "HOSP_TV", false, "  ", "V"},
      {"HOSP_TVnaV", "HOSP_TV", false, "P", "P"},
      {"HOSP_TVnaV", "HOSP_TV", true, "", ""},
  };
  for (const Case& c : cases) {
    etaz->EnsureVlastnostiMN();
    etaz->SetBarvaVlastnosti(c.field, c.blue ? kClAqua : kClWhite);
    ASSERT_TRUE(SetPropTextByName(etaz, c.field, c.before));
    etaz->BylEditovan = false;
    Act(c.action);
    EXPECT_EQ(GetPropTextByName(etaz, c.field), c.after) << c.action << " " << c.before;
    EXPECT_FALSE(etaz->BylEditovan);
  }
}

TEST_F(ProposalTest, RotationAndMethodFromTheManagementSet) {
  ManagementSet(41, 3, 100, 30);
  ManagementSet(43, 2, 120, 40);
  struct Case {
    int32_t hs;
    int32_t obmyti, obnDoba, pocObnovy, hospZp;
  };
  // No row of the set: zeros, and the method 1.
  for (const Case& c : {Case{43, 120, 40, 101, 2}, Case{41, 100, 30, 81, 3}, Case{99, 0, 0, 0, 1}}) {
    etaz->HS = c.hs;
    etaz->BylEditovan = false;
    Act("VypoctiObmytiObnDobu");
    Act("VypoctiHOSP_ZP");
    EXPECT_EQ(etaz->OBMYTI, c.obmyti) << c.hs;
    EXPECT_EQ(etaz->OBN_DOBA, c.obnDoba) << c.hs;
    EXPECT_EQ(etaz->POC_OBNOVY, c.pocObnovy) << c.hs;
    EXPECT_EQ(skupina->HOSP_ZP, c.hospZp) << c.hs;
    EXPECT_TRUE(etaz->BylEditovan);
  }
}

TEST_F(ProposalTest, AnActionOnAUnitWithoutPlanSettingTellsOnceAndDoesNothing) {
  etaz->HS = 41;
  etaz->OBMYTI = 7;
  for (int run = 0; run < 3; ++run) Act("VypoctiObmytiObnDobu");
  EXPECT_EQ(etaz->OBMYTI, 7);
  EXPECT_FALSE(etaz->BylEditovan);
  const std::vector<std::string> told = Protocol();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("VypoctiObmytiObnDobu"), std::string::npos) << told[0];
}

TEST_F(ProposalTest, TheManagementSetFromTheSpecialConditions) {
  PlanSet();
  // Without tables the derivation gives no set; its error is kept, not shown.
  etaz->ChybaHSDlePhs = "ZAPIS CHYBU";
  auto special = [&](const char* when, const char* minimum, const char* hs) {
    auto* row = new TSpecPodHSPhs();
    PlanSet()->SpecPPhsMN->SetNextElement(row);
    row->PodminHS = when;
    row->MinZastoupHS = minimum;
    row->UrciHS = hs;
    row->ZastoupHS = 999;  // left from an earlier run
  };
  special("DR_ZKR = 'SM'", "50", "51");
  special("DR_ZKR = 'BK'", "50", "52");
  // A storey without species rows: the last row whose condition holds.
  special("ZAKM > 5", "100", "45");
  special("ZAKM > 9", "100", "46");
  etaz->HS = 45;
  Act("VypoctiHospSoub");
  EXPECT_EQ(etaz->HS, 45);
  EXPECT_FALSE(etaz->BylEditovan);  // unchanged: nothing marked, nothing asked
  EXPECT_TRUE(services.ui.Texts().empty());
  // With species rows the shares vote: SM's 60 exceed the minimum of 50.
  Stocked("SM", 60, 100, 100);
  Stocked("BK", 40, 100, 100);
  Act("VypoctiHospSoub");
  EXPECT_EQ(etaz->HS, 51);
  EXPECT_TRUE(etaz->BylEditovan);
  auto* first = PlanSet()->SpecPPhsMN->GetElement(0)->As<TSpecPodHSPhs>();
  EXPECT_EQ(first->ZastoupHS, 60);
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(ProposalTest, AUserEnteredManagementSetIsAskedAbout) {
  etaz->ChybaHSDlePhs = "ZAPIS CHYBU";
  auto* row = new TSpecPodHSPhs();
  PlanSet()->SpecPPhsMN->SetNextElement(row);
  row->PodminHS = "ZAKM > 5";
  row->UrciHS = "45";
  struct Case {
    MsgResult answer;
    int32_t hs;
    TColor colour;
  };
  for (const Case& c : {Case{MsgResult::No, 41, kClAqua}, Case{MsgResult::Yes, 45, kClYellow}}) {
    etaz->HS = 41;
    etaz->BylEditovan = false;
    etaz->EnsureVlastnostiMN();
    etaz->SetBarvaVlastnosti("HS", kClAqua);
    services.ui.Clear();
    services.ui.QueueAnswer(c.answer);
    Act("VypoctiHospSoub");
    EXPECT_EQ(etaz->HS, c.hs);
    EXPECT_TRUE(etaz->BylEditovan);  // marked whatever the answer
    EXPECT_EQ(etaz->GetBarvaVlastnosti("HS"), c.colour);
    ASSERT_EQ(services.ui.Texts().size(), 1u);
    EXPECT_EQ(services.ui.Texts()[0],
              "Hospodářský soubor 41 byl zadán ručně, ale dle Kolbet zde má být soubor 45.\n"
              "Ma se soubor 41 přepsat na 45?\n");
  }
}

TEST_F(ProposalTest, TheInterventionOfTheManagementSetChoosesTheProposal) {
  // Management set 41: cleaning from 10 years, thinning from 30, rotation
  // 100 with 20 years of regeneration.
  TCisHs* set = ManagementSet(41, 1, 100, 20);
  set->POC_PROR = 10;
  set->POC_PROB = 30;
  etaz->HS = 41;
  Stocked("SM", 100, 200, 400);
  struct Case {
    int32_t vek;
    const char* intervention;
    bool cleaned, thinned, felled;
  };
  const Case cases[] = {
      {5, "o", false, false, false},
      {15, "p1", true, false, false},
      {40, "v10", false, true, false},
      {95, "t67", false, false, true},
  };
  for (const Case& c : cases) {
    etaz->VEK = c.vek;
    etaz->TV_P = 0;
    etaz->TO_P = 0;
    etaz->PRO_P = 0;
    ASSERT_EQ(etaz->GetzasahDlePHS(), c.intervention);
    Act("NavrhniZasahDlePHS");
    EXPECT_EQ(etaz->PRO_P > 0, c.cleaned) << c.vek;
    EXPECT_EQ(etaz->TV_P > 0, c.thinned) << c.vek;
    EXPECT_EQ(etaz->TO_P > 0, c.felled) << c.vek;
  }
}

TEST_F(ProposalTest, TheSiteTypeOfAGroupAndOfUnstockedLand) {
  // Without code lists the computed site type says so.
  TPorost* stand = skupina->GetOwnerPorost();
  stand->GetBezlesiMN()->SetNovyPrvek("1");
  TBezlesi* bezlesi = stand->GetBezlesi();
  struct Case {
    const char* action;
    TLesniPlosnyPrvek* record;
  };
  for (const Case& c : {Case{"SpoctiPLT_PSK", skupina}, Case{"SpoctiPLT_BZL", bezlesi}}) {
    c.record->PLT = "x";
    c.record->BylEditovan = false;
    Act(c.action);
    EXPECT_EQ(c.record->PLT, "není čísel") << c.action;
    EXPECT_TRUE(c.record->BylEditovan) << c.action;
    c.record->BylEditovan = false;
    Act(c.action);  // unchanged now: not marked again
    EXPECT_FALSE(c.record->BylEditovan) << c.action;
  }
}

TEST_F(ProposalTest, TheSiteClassIsWrittenOnlyWhenItDiffers) {
  TDrevina* d = Stocked("SM", 100, 200, 400);
  const int32_t computed = d->GetBON_AVypoctena();
  d->BON_A = computed;
  Act("VypoctiBonA");
  EXPECT_FALSE(d->BylEditovan);
  d->BON_A = computed + 3;
  Act("VypoctiBonA");
  EXPECT_EQ(d->BON_A, computed);
  EXPECT_TRUE(d->BylEditovan);
}

TEST_F(ProposalTest, AfforestationAreaAndShare) {
  etaz->ZalP = 1.25;
  auto* z = new TZalesneni();
  etaz->GetZalesneniMN()->SetNextElement(z);
  z->SetZAL_DR("BK");
  z->ZAL_DR_P = 40;
  Act("SpoctiZAL_P");
  EXPECT_DOUBLE_EQ(z->ZAL_P, 0.50);
  EXPECT_TRUE(z->BylEditovan);
  z->ZAL_P = 0.25;
  z->BylEditovan = false;
  Act("DopoctiZAL_DR_P");
  EXPECT_EQ(z->ZAL_DR_P, 20);
  EXPECT_TRUE(z->BylEditovan);
  // No afforestation area of the storey: the share stays as it is.
  etaz->ZalP = 0;
  z->ZAL_P = 0;
  Act("DopoctiZAL_DR_P");
  EXPECT_EQ(z->ZAL_DR_P, 20);
}

TEST_F(ProposalTest, ActionsOnLevelsWithoutRecordsAddNothing) {
  // Without an afforestation row the afforestation actions find nothing.
  const int32_t rows = etaz->GetZalesneniMN()->GetCount();
  Act("SpoctiZAL_P");
  Act("DopoctiZAL_DR_P");
  EXPECT_EQ(etaz->GetZalesneniMN()->GetCount(), rows);
  // Species actions that check for rows add none.
  for (const char* a : {"VypoctiZasoby", "DopoctiTV", "DopoctiDRTV_Proc", "NavrhniTVDleVyhlPuv"}) Act(a);
  EXPECT_EQ(etaz->GetDrevinaMN()->GetCount(), 0);
}

// Every action is a write-only property a rule or a script reaches by name,
// and none fails on a unit that holds nothing yet.
TEST_F(ProposalTest, EveryActionIsReachableByName) {
  const char* names[] = {
      "VypoctiZakmeneni", "VypoctiZastoupeni", "VypoctiParcialniPlochy", "vypoctiDR_TOPoTBH",
      "VypoctiObmytiObnDobu", "VypoctiHOSP_ZP", "VypoctiHospSoub", "HOSP_TVnaV", "M_Z_ZASOBYVypln4",
      "ObnovObrazovku", "VypoctiBonA", "VypoctiZasoby", "VypoctiVsechnyZasobyvEtazi", "DopoctiTV",
      "DopoctiDRTV_Proc", "DopoctiTVHa_Proc", "DopoctiPoDR_ZAS_CEL", "DopoctiPoDR_ZAS_HA", "DopoctiPoPOCET_KMENU",
      "DopoctiPoVYCETNI_ZAKLADNA", "SpoctiZAL_P", "DopoctiZAL_DR_P", "SpoctiPLT_PSK", "SpoctiPLT_BZL",
      "NavrhniPror", "NavrhniTVJenPlochu", "NavrhniTVDleVyhl", "NavrhniTVDleVyhlPuv", "NavrhniTVPuv",
      "NavrhniJenKubikyTVTabul", "NavrhniKubikyTVTabulVynechModre", "NavrhniTO", "NavrhniZalesneni",
      "NavrhniZasahDlePHS"};
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  for (const char* name : names) {
    const PropInfo* p = cls.FindProp(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_TRUE(p->CanWrite()) << name;
    EXPECT_FALSE(p->CanRead()) << name;
  }
  TLHC* empty = new TLHC();
  empty->TOwnerEntity::SetNextElement(new TCiselFenra());
  for (const char* name : names) {
    TLHCPrezCele v(empty);
    EXPECT_NO_THROW(SetPropTextByName(&v, name, "True")) << name;
  }
  empty->Free();
}

// A command script makes the vocabulary by name, binds the unit and
// writes actions by name.
TEST_F(ProposalTest, ActionsAreWrittenFromAScript) {
  ScriptWorld script;
  for (const std::string& line : {std::string("CREATEELEMENT(LHCPrezCele, V)"),
                                  "V.AktualniLHC = '" + std::to_string(HandleOf(lhc)) + "'",
                                  std::string("V.NavrhniPror = 'True'"), std::string("V.M_Z_ZASOBYVypln4 = 'True'")})
    script.One(line);
  EXPECT_EQ(etaz->PRO_NAL, "1");
  EXPECT_DOUBLE_EQ(etaz->PRO_P, 2.0);
  EXPECT_EQ(etaz->M_Z_ZASOBY, 4);
}

}  // namespace
}  // namespace sulka::testing
