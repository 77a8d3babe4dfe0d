// The rule vocabulary: the unit seen as one flat record by conditions and
// actions. Reading never adds a record; writing creates what is missing.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "core/walk/operator.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/fieldtable.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "script/condcompiler.h"
#include "tables/table.h"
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
// its level, of the access the row asks for. The minimum-share values of
// the storey come with the management sets; until the storey publishes
// them the vocabulary leaves them out.
TEST(VocabularyFields, EveryRowForwardsToARecordProperty) {
  const std::set<std::string> comeWithManagementSets = {"MZDi",       "MZDs",       "MZDDleHS",   "MZDzeZales",
                                                        "MusiBytMZD", "zasahDlePHS", "VsechnyMZDr"};
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  int published = 0;
  for (const VocabularyField& f : VocabularyFields()) {
    SCOPED_TRACE(f.name);
    const PropInfo* target = VocabularyLevelClass(f.level).FindProp(f.RecordName());
    const PropInfo* p = cls.FindProp(f.name);
    if (!target) {
      EXPECT_TRUE(comeWithManagementSets.count(f.name)) << "no record property " << f.RecordName();
      EXPECT_EQ(p, nullptr);
      continue;
    }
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

}  // namespace
}  // namespace sulka::testing
