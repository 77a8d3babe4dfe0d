// The rule vocabulary: the unit seen as one flat record by conditions and
// actions. Reading never adds a record; writing creates what is missing.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "core/walk/operator.h"
#include "core/base/text.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/fieldtable.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "script/condcompiler.h"
#include "tables/table.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"
#include "unitfixture.h"

namespace sulka::testing {
namespace {

// The records below an element (collections are not records).
int CountRecords(TElement* e) {
  int n = e->As<TObecnyLesniPrvek>() && !e->As<TLesniMnozina>() ? 1 : 0;
  if (TEntity* c = e->AsEntity())
    for (TElement* child : c->Children()) n += CountRecords(child);
  return n;
}

// A unit of one stand group "1" with storey "1": spruce (60 %, damage 26
// of degree 50) and beech (40 %), one afforestation row, and an unstocked
// land 5, other land 7 and other area 9 beside the group.
class VocabularyTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    lhc->LHC_NAZ = "Zkušební";
    por->SetPropertyText("OLH_98", "4");
    group = AddGroup(por, "1", 2.0);
    group->GetEtazMN()->SetNovyPrvek("1");
    storey = group->GetEtaz();
    storey->SetETAZ("1");
    storey->ZAKM = 8;
    storey->VEK = 45;
    spruce = AddSpecies("SM", 60);
    beech = AddSpecies("BK", 40);
    spruce->GetPoskozeniMN()->SetNovyPrvek("26");
    damage = spruce->GetPoskozeniMN()->GetAktualni();
    damage->SetPOSKOZ_D(26);
    damage->POSKOZ_R = 50;
    storey->GetZalesneniMN()->SetNovyPrvek("1");
    afforestation = storey->GetZalesneniMN()->GetAktualni();
    afforestation->SetZAL_DR("DB");
    afforestation->ZAL_P = 0.25;
    AddBezlesi(por, 5, 0.3);
    AddJinyPozemek(por, 7, 0.4);
    AddOstatni(por, 9, 0.5);
    storey->GetDrevinaMN()->SetAktualniPrvek(spruce);
  }

  TDrevina* AddSpecies(const std::string& code, int zast) {
    storey->GetDrevinaMN()->SetNovyPrvek(code);
    TDrevina* d = storey->GetDrevina();
    d->SetDR_ZKR(code);
    d->ZAST = zast;
    return d;
  }

  std::string Read(const std::string& name) {
    TLHCPrezCele v(lhc);
    return v.GetPropertyText(name);
  }

  TPorostniSkupina* group = nullptr;
  TEtaz* storey = nullptr;
  TDrevina* spruce = nullptr;
  TDrevina* beech = nullptr;
  TPoskozeni* damage = nullptr;
  TZalesneni* afforestation = nullptr;
};

TEST_F(VocabularyTest, AConditionReadsTheCurrentRecords) {
  struct Case {
    const char* condition;
    bool holds;
  };
  const Case cases[] = {
      {"DR_ZKR = 'SM' AND ZAKM > 5", true},
      {"DR_ZKR = 'BK' AND ZAKM > 5", false},
      {"DR_ZKR = 'SM' AND ZAKM > 8", false},
      {"ZAST = 60 AND VEK = 45", true},
      {"POSKOZ_D = 26 AND POSKOZ_R = 50", true},
      // ODD is a function of the condition language: conditions name ODDEL.
      {"ODDEL = 12 AND DIL = '3' AND POR = 'a' AND PSK = ' 1 '", true},
      {"BZL = 5 AND JP = 7 AND OST = 9", true},
      {"LHC_NAZ = 'Zkušební'", true},
      {"ExistujeZVL_ST_3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateOnUnit(c.condition, *lhc), c.holds) << c.condition;
}

// A property of each level and kind, read over the loaded unit.
TEST_F(VocabularyTest, FieldsReadTheRecordOfTheirLevel) {
  struct Case {
    const char* property;
    std::string value;
  };
  const Case cases[] = {
      {"LHC_NAZ", "Zkušební"},
      {"ODD", "12"},
      {"ODDEL", "12"},  // the same record property as ODD
      {"DIL", "3"},
      {"POR", "a"},
      {"OLH", "4"},  // the stand's OLH_98
      {"PSK", " 1 "},  // designations are kept normalised
      {"ETAZ", " 1 "},
      {"ZAKM", "8"},
      {"DR_ZKR", "SM"},
      {"ZAST", "60"},
      {"POSKOZ_D", "26"},
      {"POSKOZ_R", "50"},
      {"ZAL_DR", "DB"},
      {"BZL", "5"},
      {"JP", "7"},
      {"OST", "9"},
      {"Rok_EV", "0"},  // no record book: no row
      {"Poznamka_EV", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.property), c.value) << c.property;
  EXPECT_EQ(Read("LHP_TAX"), Read("LHO_TAX"));
  EXPECT_EQ(Read("ZAL_P_ETAZ"), storey->GetPropertyText("ZAL_P"));
}

// A level without a current element takes the last one, which becomes
// current; an empty level gives the default without adding a record.
TEST_F(VocabularyTest, ReadingTakesTheLastElementAndDefaultsWhenEmpty) {
  storey->GetDrevinaMN()->SetAktualniPrvek(nullptr);
  EXPECT_EQ(Read("ZAST"), "40");
  EXPECT_EQ(storey->GetDrevinaMN()->GetAktualniPrvek(), beech);

  storey->GetDrevinaMN()->FreeAllElements();
  struct Case {
    const char* property;
    std::string value;
  };
  const Case defaults[] = {
      {"ZAST", "0"},        {"DR_ZKR", "   "},  {"Jehlicnaty", "True"}, {"DR_PUVOD_nazev", ""},
      {"POSKOZ_R", "0"},    {"HMOT", "0"},      {"POSKOZ_R26", "0"},    {"POSKOZ_R26ZaEtaz", "0"},
      {"ZAL_DR", "DB"},  // the afforestation row is still there
  };
  const int before = CountRecords(lhc);
  for (const Case& c : defaults) EXPECT_EQ(Read(c.property), c.value) << c.property;
  storey->GetZalesneniMN()->FreeAllElements();
  EXPECT_EQ(Read("Jehlicnaty_ZAL"), "True");
  EXPECT_EQ(Read("ZAL_P"), "0");
  EXPECT_EQ(Read("ZAL_P_st_BAR"), "-1");
  EXPECT_EQ(CountRecords(lhc), before - 1);
}

// Evaluating every readable property of the vocabulary adds no record, on
// an empty unit and on a unit whose path ends at the storey.
TEST_F(VocabularyTest, ReadingNeverAddsARecord) {
  auto readAll = [](TLHC* unit) {
    TLHCPrezCele v(unit);
    for (const PropInfo& p : TLHCPrezCele::StaticClass().Props)
      if (p.CanRead() && p.Kind != tkClass) (void)v.GetPropertyText(p.Name);
  };
  storey->GetDrevinaMN()->FreeAllElements();
  storey->GetZalesneniMN()->FreeAllElements();
  const int before = CountRecords(lhc);
  readAll(lhc);
  EXPECT_EQ(CountRecords(lhc), before);
  EXPECT_FALSE(EvaluateOnUnit("DR_ZKR = 'SM' OR ZAST > 0 OR POSKOZ_R > 0 OR ZAL_P > 0", *lhc));
  EXPECT_EQ(CountRecords(lhc), before);

  Owned<TLHC> empty(new TLHC());
  readAll(empty.get());
  EXPECT_FALSE(EvaluateOnUnit("PSK = 'vzdy' OR ETAZ <> '' OR ODDEL <> 0", *empty));
  EXPECT_EQ(CountRecords(empty.get()), 1);  // the unit alone
}

// Writing creates the missing records keyed "Vzdy", leaves them current and
// stores the value through the record's own setter; writing again adds
// nothing.
TEST_F(VocabularyTest, WritingCreatesTheMissingRecords) {
  Owned<TLHC> empty(new TLHC());
  TLHCPrezCele v(empty.get());
  v.SetPropertyText("PSK_TEXT", "nová");
  EXPECT_EQ(CountRecords(empty.get()), 5);  // unit, compartment, sub-compartment, stand, group
  TPorostniSkupina* s = v.PorostniSkupina(PathMode::Read);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetName(), "SKUP vzdy");  // the group collection normalises keys
  EXPECT_EQ(s->PSK_TEXT, "nová");
  EXPECT_TRUE(s->GetBylNoveVytvoren());  // a new record the next save adds
  v.SetPropertyText("PSK_TEXT", "znovu");
  EXPECT_EQ(CountRecords(empty.get()), 5);
  EXPECT_EQ(v.GetPropertyText("PSK_TEXT"), "znovu");

  storey->GetDrevinaMN()->FreeAllElements();
  TLHCPrezCele u(lhc);
  u.SetPropertyText("ZAST", "30");
  TDrevina* d = storey->GetDrevina();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetName(), storey->GetDrevinaMN()->PredponaName + " Vzdy");
  EXPECT_EQ(d->ZAST, 30);
}

// Writes reach the record through its own setters: identity keys rename,
// the storey's afforestation area goes through its ZAL_P.
TEST_F(VocabularyTest, WritesGoThroughTheRecordsSetters) {
  TLHCPrezCele v(lhc);
  v.SetPropertyText("DR_ZKR", "JD");
  EXPECT_EQ(spruce->GetDR_ZKR(), "JD ");
  EXPECT_EQ(spruce->GetName(), storey->GetDrevinaMN()->PredponaName + " JD ");
  v.SetPropertyText("ODDEL", "14");
  EXPECT_EQ(odd->GetODD(), 14);
  EXPECT_EQ(v.GetPropertyText("ODD"), "14");
  v.SetPropertyText("ZAL_P_ETAZ", "0,5");
  EXPECT_EQ(v.GetPropertyText("ZAL_P_ETAZ"), storey->GetPropertyText("ZAL_P"));
  v.SetPropertyText("KategorieVcetnePrekryvu", "10/21");
  EXPECT_EQ(v.GetPropertyText("KategorieVcetnePrekryvu"), "10/21");
}

TEST_F(VocabularyTest, ModuleSwitchesReadAsIntegers) {
  EXPECT_EQ(Read("ProvadetDrevinaExit"), "1");
  EXPECT_EQ(Read("ZobrazovatPoskozeni"), "0");
  TLHCPrezCele v(lhc);
  v.SetPropertyText("NastavNabizetZast100", "True");
  EXPECT_TRUE(NabizetZast100());
  SetNabizetZast100(false);
}

// Every row of the forwarding table names a published record property of
// its level, of the access the row asks for.
TEST(VocabularyFields, EveryRowForwardsToARecordProperty) {
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  int published = 0;
  for (const VocabularyField& f : VocabularyFields()) {
    SCOPED_TRACE(f.name);
    const PropInfo* target = VocabularyLevelClass(f.level).FindProp(f.RecordName());
    const PropInfo* p = cls.FindProp(f.name);
    ASSERT_NE(target, nullptr) << "no record property " << f.RecordName();
    ASSERT_NE(p, nullptr);
    ++published;
    EXPECT_EQ(p->Kind, target->Kind);
    EXPECT_TRUE(p->CanRead());
    EXPECT_EQ(p->CanWrite(), f.writable);
  }
  EXPECT_EQ(VocabularyFields().size() + 1, 309u);  // and KategorieVcetnePrekryvu
  EXPECT_NE(cls.FindProp("KategorieVcetnePrekryvu"), nullptr);
  EXPECT_GE(published, 300);
}

// --- the derived getters ---------------------------------------------------------

TEST_F(VocabularyTest, SpecialStatusTestsMatchTheStandsStatuses) {
  por->SetPropertyText("ZVL_ST_Pridej", "3");
  por->SetPropertyText("ZVL_ST_Pridej", "45");
  for (int n = 1; n <= 62; ++n) {
    const std::string name = "ExistujeZVL_ST_" + std::to_string(n);
    EXPECT_EQ(Read(name), n == 3 || n == 45 ? "True" : "False") << name;
  }
}

TEST_F(VocabularyTest, FieldColoursGiveTheirCodes) {
  // Records without property descriptions: every colour is -1.
  for (const char* name : {"MAJ_KOD_BAR", "HOSP_ZP_BAR", "ETAZ_PS_BAR", "MZDs_BAR", "ZAL_P_st_BAR"})
    EXPECT_EQ(Read(name), "-1") << name;
  EXPECT_EQ(Read("AlesponJednoZAL_P_st_BAR"), "0");

  por->EnsureVlastnostiMN();
  por->SetBarvaVlastnosti("MAJ_KOD", kClYellow);
  EXPECT_EQ(Read("MAJ_KOD_BAR"), "2");

  // Three afforestation rows: yellow, aqua, white; then without the aqua one.
  std::vector<TZalesneni*> rows = {afforestation};
  for (const char* key : {"2", "3"}) {
    storey->GetZalesneniMN()->SetNovyPrvek(key);
    rows.push_back(storey->GetZalesneniMN()->GetAktualni());
  }
  const TColor colours[] = {kClYellow, kClAqua, kClWhite};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i]->EnsureVlastnostiMN();
    rows[i]->SetBarvaVlastnosti("ZAL_P_st", colours[i]);
  }
  EXPECT_EQ(Read("AlesponJednoZAL_P_st_BAR"), "5");
  EXPECT_EQ(Read("ZAL_P_st_BAR"), "1");  // the current row is the last one made
  rows[1]->SetBarvaVlastnosti("ZAL_P_st", kClInfoBk);
  EXPECT_EQ(Read("AlesponJednoZAL_P_st_BAR"), "0");
}

TEST_F(VocabularyTest, OwnerValuesComeFromTheLastMatchingOwnerRow) {
  por->MAJ_DRUH = 3;
  por->MAJ_KOD = "12";
  // No plan settings, then an owner list without the stand's owner.
  const char* names[] = {"JmePrijm_C", "TEZB_VYP_C", "LesniPoz_C", "LES_URAD_nazev_C", "ODB_SPR_C"};
  for (const char* name : names) EXPECT_EQ(Read(name), name == std::string("TEZB_VYP_C") || name == std::string("LesniPoz_C") ? "0" : "") << name;
  TmajetkyMN* owners = PlanSet()->majetkyMN.get();
  ASSERT_NE(owners, nullptr);
  auto addRow = [&](const char* name, const char* druh, const char* kod, int32_t tezba) {
    auto* row = new Tmajetky();
    row->SetName(name);
    row->MAJ_DRUH_C = druh;
    row->MAJ_KOD_C = kod;
    row->TEZB_VYP_C = tezba;
    row->JmePrijm_C = name;
    row->LES_URAD_nazev_C1 = "Úřad";
    owners->SetNextElement(row);
  };
  addRow("jiny", "3", "13", 1);
  EXPECT_EQ(Read("JmePrijm_C"), "");
  EXPECT_EQ(Read("TEZB_VYP_C"), "0");
  addRow("prvni", " 3", "12 ", 5);
  addRow("druhy", "3", "12", 7);
  EXPECT_EQ(Read("JmePrijm_C"), "druhy");
  EXPECT_EQ(Read("TEZB_VYP_C"), "7");
  EXPECT_EQ(Read("LES_URAD_nazev_C"), "Úřad");
}

TEST_F(VocabularyTest, OwnerNameIsCutInPiecesOf255Characters) {
  TmajetkyMN* owners = PlanSet()->majetkyMN.get();
  por->MAJ_KOD = "12";
  auto* row = new Tmajetky();
  row->SetName("vlastnik");
  row->MAJ_KOD_C = "12";
  owners->SetNextElement(row);
  struct Case {
    size_t length;
    size_t piece1, piece2, piece3;
  };
  const Case cases[] = {{255, 255, 0, 0}, {256, 255, 1, 0}, {600, 255, 255, 90}, {800, 255, 255, 255}};
  for (const Case& c : cases) {
    std::string name;
    for (size_t i = 0; i < c.length; ++i) name += i % 2 ? "ř" : "a";  // two-byte characters count once
    row->MAJ_NAZ_C = name;
    EXPECT_EQ(Utf8Length(Read("MAJ_NAZ1")), c.piece1) << c.length;
    EXPECT_EQ(Utf8Length(Read("MAJ_NAZ2")), c.piece2) << c.length;
    EXPECT_EQ(Utf8Length(Read("MAJ_NAZ3")), c.piece3) << c.length;
    EXPECT_EQ(Read("MAJ_NAZ1") + Read("MAJ_NAZ2") + Read("MAJ_NAZ3"), Utf8Substr(name, 0, 765));
  }
}

TEST_F(VocabularyTest, DesignationsJoinTheCurrentPath) {
  EXPECT_EQ(Read("OddDilPorPskEtMinus"), "--123a 1  1 ");
  EXPECT_EQ(Read("PSK_CELEOZNACENI"), "1231");
  odd->SetODD(12345);
  EXPECT_EQ(Read("OddDilPorPskEtMinus").substr(0, 5), "12345");
}

TEST_F(VocabularyTest, DamageDegreesOverTheStorey) {
  spruce->GetPoskozeniMN()->SetNovyPrvek("17");
  TPoskozeni* other = spruce->GetPoskozeniMN()->GetAktualni();
  other->SetPOSKOZ_D(17);
  other->POSKOZ_R = 10;
  beech->GetPoskozeniMN()->SetNovyPrvek("26");
  TPoskozeni* beech26 = beech->GetPoskozeniMN()->GetAktualni();
  beech26->SetPOSKOZ_D(26);
  beech26->POSKOZ_R = 25;

  spruce->GetPoskozeniMN()->SetAktualniPrvek(damage);
  EXPECT_EQ(Read("POSKOZ_R26"), "50");
  EXPECT_EQ(Read("POSKOZ_R26ZaEtaz"), "40");     // 30 + 10
  EXPECT_EQ(Read("POSKOZ_R26_17ZaEtaz"), "46");  // and 6 of the kind 17
  EXPECT_EQ(Read("POSKOZ_RZaEtaz"), "40");       // the first row with the kind
  storey->GetDrevinaMN()->SetAktualniPrvek(beech);
  EXPECT_EQ(Read("POSKOZ_RZaEtaz"), "0");  // spruce before it carries the kind
  EXPECT_EQ(Read("POSKOZ_R26"), "25");

  // Halves round to the even integer.
  struct Case {
    int zast;
    std::string sum;
  };
  for (const Case& c : {Case{5, "2"}, Case{7, "4"}}) {
    spruce->ZAST = c.zast;
    beech->ZAST = 0;
    EXPECT_EQ(Read("POSKOZ_R26ZaEtaz"), c.sum) << c.zast;
  }
}

TEST_F(VocabularyTest, BarkBeetleMonthsAndNameListWithoutTheirSources) {
  for (const char* name : {"KonStavKurovce0", "KonStavKurovce12", "PrirustekKurovce1", "UbytekKurovce12"})
    EXPECT_EQ(Read(name), "0") << name;
  EXPECT_EQ(Read("ZkrUznDr"), "nil");
  TLHCPrezCele v(lhc);
  Owned<TOwnerEntity> set(new TOwnerEntity());
  for (const char* item : {"SM", "BK", "SM", "JD"}) {
    auto* e = new TOwnerEntity();
    e->SetName(item);
    set->SetNextElement(e);
  }
  v.SetZdrojZkrUznDr(set.get());
  EXPECT_EQ(v.GetPropertyText("ZkrUznDr"), "SM,BK,JD");
}

// A command script makes the vocabulary by name, binds it to a unit and
// reads and writes the unit's records through it.
TEST(VocabularyScript, AScriptReachesTheVocabularyByName) {
  ScopedHeadlessServices services;
  ScriptWorld script;
  for (const char* line : {"CREATEELEMENT(LHCMoje, U)", "CREATEELEMENT(LHCPrezCele, V)", "V.AktualniLHC = U"})
    script.One(line);
  EXPECT_EQ(script.One("V.ZAST"), "0");
  const std::string afterFirstRead = script.One("U.WholeCount");
  EXPECT_EQ(script.One("V.DR_ZKR"), "   ");
  EXPECT_EQ(script.One("V.POSKOZ_R"), "0");
  EXPECT_EQ(script.One("U.WholeCount"), afterFirstRead);  // reading added nothing
  script.One("V.ZAKM = '7'");
  EXPECT_NE(script.One("U.WholeCount"), afterFirstRead);
  EXPECT_EQ(script.One("V.ZAKM"), "7");
  EXPECT_EQ(script.One("V.ProvadetDrevinaExit"), "1");
}

// A condition bound to a group reads that group's records as if it were
// current, and moves nothing; the unit's own current path is untouched.
TEST_F(VocabularyTest, AConditionBoundToAGroupReadsThatGroup) {
  TPorost* other = Stand("b");
  TPorostniSkupina* second = AddGroup(other, "2", 1.0);
  second->GetEtazMN()->SetNovyPrvek("1");
  TEtaz* e = second->GetEtaz();
  e->ZAKM = 3;
  e->GetDrevinaMN()->SetNovyPrvek("BO");
  e->GetDrevina()->SetDR_ZKR("BO");
  dil->GetPorostMN()->SetAktualniPrvek(por);
  por->GetPorostniSkupinaMN()->SetAktualniPrvek(group);

  struct Case {
    const char* condition;
    bool onFirst, onSecond;
  };
  const Case cases[] = {
      {"DR_ZKR = 'SM' AND ZAKM > 5", true, false},
      {"DR_ZKR = 'BO' AND ZAKM = 3", false, true},
      {"POR = 'b' AND PSK = ' 2 ' AND ODDEL = 12", false, true},
  };
  for (const Case& c : cases) {
    Owned<TCondition> condition = CompileCondition(c.condition);
    EXPECT_EQ(EvaluateOnStandGroup(*condition, *lhc, *group), c.onFirst) << c.condition;
    EXPECT_EQ(EvaluateOnStandGroup(*condition, *lhc, *second), c.onSecond) << c.condition;
    EXPECT_EQ(EvaluateOnUnit(*condition, *lhc), c.onFirst) << c.condition;
  }
  EXPECT_EQ(dil->GetPorostMN()->GetAktualniPrvek(), por);
  EXPECT_EQ(por->GetPorostniSkupinaMN()->GetAktualniPrvek(), group);
}

// An instance that keeps its path reads each level once; one that does not
// follows the current elements as they move (an action reading after it
// moved a row).
TEST_F(VocabularyTest, OnlyAKeptPathIgnoresMovedCurrentElements) {
  TLHCPrezCele plain(lhc);
  EXPECT_EQ(plain.GetPropertyText("DR_ZKR"), "SM");
  storey->GetDrevinaMN()->SetAktualniPrvek(beech);
  EXPECT_EQ(plain.GetPropertyText("DR_ZKR"), "BK");
  TLHCPrezCele kept(lhc);
  kept.KeepReadPath();
  EXPECT_EQ(kept.GetPropertyText("DR_ZKR"), "BK");
  EXPECT_EQ(kept.GetPropertyText("ZAST"), "40");
}

}  // namespace
}  // namespace sulka::testing
