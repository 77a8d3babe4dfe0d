// The values of the unit, compartment, sub-compartment and stand records:
// area sums and their running rounding, the cadastral tally, owner and
// manager values, text lines and the unit's exchange forms.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/switches.h"
#include "support/platform/smallstack.h"
#include "tables/table.h"
#include "unitfixture.h"

namespace sulka {
namespace {

using testing::UnitTest;
using UnitValuesTest = UnitTest;

constexpr double kTolerance = 1e-9;

// --- area sums ---------------------------------------------------------------------

struct SumCase {
  const char* what;
  std::vector<double> groupPlocha, groupVymera;  // one group per entry
  double bzl, jp, ost;                           // one element each when not 0 (plocha = vymera)
  double porP, porV, plochaPUPFL, vymeraPUPFL;
};

TEST_F(UnitValuesTest, StandAreaSumsRoundTheRunningSumBeforeEachAddition) {
  const SumCase cases[] = {
      // The running sum 0.004 rounds to 0.00 before each further addition.
      {"three tiny groups", {0.004, 0.004, 0.004}, {0.004, 0.004, 0.004}, 0, 0, 0, 0, 0.004, 0, 0.012},
      {"rounded on the way up", {0.006, 0.006, 0.006}, {0.006, 0.006, 0.006}, 0, 0, 0, 0.03, 0.026, 0.03, 0.018},
      // 0.125 rounds to 0.12 (a half to the even neighbour) before 0.125 is added.
      {"half to even", {0.125, 0.125}, {0.125, 0.125}, 0, 0, 0, 0.26, 0.245, 0.26, 0.25},
      // The area is rounded half away from zero; non-stand land counts only for PUPFL.
      {"with non-stand land", {1.234, 2.345}, {1.2, 2.3}, 0.5, 0.25, 3.0, 3.58, 3.5, 4.33, 4.25},
      {"other area only", {}, {}, 0, 0, 2.0, 0, 0, 0, 0},
      {"no areas at all", {}, {}, 0, 0, 0, 0, 0, 0, 0},
  };
  int n = 0;
  for (const SumCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPorost* p = Stand("s" + std::to_string(++n));
    for (size_t i = 0; i < c.groupPlocha.size(); ++i)
      AddGroup(p, std::to_string(i + 1), c.groupPlocha[i], c.groupVymera[i]);
    if (c.bzl) AddBezlesi(p, 1, c.bzl, c.bzl);
    if (c.jp) AddJinyPozemek(p, 1, c.jp, c.jp);
    if (c.ost) AddOstatni(p, 1, c.ost, c.ost);
    EXPECT_NEAR(p->GetPOR_P(), c.porP, kTolerance);
    EXPECT_NEAR(p->GetPOR_V(), c.porV, kTolerance);
    EXPECT_NEAR(p->GetPlochaPUPFL(), c.plochaPUPFL, kTolerance);
    EXPECT_NEAR(p->GetVymeraPUPFL(), c.vymeraPUPFL, kTolerance);
    // The published names answer the same.
    EXPECT_EQ(p->GetPropertyText("POR_V"), FloatToStr(p->GetPOR_V()));
    EXPECT_EQ(p->GetPropertyText("VymeraPUPFL"), FloatToStr(p->GetVymeraPUPFL()));
  }
}

TEST_F(UnitValuesTest, CompositeRecordsAddTheSumsOfTheRecordsBelow) {
  // Two stands of 0.004 ha: each stand's POR_V is 0.004, and the
  // sub-compartment adds them with its own running rounding.
  AddGroup(por, "1", 0.004, 0.004);
  AddGroup(Stand("b"), "1", 0.004, 0.004);
  odd->GetDilecMN()->SetNovyPrvek("4");
  TDilec* other = odd->GetDilec();
  other->SetDIL("4");
  other->GetPorostMN()->SetNovyPrvek("a");
  other->GetPorost()->SetPOR("a");
  AddGroup(other->GetPorost(), "1", 1.5, 1.5);
  EXPECT_NEAR(dil->GetPOR_V(), 0.004, kTolerance);
  EXPECT_NEAR(dil->GetVymeraPUPFL(), 0.008, kTolerance);
  // The compartment's running sum 0.004 rounds to 0.00 before 1.5 is added.
  EXPECT_NEAR(odd->GetPOR_V(), 1.5, kTolerance);
  EXPECT_NEAR(odd->GetPlochaPUPFL(), 1.5, kTolerance);  // 0.004 reads as 0.00 through the area getter
  // The unit holds one compartment: its sums are that compartment's.
  EXPECT_NEAR(lhc->GetVymeraPUPFL(), 1.508, kTolerance);
  lhc->GetOddeleniMN()->SetNovyPrvek("13");
  EXPECT_EQ(lhc->GetVymeraPUPFL(), 0);
}

TEST_F(UnitValuesTest, AreaSumsWalkRecordsNestedDeeplyWithoutRecursion) {
  // Stands put inside stands by a script, five thousand deep, each with a
  // group of 0.01 ha.
  constexpr int kDepth = 5000;
  TPorost* outer = por;
  for (int i = 0; i < kDepth; ++i) {
    AddGroup(outer, "1", 0.01, 0.01);
    auto* inner = new TPorost();
    outer->SetNextElement(inner);
    outer = inner;
  }
  double plocha = 0, porV = 0;
  testing::RunOnSmallStack([&] {
    plocha = por->GetPlochaPUPFL();
    porV = por->GetPOR_V();
  });
  EXPECT_NEAR(plocha, 50.0, 1e-6);
  EXPECT_NEAR(porV, 50.0, 1e-6);
}

// --- the cadastral tally -------------------------------------------------------------

TEST_F(UnitValuesTest, CadastralTallyKeepsTheOrderOfFirstAppearance) {
  struct Group {
    int ku;
    double plocha;
  };
  const Group groups[] = {{200, 1.0}, {100, 2.0}, {200, 0.5}, {300, 0.25}, {100, 0.125}};
  int n = 0;
  for (const Group& g : groups) AddGroup(por, std::to_string(++n), g.plocha)->KU_KOD = g.ku;
  EXPECT_EQ(por->GetPropertyInteger("PocetKatastruZeSkupin"), 3);
  struct Row {
    const char* klasifikator;
    double proPlocha;
  };
  const Row rows[] = {{"200", 1.5}, {"100", 2.13}, {"300", 0.25}};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(por->GetFPole()->Radek(k)->GetKlasifikator(), rows[k - 1].klasifikator);
    EXPECT_NEAR(por->GetFPole()->Radek(k)->ProPlocha, rows[k - 1].proPlocha, kTolerance);
  }
  // A second count starts again rather than adding to the rows.
  EXPECT_EQ(por->GetPocetKatastruZeSkupin(), 3);
  EXPECT_NEAR(por->GetFPole()->Radek(1)->ProPlocha, 1.5, kTolerance);
}

TEST_F(UnitValuesTest, CadastralTallyGrowsBeyondItsFirstRows) {
  TFPole* pole = por->GetFPole();
  TRadekPole* first = pole->Radek(1);
  TRadekPole* fortieth = pole->Radek(TFPole::kRadku);
  constexpr int kAreas = 45;
  for (int i = 1; i <= kAreas; ++i) AddGroup(por, std::to_string(i), 0.5)->KU_KOD = 1000 + i;
  EXPECT_EQ(por->GetPocetKatastruZeSkupin(), kAreas);
  EXPECT_EQ(pole->GetCount(), kAreas);
  // The rows there before are the same rows.
  EXPECT_EQ(pole->Radek(1), first);
  EXPECT_EQ(pole->Radek(TFPole::kRadku), fortieth);
  EXPECT_EQ(pole->Radek(kAreas)->GetKlasifikator(), "1045");
  EXPECT_NEAR(pole->Radek(kAreas)->ProPlocha, 0.5, kTolerance);
  EXPECT_EQ(pole->Radek(kAreas + 1), nullptr);
}

// --- owner and forest manager ------------------------------------------------------------

TEST_F(UnitValuesTest, OwnerNumberReadsAndWritesKindAndCode) {
  struct Case {
    int druh;
    const char* kod;
    const char* vlastnik;
  };
  const Case cases[] = {{1, "7", "100007"}, {2, "12345", "212345"}, {0, "", "000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vlastnik);
    por->MAJ_DRUH = c.druh;
    por->MAJ_KOD = c.kod;
    EXPECT_EQ(por->GetPropertyText("VLASTNIK"), c.vlastnik);
  }
  por->SetPropertyText("VLASTNIK", "254321");
  EXPECT_EQ(por->MAJ_DRUH, 2);
  EXPECT_EQ(por->MAJ_KOD, "54321");
  EXPECT_EQ(por->GetPropertyText("VLASTNIK"), "254321");
  EXPECT_TRUE(Shown().empty());

  for (const char* bad : {"12345", "1234567", ""}) {
    SCOPED_TRACE(bad);
    services.ui.Clear();
    por->SetPropertyText("VLASTNIK", bad);
    EXPECT_EQ(por->GetPropertyText("VLASTNIK"), "254321");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "U porostu " + por->GetCeleOznaceni() + " není vlastník \"" + bad + "\" šestimístný.");
  }
}

TEST_F(UnitValuesTest, OwnerNameRegistersANewOwnerOnly) {
  // Without a plan-setting set nothing happens, and nothing is said.
  por->MAJ_KOD = "00042";
  por->MAJ_DRUH = 3;
  const std::string name = "Novák Jan, Lesní 5, Brno";
  por->SetPropertyText("MAJ_NAZ_xml", name);
  EXPECT_TRUE(Shown().empty());

  TCiselFenra* set = PlanSet();
  por->SetPropertyText("MAJ_NAZ_xml", name);
  TmajetkyMN* majetky = set->majetkyMN.get();
  ASSERT_EQ(majetky->GetCount(), 1);
  auto* row = majetky->GetElement(0)->As<Tmajetky>();
  EXPECT_EQ(row->MAJ_KOD_C, "00042");
  EXPECT_EQ(row->MAJ_DRUH_C, "3");
  EXPECT_EQ(row->MAJ_NAZ_C, name);

  // An owner already listed keeps its row, and the stand stays as it was.
  por->SetPropertyText("MAJ_NAZ_xml", "Jiné jméno");
  ASSERT_EQ(majetky->GetCount(), 1);
  EXPECT_EQ(row->MAJ_NAZ_C, name);
  EXPECT_EQ(por->MAJ_KOD, "00042");
  // An owner's name is personal data: no box or report carries it.
  for (const std::string& shown : Shown()) EXPECT_EQ(shown.find("Novák"), std::string::npos) << shown;
}

TEST_F(UnitValuesTest, ForestManagerIsStoredAndRegistered) {
  por->SetPropertyText("OLH_XML", "A17");
  EXPECT_EQ(por->OLH_98n, "A17");
  TCiselFenra* set = PlanSet();
  por->SetPropertyText("OLH_XML", "B22");
  EXPECT_EQ(por->GetPropertyText("OLH_98"), "B22");
  EXPECT_EQ(por->GetPropertyText("OLH_XML"), "B22");
  ASSERT_EQ(set->OLHMN->GetCount(), 1);
  auto* row = set->OLHMN->GetElement(0)->As<TOLH>();
  EXPECT_EQ(row->KOD, "B22");
  por->SetPropertyText("OLH_XML", "B22");
  EXPECT_EQ(set->OLHMN->GetCount(), 1);
}

// --- stand values in their forms ----------------------------------------------------------

TEST_F(UnitValuesTest, StandValuesInTheirForms) {
  struct Case {
    const char* property;
    const char* written;
    const char* read;      // through the same name
    const char* readAs;    // a second name
    const char* readThere;
  };
  const Case cases[] = {
      {"PAS_OHR", " a b ", "AB", "PAS_OHR_XML", "AB"},
      {"PAS_OHR", "", "", "PAS_OHR_XML", "D"},
      {"PAS_OHR", " - ", "-", "PAS_OHR_XML", "D"},
      {"PAS_OHR_XML", "x", "X", "PAS_OHR", "X"},
      {"LES_OBL", "5", " 5", "LES_OBL_XML", "5"},
      {"LES_OBL", "3A", " 3a", "LES_OBL_XML", "3a"},
      {"LES_OBL_XML", " 12 ", "12", "LES_OBL", " 12 "},
      {"LES_PODOBL", "b", " b", "LES_PODOBL_XML", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + "=" + c.written);
    por->SetPropertyText(c.property, c.written);
    EXPECT_EQ(por->GetPropertyText(c.property), c.read);
    EXPECT_EQ(por->GetPropertyText(c.readAs), c.readThere);
  }
  // Stands of the data kind 6 give the region as two characters and a blank.
  por->SetPropertyText("LES_OBL", "41");
  por->SetTypDat(6);
  EXPECT_EQ(por->GetPropertyText("LES_OBL"), "41 ");
  EXPECT_EQ(por->GetPropertyText("LES_OBL_XML"), "41");
}

TEST_F(UnitValuesTest, CountsOfTheStandsAreas) {
  EXPECT_EQ(por->GetPropertyInteger("PocetSkupinBezlaJPaOst"), 0);
  EXPECT_EQ(por->GetPropertyInteger("NejvyssiPocetzBzlJPOst"), 0);
  AddGroup(por, "1", 1);
  AddGroup(por, "2", 1);
  AddBezlesi(por, 1, 1);
  AddJinyPozemek(por, 1, 1);
  AddJinyPozemek(por, 2, 1);
  AddJinyPozemek(por, 3, 1);
  AddOstatni(por, 1, 1);
  EXPECT_EQ(por->GetPropertyInteger("PocetSkupinBezlaJPaOst"), 7);
  EXPECT_EQ(por->GetPropertyInteger("NejvyssiPocetzBzlJPOst"), 3);
}

// --- text lines ----------------------------------------------------------------------------

TEST_F(UnitValuesTest, TextLinesJoinWithBlanksAndLineMarks) {
  por->POR_TEXT = {" L0 ", "L1", "L2", "L3", "L4", "L5", "L6", " L7"};
  EXPECT_EQ(por->GetPropertyText("POR_TEXT_Vse"), "L0 L1 L2@$&L3@$&L4 L5@$&L6 L7");
  EXPECT_EQ(por->GetPropertyText("POR_TEXT_Xml"), "L0 L1 L2@$&L3@$&L4 L5@$&L6 L7");
  EXPECT_EQ(por->GetPropertyText("POR_TEXT_Vse_BezZavin"), "L0  L1  L2  L3  L4  L5  L6  L7");
  EXPECT_EQ(por->GetPropertyText("POR_TEXT_1Radek"), " L0 ");

  // Written back, the text splits at the marks only.
  por->SetPropertyText("POR_TEXT_Xml", "L0 L1 L2@$&L3@$&L4 L5@$&L6 L7");
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"L0 L1 L2", "L3", "L4 L5", "L6 L7"}));
  EXPECT_EQ(por->GetPropertyText("POR_TEXT_Vse"), "L0 L1 L2 L3 L4 L5@$&L6 L7");

  struct Note {
    const char* added;
    const char* result;
  };
  por->SetPropertyText("POR_TEXT_Vse", "stará");
  const Note notes[] = {{"nová", "stará nová"}, {"nová", "stará nová"}, {"ará", "stará nová"}, {"x", "stará nová x"}};
  for (const Note& n : notes) {
    SCOPED_TRACE(n.added);
    por->SetPropertyText("PRIDPOZN", n.added);
    EXPECT_EQ(por->GetPropertyText("POR_TEXT_Vse"), n.result);
  }

  por->POR_TEXT.clear();
  for (const char* name : {"POR_TEXT_Vse", "POR_TEXT_Vse_BezZavin", "POR_TEXT_1Radek"})
    EXPECT_EQ(por->GetPropertyText(name), "") << name;
}

// --- the unit's values -------------------------------------------------------------------------

TEST_F(UnitValuesTest, UnitValuesInTheirForms) {
  EXPECT_EQ(lhc->GetPropertyText("UHUL_KOD"), "0");
  lhc->UHUL_KOD = "7";
  EXPECT_EQ(lhc->GetPropertyText("UHUL_KOD"), "7");

  const std::pair<const char*, const char*> lho[] = {{" a ", "A"}, {"A", "A"}, {"b", "N"}, {"", "N"}, {"AA", "N"}};
  for (const auto& [written, stored] : lho) {
    lhc->SetPropertyText("LHO", written);
    EXPECT_EQ(lhc->LHO, stored) << written;
  }

  // A point whatever the decimal separator.
  const char saved = DecimalSeparator();
  for (char separator : {',', '.'}) {
    SetDecimalSeparator(separator);
    lhc->MVYCH_DO40 = 12.5;
    lhc->VYCH_DO40 = 3.14159;
    EXPECT_EQ(lhc->GetPropertyText("MVYCH_DO40_XML"), "12.50");
    EXPECT_EQ(lhc->GetPropertyText("VYCH_DO40_XML"), "3.14");
    lhc->SetPropertyText("MVYCH_DO40_XML", "7,25");
    EXPECT_EQ(lhc->MVYCH_DO40, 7.25);
    lhc->SetPropertyText("VYCH_DO40_XML", "nic");
    EXPECT_EQ(lhc->VYCH_DO40, 0);
  }
  SetDecimalSeparator(saved);
}

TEST_F(UnitValuesTest, FellingLimitsAreNetOnlyWhileTheExportRuns) {
  lhc->ETAT_TO = 1000;
  lhc->ETAT_TV = 300;
  lhc->LHC_IND = 120;
  lhc->LHC_IND_TV = 20;
  ASSERT_FALSE(ExportDoXML());
  EXPECT_EQ(lhc->GetPropertyInteger("ETAT_TO_XML"), 1000);
  EXPECT_EQ(lhc->GetPropertyInteger("ETAT_TV_XML"), 300);
  {
    ScopedSwitch exporting(&ExportDoXML, &SetExportDoXML, true);
    EXPECT_EQ(lhc->GetPropertyInteger("ETAT_TO_XML"), 900);
    EXPECT_EQ(lhc->GetPropertyInteger("ETAT_TV_XML"), 280);
  }
  EXPECT_FALSE(ExportDoXML());
  // A run that fails puts the switch back as well.
  try {
    ScopedSwitch exporting(&ExportDoXML, &SetExportDoXML, true);
    throw std::runtime_error("zápis selhal");
  } catch (const std::runtime_error&) {
    // The failure itself is what the test makes happen.
  }
  EXPECT_FALSE(ExportDoXML());
  EXPECT_EQ(lhc->GetPropertyInteger("ETAT_TO_XML"), 1000);
  // Nested runs restore the value each found.
  {
    ScopedSwitch outer(&ExportDoXML, &SetExportDoXML, true);
    {
      ScopedSwitch inner(&ExportDoXML, &SetExportDoXML, false);
      EXPECT_FALSE(ExportDoXML());
    }
    EXPECT_TRUE(ExportDoXML());
  }
  EXPECT_FALSE(ExportDoXML());
  lhc->SetPropertyInteger("ETAT_TO_XML", 5);
  lhc->SetPropertyInteger("ETAT_TV_XML", 6);
  EXPECT_EQ(lhc->ETAT_TO, 5);
  EXPECT_EQ(lhc->ETAT_TV, 6);
}

TEST_F(UnitValuesTest, UnitCodeForTheExportComesFromTheConversionTables) {
  const FieldDefs defs{{"LHC_KOD", FieldType::String, 10}, {"LHC_KOD_ZAZ", FieldType::String, 10}};
  MakeTable("ciselnik/LHC_ZAZ.DB", defs, {{"123456", "401"}, {"200000", "x"}})->Close();
  MakeTable("ciselnik/LHC_SSL_ZAZ.DB", defs, {{"654321", "402"}})->Close();
  const std::string failure =
      "V tabulce \"\\ciselnik\\LHC_ZAZ.DB\" není uveden LHC_KOD A LHC_KOD_ZAZ exportovaného LHC. V XML bude "
      "uveden LHC_KOD pro státní správu.";
  struct Case {
    bool zaz;
    int kod;
    int xml;
    bool failed;
  };
  const Case cases[] = {
      {true, 123456, 401, false},    // state administration's code to the enterprise's
      {true, 123457, 123457, true},  // not in the table
      {true, 200000, 200000, true},  // the table's text is no number
      {true, 402, 402, false},       // an enterprise code needs no conversion
      {false, 402, 654321, false},   // the enterprise's code back to the administration's
      {false, 403, 403, true},
      {false, 123456, 123456, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kod);
    services.ui.Clear();
    lhc->ExportProZAZ = c.zaz;
    lhc->LHC_KOD = c.kod;
    EXPECT_EQ(lhc->GetPropertyInteger("LHC_KOD_XML"), c.xml);
    EXPECT_EQ(Shown(), c.failed ? std::vector<std::string>{failure} : std::vector<std::string>{});
  }
  // Without the tables the unit's own code, with the same message.
  std::filesystem::remove(dir / "ciselnik" / "LHC_ZAZ.DB");
  services.ui.Clear();
  lhc->ExportProZAZ = true;
  lhc->LHC_KOD = 123456;
  EXPECT_EQ(lhc->GetPropertyInteger("LHC_KOD_XML"), 123456);
  EXPECT_EQ(Shown(), std::vector<std::string>{failure});
  lhc->SetPropertyInteger("LHC_KOD_XML", 77);
  EXPECT_EQ(lhc->LHC_KOD, 77);
}

TEST_F(UnitValuesTest, CompartmentNamesItsUnit) {
  lhc->LHC_KOD = 612345;
  lhc->LHC_NAZ = "Lesy obce";
  EXPECT_EQ(odd->GetPropertyInteger("OwnerLHC_KOD"), 612345);
  EXPECT_EQ(odd->GetPropertyText("OwnerLHC_NAZ"), "Lesy obce");
  Owned<TOddeleni> alone = MakeOwned<TOddeleni>();
  EXPECT_EQ(alone->GetPropertyInteger("OwnerLHC_KOD"), 0);
  EXPECT_EQ(alone->GetPropertyText("OwnerLHC_NAZ"), "");
}

TEST_F(UnitValuesTest, StoreyKeepsItsRecordBookRows) {
  // The unit has no book: the storey's list is made once, empty, and kept
  // outside the storey's children, which files and walks go through.
  TPorostniSkupina* s = AddGroup(por, "1", 1);
  s->GetEtazMN()->SetNovyPrvek("1");
  TEtaz* e = s->GetEtaz();
  const int children = e->GetCount();
  auto* rows = e->GetRadkyLHEvidenceEtaze();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->GetCount(), 0);
  EXPECT_EQ(rows->GetAktualniPrvek(), nullptr);
  EXPECT_EQ(e->GetRadkyLHEvidenceEtaze(), rows);
  EXPECT_EQ(e->GetCount(), children);
  EXPECT_EQ(e->GetLHEvidence(), rows);
  // It goes with the storey.
  const int32_t handle = HandleOf(rows);
  s->GetEtazMN()->FreeElement(e);
  EXPECT_EQ(ElementByHandle(handle), nullptr);
}

TEST_F(UnitValuesTest, RecordsFindTheirUnitThroughTheFirstOwnerThatHasOne) {
  // The forest unit holds the unit record as its child "TLHC". A stand
  // group also held by a selection outside the unit still finds its unit,
  // whichever of its two collections took it first.
  Owned<TObecnyLesniPrvek> celek = MakeOwned<TObecnyLesniPrvek>();
  auto* unit = new TLHC();
  unit->SetName("TLHC");
  celek->SetNextElement(unit);
  unit->LHC_KOD = 4711;
  TPorost* p = unit->GetPorostVzdy();
  for (bool selectionFirst : {false, true}) {
    SCOPED_TRACE(selectionFirst);
    Owned<TPorostniSkupinaMN> selection = MakeOwned<TPorostniSkupinaMN>();
    auto* s = new TPorostniSkupina();
    if (selectionFirst) selection->SetNextElement(s);
    p->GetPorostniSkupinaMN()->SetNextElement(s);
    if (!selectionFirst) selection->SetNextElement(s);
    ASSERT_EQ(s->GetOwnersCount(), 2);
    EXPECT_EQ(s->GetLHCOwnEnt(), unit);
    EXPECT_EQ(s->GetLHC_KODOwnEnt(), 4711);
    EXPECT_EQ(selection->GetLHCOwnEnt(), nullptr);
  }
}

}  // namespace
}  // namespace sulka
