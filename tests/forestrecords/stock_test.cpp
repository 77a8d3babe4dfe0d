// The growing stock of a species row: the mean-tree volume, the under-bark
// switch, entry modes from colours and stored digits, the check values, the
// reduced areas, the thinning proposal and the recomputations of one row.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/base/strutil.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "drevina_fixture.h"

namespace sulka::testing {
namespace {

using StockTest = SpeciesTest;

TEST(TreeVolume, CoefficientRowsAndLimits) {
  struct Row {
    int32_t kod;
    double d, h;
    double volume;
  };
  const Row rows[] = {
      {1, 30, 25, 0.8359308},  {9, 30, 25, 0.8359308},  // row 1
      {19, 30, 25, 1.2516354}, {-1, 30, 25, 1.2516354}, {0, 30, 25, 1.2516354},
      {83, 30, 25, 1.2516354},                            // row 11
      {30, 40, 30, 1.69696904}, {30, 90, 28, 4.63},       // row 4 and its fixed value
      {50, 20, 18, 0.26963808}, {74, 20, 18, 0.26963808}, // row 6
      {1, 6.9, 25, 0},         {1, 30, 6.9, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.kod) + " " + std::to_string(r.d) + " " + std::to_string(r.h));
    EXPECT_NEAR(ComputeTreeVolume(r.kod, r.d, r.h), r.volume, 1e-9);
  }
  // Row 4 away from its fixed point follows the formula.
  EXPECT_NE(ComputeTreeVolume(30, 90, 29), 4.63);
}

TEST_F(StockTest, MeanTreeVolumeRoundsBeforeTheBarkFactor) {
  SpeciesCodeList();
  TDrevina* sm = Species("SM");
  sm->TLOUSTKA = 30;
  sm->VYSKA = 25;
  EXPECT_DOUBLE_EQ(sm->GetHMOT(), 0.84);
  EXPECT_EQ(sm->GetPropertyText("HMOT_XML"), "0.84");
  {
    ObjemyBezKuryGuard underBark(true);
    EXPECT_DOUBLE_EQ(sm->GetHMOT(), ObjemBezKury("SM", 0.84));
  }
  TDrevina* other = Species("XX");  // numeric code 19
  other->TLOUSTKA = 30;
  other->VYSKA = 25;
  EXPECT_DOUBLE_EQ(other->GetHMOT(), 1.25);
}

TEST_F(StockTest, UnderBarkSwitchReadsAndWritesWithoutBark) {
  TDrevina* sm = Species("SM");
  TDrevina* bk = Species("BK");
  sm->DR_ZAS_HA = 110;
  bk->DR_ZAS_HA = 100;
  EXPECT_EQ(sm->GetPropertyText("DR_ZAS_HA"), "110");
  {
    ObjemyBezKuryGuard underBark(true);
    EXPECT_EQ(sm->GetPropertyText("DR_ZAS_HA"), "100");
    EXPECT_EQ(bk->GetPropertyText("DR_ZAS_HA"), "87");
    sm->SetPropertyText("DR_ZAS_HA", "100");
    EXPECT_EQ(sm->DR_ZAS_HA, 110);
    for (const char* name : {"ZAS_TAB_HA", "DR_ZAS_TAB", "DR_ZAS_CEL", "DR_TV", "DR_TO", "N_ObjemHaTV"}) {
      sm->SetPropertyText(name, "100");
      EXPECT_EQ(sm->GetPropertyText(name), "100") << name;
    }
    EXPECT_EQ(sm->DR_ZAS_CEL, 110);
    EXPECT_EQ(sm->N_ObjemHaTV, 110);
  }
  EXPECT_FALSE(ObjemyBezKury());
  EXPECT_EQ(sm->GetPropertyText("DR_ZAS_HA"), "110");
}

TEST_F(StockTest, TheUnderBarkSwitchIsRestoredOnEveryWayOut) {
  SetObjemyBezKury(false);
  try {
    ObjemyBezKuryGuard underBark(true);
    EXPECT_TRUE(ObjemyBezKury());
    throw std::runtime_error("zápis selhal");
  } catch (const std::runtime_error&) {
    // The failure itself is what the test makes; the switch is what it checks.
  }
  EXPECT_FALSE(ObjemyBezKury());
  SetObjemyBezKury(true);
  {
    ObjemyBezKuryGuard overBark(false);
    EXPECT_FALSE(ObjemyBezKury());
  }
  EXPECT_TRUE(ObjemyBezKury());
  SetObjemyBezKury(false);
}

TEST_F(StockTest, EditingSettersMarkTheRowOnlyWhenTheValueChanges) {
  TDrevina* d = Species("SM");
  d->DR_ZAS_HA = 200;
  d->SetPropertyText("DR_ZAS_HAed", "200");
  EXPECT_FALSE(d->BylEditovan);
  for (const char* name : {"DR_ZAS_HAed", "DR_ZAS_CELed", "DR_ZAS_TABed", "POCET_KMENUed", "VYCETNI_ZAKLADNAed"}) {
    d->BylEditovan = false;
    d->SetPropertyText(name, "321");
    EXPECT_TRUE(d->BylEditovan) << name;
  }
  EXPECT_EQ(d->DR_ZAS_HA, 321);
  EXPECT_EQ(d->POCET_KMENU, 321);
  d->BylEditovan = false;
  d->SetPropertyText("DR_ZAS_CEL_KEV", "5");
  d->SetPropertyText("POCET_KMENU_KEV", "6");
  EXPECT_FALSE(d->BylEditovan);
  EXPECT_EQ(d->DR_ZAS_CEL, 5);
}

TEST_F(StockTest, StockPerHectareForTheInventoryResetsTheOtherColours) {
  TDrevina* d = Species("SM");
  d->SetPropertyText("DR_ZAS_HA_KEV", "120");  // no property list: only the value
  EXPECT_EQ(d->DR_ZAS_HA, 120);
  // A list with the inventory fields, as a loader of another layout may give.
  auto* list = new TVlastnostiMN();
  list->SetName("TVlastnostiMN");
  d->SetNextElement(list);
  for (const char* name : {"ZAST_KEV", "DR_ZAS_CEL_KEV", "POCET_KMENU_KEV", "VYCETNI_ZAKLADNA_KEV", "DR_ZAS_HA"}) {
    list->SetNovyPrvek(name);
    d->SetBarvaVlastnosti(name, kClAqua);
  }
  d->SetPropertyText("DR_ZAS_HA_KEV", "130");
  EXPECT_EQ(d->DR_ZAS_HA, 130);
  for (const char* name : {"ZAST_KEV", "DR_ZAS_CEL_KEV", "POCET_KMENU_KEV", "VYCETNI_ZAKLADNA_KEV"})
    EXPECT_EQ(d->GetBarvaVlastnosti(name), kClInfoBk) << name;
  EXPECT_EQ(d->GetBarvaVlastnosti("DR_ZAS_HA"), kClAqua);
}

TEST_F(StockTest, StockEntryModeFromColours) {
  struct Row {
    const char* entered;  // the fields the user entered
    TZpZadZas mode;
  };
  const Row rows[] = {
      {"", TZpZadZas::dleNevim},
      {"ZAST", TZpZadZas::dleZast},
      {"ZAST DR_ZAS_HA", TZpZadZas::dleVsHA},
      {"DR_ZAS_HA DR_ZAS_CEL", TZpZadZas::dleVsCel},
      {"DR_ZAS_CEL POCET_KMENU", TZpZadZas::DleKmenu},
      {"ZAST POCET_KMENU VYCETNI_ZAKLADNA", TZpZadZas::DleKrZak},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entered);
    TDrevina* d = Species("SM");
    d->ZPZADZAS = "1";  // the colours decide, not the stored digit
    d->CreateVlastnostiMN();
    std::string names = r.entered;
    for (size_t at = 0; at < names.size();) {
      size_t end = names.find(' ', at);
      if (end == std::string::npos) end = names.size();
      d->SetBarvaVlastnosti(names.substr(at, end - at), kClAqua);
      at = end + 1;
    }
    EXPECT_EQ(d->GetZpZadZasT(), r.mode);
  }
}

TEST_F(StockTest, StockEntryModeFromTheStoredDigit) {
  struct Row {
    const char* stored;
    TZpZadZas mode;
  };
  const Row rows[] = {
      {"0", TZpZadZas::dleZast},    {"1", TZpZadZas::dleVsHA},  {"3", TZpZadZas::DleKmenu},
      {"05", TZpZadZas::dleZastVolne}, {"6", TZpZadZas::dleNevim}, {"7", TZpZadZas::dleNevim},
      {"A", TZpZadZas::dleNevim},   {"", TZpZadZas::dleZast},   {" 4 ", TZpZadZas::DleKrZak},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stored);
    TDrevina* d = Species("SM");
    d->ZPZADZAS = r.stored;
    EXPECT_EQ(d->GetZpZadZasT(), r.mode);
  }
  TDrevina* d = Species("SM");
  d->SetZpZadZasT(TZpZadZas::DleKmenu);
  EXPECT_EQ(d->ZPZADZAS, "3");
}

TEST_F(StockTest, ThinningEntryMode) {
  struct Row {
    const char* stored;
    TZpZadTV mode;
  };
  const Row rows[] = {{"", TZpZadTV::TVDleProc},  {"1", TZpZadTV::TVDleProc}, {"2", TZpZadTV::TVDleHA},
                      {" 3", TZpZadTV::TVDleCEL}, {"4", TZpZadTV::TVDleProc}, {"x", TZpZadTV::TVDleProc}};
  for (const Row& r : rows) {
    TDrevina* d = Species("SM");
    d->ZpZadTV = r.stored;
    EXPECT_EQ(d->GetZpZadTVT(), r.mode) << r.stored;
  }
  TDrevina* d = Species("SM");
  d->SetZpZadTVT(TZpZadTV::TVDleHA);
  EXPECT_EQ(d->ZpZadTV, "2");
}

TEST_F(StockTest, CheckValuesByEntryMode) {
  etaz->ETAZ_PS = 2.0;
  etaz->ZAKM = 10;
  struct Row {
    const char* mode;
    int32_t ha;   // KontrolniDR_ZAS_HADleETAZ_PS; -1: the tables' value
    int32_t cel;  // KontrolniDR_ZAS_CEL; -1: the tables' value
  };
  const Row rows[] = {
      {"", -1, -1}, {"   ", -1, -1}, {"0", -1, -1}, {"1", 150, 300}, {"4", 150, 300},
      {"2", 250, 500}, {"3", 250, 500}, {"6", 150, -1}, {"9", -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("'") + r.mode + "'");
    TDrevina* d = Species("SM");
    d->TLOUSTKA = 30;
    d->VYSKA = 25;
    d->ZAST = 100;
    d->DR_ZAS_HA = 150;
    d->DR_ZAS_CEL = 500;
    d->ZPZADZAS = r.mode;
    EXPECT_EQ(d->GetKontrolniDR_ZAS_HADleETAZ_PS(), r.ha < 0 ? d->GetVypoctenaDR_ZAS_HAzTabulek() : r.ha);
    EXPECT_EQ(d->GetKontrolniDR_ZAS_CEL(),
              r.cel < 0 ? d->GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS() : r.cel);
  }
  // Only the modes that fall back to the tables told, each once for its row.
  const std::vector<std::string> told = Protocol();
  ASSERT_EQ(told.size(), 3u);
  EXPECT_NE(told[0].find("Chybný zp.zad.zas.-Počítám DR_ZAS_CEL z tabulek."), std::string::npos);
  EXPECT_NE(told[1].find("Chybný zp.zad.zas.-Počítám DR_ZAS_HA z tabulek."), std::string::npos);
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(StockTest, CheckValuesWithoutAnAreaForTheStockFallBackOnce) {
  etaz->ETAZ_PS = 0;
  TDrevina* d = Species("SM");
  d->ZPZADZAS = "2";
  d->DR_ZAS_CEL = 500;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->GetKontrolniDR_ZAS_HADleETAZ_PS(), d->GetVypoctenaDR_ZAS_HAzTabulek());
  const std::vector<std::string> told = Protocol();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], d->GetCeleOznaceni() + "Chybný zp.zad.zas.-Počítám DR_ZAS_HA z tabulek.");
}

TEST_F(StockTest, ThinningCheckValue) {
  struct Row {
    const char* mode;
    double tvp;
    int32_t value;
  };
  const Row rows[] = {{"1", 2, 30}, {"2", 2, 44}, {"3", 2, 50}, {"3", 0.0005, 0}, {"", 2, 44}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    etaz->TV_P = r.tvp;
    TDrevina* d = Species("SM");
    d->ZpZadTV = r.mode;
    d->DR_ZAS_HA = 250;
    d->N_ProcentoTV = 12;
    d->N_ObjemHaTV = 44;
    d->DR_TV = 100;
    EXPECT_EQ(d->GetKontrolniN_ObjemHaTV(), r.value);
  }
}

TEST_F(StockTest, ReducedAreasAndShares) {
  etaz->ETAZ_PP = 2.0;
  etaz->ETAZ_PS = 2.0;
  etaz->ZAKM = 10;
  TDrevina* d = Species("SM");
  d->ZAST = 50;
  d->ZAS_TAB_HA = 0;
  EXPECT_DOUBLE_EQ(d->GetRedukovanaPlochaDrDleZasoby(), 1.0);
  EXPECT_DOUBLE_EQ(d->GetRedukovanaPlochaDrevT0(), 0);
  d->ZAS_TAB_HA = 400;
  d->DR_ZAS_CEL = 200;
  d->DR_TO = 100;
  EXPECT_DOUBLE_EQ(d->GetRedukovanaPlochaDrDleZasoby(), 0.5);
  EXPECT_DOUBLE_EQ(d->GetRedukovanaPlochaDrevT0(), 0.25);
  EXPECT_EQ(d->GetZastoupenizRedukPl(), 25);
  {
    // Over bark whatever the switch says.
    ObjemyBezKuryGuard underBark(true);
    EXPECT_DOUBLE_EQ(d->GetRedukovanaPlochaDrDleZasoby(), 0.5);
  }
  etaz->ZAKM = 0;
  EXPECT_EQ(d->GetZastoupenizRedukPl(), 0);
}

int32_t FakeThinningPercent(std::string_view code, int32_t zakm, int32_t vek, int32_t zast, int32_t zbytek,
                            int32_t bonA, char letter, bool spare) {
  // Echoes what it was given so that the test sees the arguments.
  return code == "SM" && zakm == 9 && vek == 40 && zast == 70 && zbytek == 30 && bonA == 28 && letter == 'B' &&
                 !spare
             ? 12
             : -1;
}

TEST_F(StockTest, ThinningProposal) {
  etaz->ZAKM = 9;
  etaz->VEK = 40;
  skupina->LT = "3B2";
  TDrevina* d = Species("SM");
  d->ZAST = 70;
  d->BON_A = 28;
  d->DR_ZAS_HA = 250;
  d->DR_ZAS_CEL = 500;
  d->TLOUSTKA = 20;
  EXPECT_EQ(d->GetSpocteneN_ProcentoTV(), 0);  // no computation installed
  EXPECT_EQ(d->GetPrumerTloustTVzeSpoctenehoProcentaTV(), 0);
  SetThinningPercentSource(&FakeThinningPercent);
  EXPECT_EQ(d->GetSpocteneN_ProcentoTV(), 12);
  EXPECT_EQ(d->GetSpocteneN_ObjemHaTV(), 30);
  EXPECT_EQ(d->GetSpocteneDR_TV(), 60);
  EXPECT_EQ(d->GetPrumerTloustTVzeSpoctenehoProcentaTV(), 15);  // (0.036 + 0.7) x 20 = 14.72
  SetThinningPercentSource(nullptr);
}

TEST_F(StockTest, StockFromEntryModeWithoutAnAreaForTheStock) {
  etaz->ETAZ_PS = 0;
  TDrevina* d = Species("SM");
  d->TLOUSTKA = 30;
  d->VYSKA = 25;
  d->ZPZADZAS = "2";
  d->DR_ZAS_CEL = 300;
  d->DR_ZAS_HA = 77;
  d->VYCETNI_ZAKLADNA = 5;
  d->RecomputeStockFromEntryMode();
  EXPECT_EQ(d->DR_ZAS_HA, 77);
  EXPECT_EQ(d->VYCETNI_ZAKLADNA, 5);
  EXPECT_EQ(d->DR_ZAS_CEL, 300);
  EXPECT_EQ(d->ZAS_TAB_HA, d->GetVypoctenaTabulkovaZasoba());
  EXPECT_EQ(d->POCET_KMENU, d->GetPOCET_KMENUVypocteny());
}

TEST_F(StockTest, StockFromEntryModeWorksOverBark) {
  etaz->ETAZ_PS = 1.5;
  etaz->ZAKM = 10;
  TDrevina* d = Species("SM");
  d->TLOUSTKA = 30;
  d->VYSKA = 25;
  d->ZAST = 100;
  d->ZPZADZAS = "1";
  d->DR_ZAS_HA = 200;
  ObjemyBezKuryGuard underBark(true);
  d->RecomputeStockFromEntryMode();
  EXPECT_TRUE(ObjemyBezKury());
  EXPECT_EQ(d->DR_ZAS_CEL, 300);
  EXPECT_TRUE(d->BylEditovan);
  ASSERT_GT(d->ZAS_TAB_HA, 0);
  EXPECT_DOUBLE_EQ(d->VYCETNI_ZAKLADNA,
                   RoundHalfEven(200.0 / d->ZAS_TAB_HA * ComputeTabulkovaZakladna("SM", 25, 30)));

  // By share: every value from the tables.
  TDrevina* z = Species("SM");
  z->TLOUSTKA = 30;
  z->VYSKA = 25;
  z->ZAST = 40;
  z->ZPZADZAS = "0";
  z->RecomputeStockFromEntryMode();
  ObjemyBezKuryGuard overBark(false);
  EXPECT_EQ(z->DR_ZAS_HA, z->GetVypoctenaDR_ZAS_HAzTabulek());
  EXPECT_EQ(z->DR_ZAS_CEL, z->GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS());
}

TEST_F(StockTest, ThinningFromTheEnteredValue) {
  struct Row {
    const char* entered;  // the field the user entered, or none
    double tvp;
    int32_t proc, ha, cel;  // after
    const char* mode;
  };
  const Row rows[] = {
      {"", 2.0, 10, 25, 50, "1"},
      {"N_ProcentoTV", 2.0, 10, 25, 50, "1"},
      {"N_ObjemHaTV", 2.0, 16, 40, 80, "2"},
      {"DR_TV", 2.0, 20, 50, 100, "3"},
      {"DR_TV", 0.0005, 0, 0, 100, "3"},  // no thinning area: nothing per hectare
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.entered) + " " + std::to_string(r.tvp));
    etaz->TV_P = r.tvp;
    TDrevina* d = Species("SM");
    d->DR_ZAS_HA = 250;
    d->N_ProcentoTV = 10;
    d->N_ObjemHaTV = 40;
    d->DR_TV = 100;
    d->CreateVlastnostiMN();
    if (*r.entered) d->SetBarvaVlastnosti(r.entered, kClAqua);
    d->RecomputeThinning();
    EXPECT_EQ(d->N_ProcentoTV, r.proc);
    EXPECT_EQ(d->N_ObjemHaTV, r.ha);
    EXPECT_EQ(d->DR_TV, r.cel);
    EXPECT_EQ(d->ZpZadTV, r.mode);
  }
}

TEST_F(StockTest, RegenerationFellingFromTheFellingArea) {
  struct Row {
    const char* mode;
    bool userEntered;
    double plocha;
    int32_t after;
  };
  const Row rows[] = {
      {"1", false, 2.0, 100}, {"3", false, 2.0, 100}, {"", false, 2.0, 7},  // no list: the colour is no reason
      {"1", true, 2.0, 7},                                                  // the user's value stays
      {"1", false, 0.0, 7},                                                 // no area: the volume stays
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mode) + " " + std::to_string(r.plocha));
    skupina->Plocha = r.plocha;
    etaz->TO_P = 0.5;
    TDrevina* d = Species("SM");
    d->ZpZadTO = r.mode;
    d->DR_ZAS_CEL = 400;
    d->DR_TO = 7;
    if (r.userEntered) {
      d->CreateVlastnostiMN();
      d->SetBarvaVlastnosti("DR_TO", kClAqua);
    }
    d->RecomputeDR_TO();
    EXPECT_EQ(d->DR_TO, r.after);
    EXPECT_EQ(d->BylEditovan, r.after != 7);
  }
  // A computed colour lets the value follow the felling area.
  skupina->Plocha = 4.0;
  TDrevina* d = Species("SM");
  d->DR_ZAS_CEL = 400;
  d->CreateVlastnostiMN();
  d->SetBarvaVlastnosti("DR_TO", kClYellow);
  d->RecomputeDR_TO();
  EXPECT_EQ(d->DR_TO, 50);
}

TEST_F(StockTest, TabularValuesAfterDiameterHeightOrShareChanged) {
  etaz->ZAKM = 10;
  TDrevina* d = Species("SM");
  d->TLOUSTKA = 30;
  d->VYSKA = 25;
  d->ZAST = 50;
  d->DR_ZAS_CEL = 300;
  d->RecomputeTabularValues();
  EXPECT_EQ(d->ZAS_TAB_HA, d->GetVypoctenaTabulkovaZasoba());
  EXPECT_EQ(d->POCET_KMENU, d->GetPOCET_KMENUVypocteny());
  EXPECT_DOUBLE_EQ(d->VYCETNI_ZAKLADNA, RoundHalfEven(d->GetVYCETNI_ZAKLADNATabul() * 0.5));
  EXPECT_FALSE(d->BylEditovan);
}

}  // namespace
}  // namespace sulka::testing
