// The values of the area records: the area and its rounding, text forms,
// the cadastral code, the forest-office number and its mode, forest types
// with their fallbacks, dominant tallies and the non-stand land's names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/classinfo.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/dominants.h"
#include "forestdata/records/model/switches.h"
#include "tables/table.h"
#include "unitfixture.h"

namespace sulka {
namespace {

using testing::UnitTest;
using AreaValuesTest = UnitTest;

// Tolerance for values that went through rounding or arithmetic; values stored as written are
// compared exactly.
constexpr double kEps = 1e-9;

// Rounding happens on reading, not on storing: the field keeps 1.2349 while the getter gives 1.23.
// A half goes away from zero on both sides, 0.005 to 0.01 and -0.005 to -0.01.
TEST_F(AreaValuesTest, AreaIsRoundedToHundredthsHalvesAwayFromZero) {
  struct Case {
    double plocha, vymera;
    // When set, the getter reads Vymera in place of Plocha and rounds it the same way, so 0.125
    // gives 0.13 although Plocha is 7.
    bool jakoVymera;
    double read;
  };
  const Case cases[] = {
      {1.2349, 9, false, 1.23}, {0.005, 9, false, 0.01}, {0.0049, 9, false, 0},   {-0.005, 9, false, -0.01},
      {2.345, 9, false, 2.35},  {7, 1.2349, true, 1.23}, {7, 0.125, true, 0.13},
  };
  TPorostniSkupina* s = AddGroup(por, "1", 0);
  TBezlesi* b = AddBezlesi(por, 1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plocha);
    // The casts give the braced list one element type. Running a group and a piece of non-stand
    // land through the same base pointer shows that both share the rule.
    for (TLesniPlosnyPrvek* r : {static_cast<TLesniPlosnyPrvek*>(s), static_cast<TLesniPlosnyPrvek*>(b)}) {
      r->SetPropertyText("Plocha", FloatToStr(c.plocha));
      EXPECT_EQ(r->Plocha, c.plocha);  // stored as it is
      r->Vymera = c.vymera;
      r->PouzivatPlochuJakoVymeru = c.jakoVymera;
      EXPECT_NEAR(r->GetPlocha(), c.read, kEps);
    }
    // The text property goes through the getter too, so it shows the rounded area.
    EXPECT_EQ(b->GetPropertyText("BZL_P"), FloatToStr(c.read));
  }
}

TEST_F(AreaValuesTest, NonStandLandAnswersToItsOwnNames) {
  // Every name of the kind reads and writes the same field as the base name.
  struct Case {
    const char* base;
    const char* named;
  };
  const Case bzl[] = {{"Plocha0", "BZL_P0"}, {"Vymera", "BZL_V"},           {"KVAL_P", "KVAL_P_BZL"},
                      {"POT_VLAST", "POT_VLAST_BZL"}, {"KAT_PAR_KOD", "KAT_PAR_KOD_BZL"},
                      {"SKUPPARC", "SKUPPARC_BZL"}, {"INV_CIS", "INV_CIS_BZL"},  {"KU_KOD", "KU_KOD_BZL"},
                      {"MNG_REZIM", "BZL_MNG_REZIM"}, {"LVS", "LVS_BZL"},
                      {"LES_URAD", "LES_URAD_BZL"}};
  const Case jp[] = {{"Plocha0", "JP_P0"}, {"Vymera", "JP_V"}, {"KVAL_P", "KVAL_P_JP"}, {"KU_KOD", "KU_KOD_JP"},
                     {"LES_URAD", "LES_URAD_JP"}, {"LVS", "LVS_JP"}, {"MNG_REZIM", "JP_MNG_REZIM"}};
  const Case ost[] = {{"Plocha0", "OST_P0"}, {"Plocha0", "OP_P0"}, {"Vymera", "OP_V"}, {"KVAL_P", "KVAL_P_OST"},
                      {"SKUPPARC", "SKUPPARC_OST"}, {"LES_URAD", "LES_URAD_OST"}};
  // A number written to LES_URAD is held back while no mode is known, and reading it would give
  // the old one; a known mode lets the value come straight back.
  ScopedKatastr6mist9Mist mode("KU9MIST");
  auto check = [](TLesniPlosnyPrvek* r, const Case& c, int n) {
    SCOPED_TRACE(c.named);
    // The type of the base property decides the sample: text fields get "t11", number fields "11",
    // which both kinds can give back unchanged.
    const bool text = r->ClassType().FindProp(c.base)->IsString();
    const std::string value = text ? "t" + std::to_string(n) : std::to_string(n);
    r->SetPropertyText(c.named, value);
    EXPECT_EQ(r->GetPropertyText(c.base), value);
  };
  // Counts on through all three tables, so each pair gets a value not used before and a name bound
  // to the wrong field cannot pass on a leftover.
  int n = 10;
  TBezlesi* b = AddBezlesi(por, 1, 0);
  for (const Case& c : bzl) check(b, c, ++n);
  TJinyPozemek* j = AddJinyPozemek(por, 1, 0);
  for (const Case& c : jp) check(j, c, ++n);
  TOstatni* o = AddOstatni(por, 4, 0);
  for (const Case& c : ost) check(o, c, ++n);
  // The key as the designation; the second name of the use keeps the record.
  EXPECT_EQ(o->GetPropertyText("Ozn"), "4");
  b->BZL_VYUZ = "les";
  b->SetPropertyText("BZL_VYUZ1", "jiné");
  EXPECT_EQ(b->GetPropertyText("BZL_VYUZ1"), "les");
  EXPECT_EQ(b->BZL_VYUZ, "les");
  b->SetPropertyText("BZL_DRUH", "P");
  EXPECT_EQ(b->VYUZITI, "P");
  // LT_BZL stores as written; LT upper-cases.
  b->SetPropertyText("LT_BZL", "3k");
  EXPECT_EQ(b->LT, "3k");
}

TEST_F(AreaValuesTest, AreaTextFormsAndTheirSetters) {
  // The decimal separator is shared by the whole process, so it is saved here and put back at the
  // end. An ASSERT added in between would return before the restore.
  const char saved = DecimalSeparator();
  SetDecimalSeparator(',');
  TJinyPozemek* j = AddJinyPozemek(por, 1, 1.2349, 12.5);
  // The text is padded on the left to six characters with two decimals: 1.2349 becomes "  1,23",
  // while 123.456 fills the width as "123,46".
  EXPECT_EQ(j->GetPropertyText("JP_P_st"), "  1,23");
  EXPECT_EQ(j->GetPropertyText("JP_V_st"), " 12,50");
  // The setters drop blanks around the number and accept a point as well as the comma now in
  // force.
  j->SetPropertyText("JP_P_st", " 2.5 ");
  j->SetPropertyText("JP_V_st", "3,75");
  EXPECT_EQ(j->Plocha, 2.5);
  EXPECT_EQ(j->Vymera, 3.75);
  TOstatni* o = AddOstatni(por, 1, 0.004);
  EXPECT_EQ(o->GetPropertyText("OST_P_st"), "  0,00");
  TBezlesi* b = AddBezlesi(por, 1, 123.456);
  EXPECT_EQ(b->GetPropertyText("BZL_P_st"), "123,46");
  SetDecimalSeparator(saved);
}

TEST_F(AreaValuesTest, AreaFromTheAreaQualityCode) {
  struct Case {
    const char* name;
    int kval;
    double plocha;
  };
  // Codes 2, -1 and 13 take Plocha0, 3.4549 rounded to 3.45; codes 0 and 1 take Vymera, 1.2351
  // rounded to 1.24.
  const Case cases[] = {{"BZL_KVAL_Vypocet", 2, 3.45},  {"BZL_KVAL_Vypocet", 0, 1.24},
                        {"JP_KVAL_Vypocet", 1, 1.24},   {"JP_KVAL_Vypocet", -1, 3.45},
                        {"OST_KVAL_Vypocet", 13, 3.45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.kval));
    // The stand's name is made from code and property, so no two cases share a stand.
    TPorost* p = Stand("k" + std::to_string(c.kval) + c.name);
    // The first letter of the property name picks the kind of record: B, J, and otherwise the
    // third kind.
    TLesniPlosnyPrvek* r = c.name[0] == 'B'   ? static_cast<TLesniPlosnyPrvek*>(AddBezlesi(p, 1, 9.999))
                           : c.name[0] == 'J' ? static_cast<TLesniPlosnyPrvek*>(AddJinyPozemek(p, 1, 9.999))
                                              : static_cast<TLesniPlosnyPrvek*>(AddOstatni(p, 1, 9.999));
    // Both source areas must be in place before the code is written, because that write computes
    // the area at once.
    r->Vymera = 1.2351;
    r->Plocha0 = 3.4549;
    r->SetPropertyInteger(c.name, c.kval);
    EXPECT_EQ(r->KVAL_P, c.kval);
    EXPECT_NEAR(r->Plocha, c.plocha, kEps);
    EXPECT_NEAR(r->StaraPlocha, 10.0, kEps);  // the area before, as its getter gave it
  }
}

// --- the forest-office number --------------------------------------------------------

TEST_F(AreaValuesTest, OfficeNumberAndMunicipalityShareOneField) {
  // Under this mode a number written as a forest office is stored as given, which keeps the
  // expected values free of the mode's conversion.
  ScopedKatastr6mist9Mist mode("KU9MIST");
  TPorostniSkupina* s = AddGroup(por, "1", 1);
  struct Case {
    const char* property;
    int written;
    int lesUrad, lles;
  };
  // One field holds both kinds: a municipality is stored with 200000 added, a forest office
  // without. ORP 123 is stored as 200123, and 200456 already carries the offset and gets no second
  // one. LES_URAD and ORP both read the number without the offset. From the cadastral code
  // 123456789 its leading four digits, 1234, are kept.
  const Case cases[] = {
      {"ORP", 123, 123, 200123},        {"ORP", 200456, 456, 200456},  {"LES_URAD", 77, 77, 77},
      {"LES_URAD", 200001, 1, 200001},  {"LLES_URAD", 200009, 9, 200009},
      {"LES_URAD_Z_KU_KOD", 123456789, 1234, 1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.written));
    // All cases write to the same record, so each also shows that the number and kind left by the
    // one before are replaced.
    s->SetPropertyInteger(c.property, c.written);
    EXPECT_EQ(s->GetPropertyInteger("LES_URAD"), c.lesUrad);
    EXPECT_EQ(s->GetPropertyInteger("ORP"), c.lesUrad);
    EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), c.lles);
  }
}

TEST_F(AreaValuesTest, OfficeNumberFollowsTheMode) {
  struct Case {
    const char* mode;
    int stored;
    int written;
    int result;
  };
  // Under dleDat the number already stored decides the kind: over 200003 the 55 becomes 200055,
  // over 7 it stays 55. KU6MIST adds the offset and KU9MIST does not, whatever was stored. Case
  // and blanks in the mode do not matter. A number that already carries the offset is stored at
  // once, even with no mode set.
  const Case cases[] = {
      {"dleDat", 200003, 55, 200055}, {"dleDat", 7, 55, 55},       {" dle dat ", 0, 55, 55},
      {"KU6MIST", 7, 55, 200055},     {"ku6mist", 200003, 55, 200055}, {"KU9MIST", 200003, 55, 55},
      {"KU9MIST", 7, 250000, 250000}, {"", 7, 250000, 250000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.stored));
    // Sets the mode for this pass and takes it back at the end, so the write and the read below
    // both happen under it.
    ScopedKatastr6mist9Mist mode(c.mode);
    TPorostniSkupina* s = AddGroup(Stand("m"), "1", 1);
    s->LLES_URAD = c.stored;
    s->SetPropertyInteger("LES_URAD", c.written);
    EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), c.result);
  }
  // An empty mode is a state to wait in, not an error, so no message appears.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(AreaValuesTest, OfficeNumberWrittenBeforeTheModeIsKnownIsKept) {
  // With the mode empty the two writes below are kept waiting on their records instead of being
  // stored or refused.
  ScopedKatastr6mist9Mist unknown("");
  TPorostniSkupina* s = AddGroup(por, "1", 1);
  TBezlesi* b = AddBezlesi(por, 1, 1);
  s->LLES_URAD = 200003;
  s->SetPropertyInteger("LES_URAD", 55);
  b->SetPropertyInteger("LES_URAD_BZL", 66);
  // Until the mode is known the number stored before is read.
  EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), 200003);
  // This record had no number before, so while 66 waits it reads 0.
  EXPECT_EQ(b->GetPropertyInteger("LES_URAD"), 0);
  {
    ScopedKatastr6mist9Mist known("dleDat");
    // The first read under a known mode settles the waiting number. The group had 200003, so 55
    // becomes 200055; the other record had 0, so 66 stays a forest office.
    EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), 200055);
    EXPECT_EQ(b->GetPropertyInteger("LLES_URAD"), 66);
  }
  // Settled once: a later mode changes nothing.
  ScopedKatastr6mist9Mist other("KU9MIST");
  EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), 200055);
  // A number stored directly replaces one still waiting.
  {
    ScopedKatastr6mist9Mist again("");
    s->SetPropertyInteger("LES_URAD", 12);
    // An ORP is a municipality by definition and needs no mode, so it is stored as 200034 at once
    // and the waiting 12 is discarded rather than settled later.
    s->SetPropertyInteger("ORP", 34);
  }
  EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), 200034);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(AreaValuesTest, OfficeNumberUnderAnUnknownModeIsRefusedWithAMessage) {
  // A mode that is set but not recognised differs from an empty one: the write is refused, the old
  // 8 stays and the user is told, with the mode quoted in upper case.
  ScopedKatastr6mist9Mist mode("nevim");
  TPorostniSkupina* s = AddGroup(por, "1", 1);
  s->LLES_URAD = 8;
  s->SetPropertyInteger("LES_URAD", 55);
  EXPECT_EQ(s->GetPropertyInteger("LLES_URAD"), 8);
  // Comparing the whole list also proves that the message comes once and that the read does not
  // repeat it.
  EXPECT_EQ(Shown(), std::vector<std::string>{"Číslo lesního úřadu nebo ORP 55 nebylo uloženo: nastavení "
                                              "Katastr6mist9Mist \"NEVIM\" není DLEDAT, KU6MIST ani KU9MIST."});
}

TEST_F(AreaValuesTest, OfficeNumberFromTheCadastralArea) {
  // Keeps the kind of the number already stored, which is why the cases below start from a known
  // forest-office number.
  ScopedKatastr6mist9Mist mode("dleDat");
  TPorostniSkupina* s = AddGroup(por, "1", 1);
  // Without code lists the look-up gives nothing: the number 0.
  s->LLES_URAD = 5;
  // The two look-ups differ when the tables are absent: this one writes 0, while the one for
  // NactiORPzKU6 leaves the stored 5 alone.
  s->SetPropertyInteger("NactiORPzKU", 600001);
  EXPECT_EQ(s->LLES_URAD, 0);
  s->LLES_URAD = 5;
  s->SetPropertyText("NactiORPzKU6", "600001");
  EXPECT_EQ(s->LLES_URAD, 5);

  CodeLists()->SetTable(CodeTable::tb_Katastry,
                        MakeTable("katastry.db", {{"Kod", FieldType::String, 10}, {"ORP", FieldType::String, 10}},
                                  {{"600001", "3102"}, {"600002", ""}}));
  // This look-up takes two steps: the cadastral code 600001 gives the municipality 500011, and
  // that gives 4105 in the second table, stored as 204105. The column names must match those the
  // look-up asks for.
  Table* ku6 = MakeTable("ku6.db", {{"KODKU6", FieldType::String, 6}, {"KODOB", FieldType::String, 6}},
                         {{"600001", "500011"}});
  Table* obce = MakeTable("obce.db", {{"KODOB", FieldType::String, 6}, {"CISORP", FieldType::Integer, 0}},
                          {{"500011", "4105"}});
  CodeLists()->SetTable(CodeTable::tb_KU6b, ku6);
  CodeLists()->SetTable(CodeTable::tbObce6, obce);
  struct Case {
    const char* property;
    const char* value;
    int stored;
  };
  const Case cases[] = {
      {"NactiORPzKU", "600001", 3102},      // a forest-office number keeps the kind stored
      {"NactiORPzKU", "600002", 0},         // an empty text gives 0
      {"NactiORPzKU", "699999", 0},         // a code not listed gives 0, not the digits of a marker
      {"NactiORPzKU6", "600001", 204105},   // the municipality plus 200000
      {"NactiORPzKU6", "699999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + c.value);
    // Starting from 5 in each case tells a written 0 from a number left untouched, and marks the
    // stored kind as a forest office.
    s->LLES_URAD = 5;
    s->SetPropertyText(c.property, c.value);
    EXPECT_EQ(s->LLES_URAD, c.stored);
  }
}

TEST_F(AreaValuesTest, CadastralCodeRegistersTheAreaInThePlanSet) {
  TBezlesi* b = AddBezlesi(por, 1, 1);
  // The text setter and the two text names work on the one numeric field, and a code of 0 is
  // written out as an empty text.
  b->SetPropertyText("KU_KOD_xml", "712345");
  EXPECT_EQ(b->KU_KOD, 712345);
  EXPECT_EQ(b->GetPropertyText("KATUZE_KOD"), "712345");
  b->KU_KOD = 0;
  EXPECT_EQ(b->GetPropertyText("KU_KOD_xml"), "");

  TCiselFenra* set = PlanSet();
  // Writing the same code under either name registers it once, so three writes leave two entries.
  b->SetPropertyText("KATUZE_KOD", "712345");
  b->SetPropertyText("KU_KOD_xml", "712345");
  b->SetPropertyText("KU_KOD_xml", "ku 7 a");
  ASSERT_EQ(set->katastryMN->GetCount(), 2);
  EXPECT_EQ(set->katastryMN->GetElement(0)->As<TKodPopis>()->Kod, "712345");
  // The plan set keeps the text as it was written, while the record's own field takes the number
  // found in it, 7.
  EXPECT_EQ(set->katastryMN->GetElement(1)->As<TKodPopis>()->Kod, "ku 7 a");
  EXPECT_EQ(b->KU_KOD, 7);
}

// --- forest types ---------------------------------------------------------------------

TEST_F(AreaValuesTest, ForestTypeAndItsComplex) {
  struct Case {
    const char* lt;
    const char* slt;
    const char* ltRead;
    const char* sltRead;
  };
  // Reading gives upper case. A complex that is empty or blank is taken from the first two
  // characters of the type, "3K1" giving "3K", and a lone "5" gives "5"; a complex of its own,
  // such as "4B", wins over the type.
  const Case cases[] = {
      {"3k", "", "3K", "3K"},   {"3k1", "", "3K1", "3K"},  {"5", "", "5", "5"},
      {"3k1", "  ", "3K1", "3K"}, {"3k1", "4B", "3K1", "4B"}, {"", "", "", ""},
  };
  TPorostniSkupina* s = AddGroup(por, "1", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lt);
    s->SetPropertyText("LT", c.lt);
    s->SetPropertyText("SLT", c.slt);
    EXPECT_EQ(s->GetPropertyText("LT"), c.ltRead);
    EXPECT_EQ(s->GetPropertyText("SLT"), c.sltRead);
  }
  // The asterisks count as no value and must not reach the XML form, which is empty for them.
  s->PLT = "***";
  EXPECT_EQ(s->GetPropertyText("PLT_XML"), "");
  s->PLT = "3K";
  EXPECT_EQ(s->GetPropertyText("PLT_XML"), "3K");
  EXPECT_EQ(s->GetPropertyText("VypoctenyPLT"), "není čísel");
}

// Areas are added up per complex and the largest sum wins; the zone is tallied separately, by the
// number the complex starts with, so the two results can come from different groups.
TEST_F(AreaValuesTest, DominantComplexAndZoneOfAStand) {
  struct Case {
    std::vector<std::pair<const char*, double>> groups;
    const char* slt;
    int lvs;
  };
  // In the first case 3K has 2 + 1 = 3 against 2 for 4B. With the empty complex its 5 joins 3K, 5
  // + 1 = 6 against 2, but the zones see 1 for zone 3 and 2 for zone 4, hence "3K" together with
  // zone 4.
  const Case cases[] = {
      {{{"3K", 2}, {"4B", 2}, {"3K", 1}}, "3K", 3},
      {{{"3K", 1}, {"4B", 3}, {"3K", 1}}, "4B", 4},
      {{{"3K", 2}, {"4B", 3}, {"3K", 1}}, "3K", 3},  // equal sums: the first slot wins
      {{{"3K", 0}, {"4B", 0}}, "3K", 3},             // all 0: slot 1
      {{}, "", 0},
      // An area under an empty complex counts for the next new one; it has no zone.
      {{{"", 5}, {"3K", 1}, {"4B", 2}}, "3K", 4},
      {{{"XY", 1}, {"0A", 2}}, "0A", 0},  // zones that are no number or 0 are skipped
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // A new stand for each case, so that the sums of earlier cases do not count.
    TPorost* p = Stand("d" + std::to_string(++n));
    int k = 0;
    for (const auto& [slt, plocha] : c.groups) AddGroup(p, std::to_string(++k), plocha)->SLT = slt;
    EXPECT_EQ(p->GetPropertyText("DominantSLT"), c.slt);
    EXPECT_EQ(p->GetPropertyInteger("DominantLVS"), c.lvs);
  }
}

TEST_F(AreaValuesTest, DominantTalliesTakeAnyNumberOfValues) {
  // More distinct complexes than the hundred slots the tally once had; the
  // last one is the largest.
  constexpr int kValues = 150;
  // The groups have area 1 except the last with 5, so a tally that stopped short of the 150th
  // complex would name another one. Stand and compartment are both asked.
  for (int i = 1; i <= kValues; ++i) AddGroup(por, std::to_string(i), i == kValues ? 5 : 1)->SLT = "S" + std::to_string(i);
  EXPECT_EQ(por->DominantSLT(), "S150");
  EXPECT_EQ(odd->DominantSLT(), "S150");
}

TEST_F(AreaValuesTest, ComplexAndZoneFallBackToTheStandAndTheCompartment) {
  // Stand "a" has no groups; stand "b" in the same compartment decides.
  AddGroup(Stand("b"), "1", 3)->SLT = "5A";
  AddGroup(Stand("b"), "2", 1)->SLT = "3K";
  TBezlesi* b = AddBezlesi(por, 1, 1);
  TJinyPozemek* j = AddJinyPozemek(por, 1, 1);
  // The stand of this record has no groups yet, so the answer comes from the compartment, where 5A
  // with 3 ha beats 3K with 1 ha.
  EXPECT_EQ(b->GetPropertyText("SLT_XML"), "5A");
  EXPECT_EQ(b->GetPropertyText("SLT_BZL"), "5A");
  EXPECT_EQ(j->GetPropertyText("SLT_XML"), "5A");
  EXPECT_EQ(b->GetPropertyInteger("LVS_XML"), 5);
  // The stand's own groups come first, the record's own value before both.
  AddGroup(por, "1", 1)->SLT = "2C";
  // One group in the record's own stand is enough to overrule the compartment, although its 1 ha
  // is less than the 3 ha of 5A.
  EXPECT_EQ(b->GetPropertyText("SLT_XML"), "2C");
  EXPECT_EQ(b->GetPropertyInteger("LVS_XML"), 2);
  b->SetPropertyText("SLT_BZL", "6F");
  EXPECT_EQ(b->SLT, "6F");
  EXPECT_EQ(b->GetPropertyText("SLT_XML"), "6F");
  // The zone has its own stored value, which again comes before the tallies.
  b->LVS = 7;
  EXPECT_EQ(b->GetPropertyInteger("LVS_XML"), 7);
  // A record outside any stand has only its own values.
  Owned<TBezlesi> alone = MakeOwned<TBezlesi>();
  // Without a parent stand there is nothing to fall back to, and the reads must give empty and 0
  // instead of following a missing parent.
  EXPECT_EQ(alone->GetPropertyText("SLT_XML"), "");
  EXPECT_EQ(alone->GetPropertyInteger("LVS_XML"), 0);
}

TEST_F(AreaValuesTest, HeldCompartmentDominantsAreTalliedOnceAndForgottenOnRelease) {
  AddGroup(Stand("b"), "1", 3)->SLT = "5A";
  TBezlesi* b = AddBezlesi(por, 1, 1);
  // Created before the hold, so that inside it only values change and not the set of groups.
  TPorostniSkupina* later = AddGroup(Stand("c"), "1", 1);
  {
    // While this object lives, the compartment's tallies are computed once and then reused. Both
    // are read here before the change, so both hold the old result.
    DominantsHeld held(*odd);
    EXPECT_EQ(b->GetPropertyInteger("LVS_XML"), 5);
    EXPECT_EQ(b->GetPropertyText("SLT_XML"), "5A");
    // A change while held is not seen: the holder promises there is none.
    later->SLT = "3K";
    later->Plocha = 9;
    EXPECT_EQ(odd->DominantLVS(), 5);
    EXPECT_EQ(odd->DominantSLT(), "5A");
  }
  // Released: tallied afresh, and a second hold keeps the new values.
  EXPECT_EQ(odd->DominantLVS(), 3);
  DominantsHeld again(*odd);
  EXPECT_EQ(b->GetPropertyText("SLT_XML"), "3K");
  EXPECT_EQ(b->GetPropertyInteger("LVS_XML"), 3);
}

TEST_F(AreaValuesTest, NonStandLandReadsItsOwnerFromTheStand) {
  // The owner is set on the stand alone; the three records below have no owner written to them.
  // The code is text, so its leading zeros must survive.
  por->MAJ_KOD = "00042";
  por->MAJ_DRUH = 3;
  TBezlesi* b = AddBezlesi(por, 1, 1);
  TJinyPozemek* j = AddJinyPozemek(por, 1, 1);
  TOstatni* o = AddOstatni(por, 1, 1);
  // The first element names the pair type and the others take it over. Each record is asked under
  // the plain name and under the name with the suffix of its kind.
  for (auto [r, suffix] : {std::pair<TLesniPlosnyPrvek*, const char*>{b, "_BZL"}, {j, "_JP"}, {o, "_OST"}}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(r->GetPropertyText("MAJ_KOD"), "00042");
    EXPECT_EQ(r->GetPropertyText(std::string("MAJ_KOD") + suffix), "00042");
    EXPECT_EQ(r->GetPropertyInteger(std::string("MAJ_DRUH") + suffix), 3);
  }
  Owned<TJinyPozemek> alone = MakeOwned<TJinyPozemek>();
  // With no stand to ask, the code reads as empty and the kind as 0.
  EXPECT_EQ(alone->GetPropertyText("MAJ_KOD_JP"), "");
  EXPECT_EQ(alone->GetPropertyInteger("MAJ_DRUH_JP"), 0);
}

}  // namespace
}  // namespace sulka
