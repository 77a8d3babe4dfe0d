// The record-editing actions of the rule vocabulary, each run by name on a
// small unit as a data-entry rule runs it: the records before and after,
// the messages shown, and the free-key search behind the duplicate-key
// renaming.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/edithelpers.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "standfixture.h"
#include "support/core/scriptworld.h"
#include "tables/fielddefs.h"

namespace sulka::testing {
namespace {

// Gives a double as text with two decimals, so that areas are compared at hundredths and binary
// rounding noise does not fail a test; 2.5 becomes "2.50".
std::string Fixed2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The using-declarations stand in the public part, so the fixture's records can also be reached by
// the plain functions and lambdas of the case tables, which are not members of the class.
class EditActionsTest : public StandUnitTest {
 public:
  using StandUnitTest::dil;
  using StandUnitTest::lhc;
  using StandUnitTest::odd;
  using StandUnitTest::por;
  using StandUnitTest::psk;

  // The choice between separate and combined tables is a program-wide variable that several tests
  // below overwrite. Its value is kept here, after the base fixture is ready, and put back in
  // TearDown.
  void SetUp() override {
    StandUnitTest::SetUp();
    separate_ = DoplnovatKtgZvlOchrZeSamostTabulek;
  }
  // The switches outlive a test, so what one test set would leak into the next. The table choice
  // gets its saved value back; the three others go to fixed values, whatever they were before the
  // test.
  void TearDown() override {
    DoplnovatKtgZvlOchrZeSamostTabulek = separate_;
    SetZobrazovatPoskozeni(0);
    SetProvadetDrevinaExit(1);
    SetNabizetZast100(false);
    StandUnitTest::TearDown();
  }

  // Runs the action as a rule does: a fresh vocabulary bound to the unit,
  // the action's property written by name.
  void Act(std::string_view action) {
    // The vocabulary lives for one action only, so nothing it might hold carries over to the next
    // call. Whatever an action leaves behind must be found in the records, the messages or the
    // switches.
    TLHCPrezCele v(lhc);
    v.SetPropertyBoolean(action, true);
  }
  // A storey of the stand group, made current.
  TEtaz* Storey(const std::string& key = "1") {
    // SetNovyPrvek makes the new element current, which is why GetEtaz returns it on the next
    // line. The list key and the designation are two things: the key stays as given, while SetETAZ
    // stores its own form, "2" reading back as " 2 ".
    psk->GetEtazMN()->SetNovyPrvek(key);
    TEtaz* e = psk->GetEtaz();
    e->SetETAZ(key);
    return e;
  }
  // The storey's new species becomes its current one, so a test that makes several is left with
  // the last one current.
  TDrevina* Species(TEtaz* e, const std::string& code) {
    e->GetDrevinaMN()->SetNovyPrvek(code);
    TDrevina* d = e->GetDrevina();
    d->SetDR_ZKR(code);
    return d;
  }
  // Share and area are written straight to the fields. A caller that leaves out the area gets a
  // row of 0 ha, which is enough where the test looks at the code alone.
  TZalesneni* Afforestation(TEtaz* e, const std::string& code, int32_t share, double area = 0) {
    e->GetZalesneniMN()->SetNovyPrvek(code);
    TZalesneni* z = e->GetZalesneni();
    z->SetZAL_DR(code);
    z->ZAL_DR_P = share;
    z->ZAL_P = area;
    return z;
  }
  // A damage row made under a key of its own, then given its code (two
  // rows of one code are possible that way, as in read data).
  TPoskozeni* Damage(TDrevina* d, const std::string& key, int32_t code) {
    // Callers pass keys such as "x", "y" and "z", so that two rows can both carry code 0 without
    // meeting under one key in the list.
    d->GetPoskozeniMN()->SetNovyPrvek(key);
    TPoskozeni* p = d->GetPoskozeni();
    p->SetPOSKOZ_D(code);
    return p;
  }
  std::vector<std::string> Messages() const { return Shown(); }

 private:
  // Holds the table choice from SetUp until TearDown.
  bool separate_ = true;
};

// ---------------------------------------------------------------------------
// One value before and after

struct ValueCase {
  const char* title;
  const char* action;
  // A plain function pointer, so the lambdas in the tables may capture nothing; they reach the
  // unit through the fixture passed to them.
  void (*prepare)(EditActionsTest&);
  std::string (*read)(EditActionsTest&);
  // Finds the record whose edit mark is checked. It is called after prepare, because storeys,
  // species and afforestation rows do not exist before that.
  TObecnyLesniPrvek* (*record)(EditActionsTest&);
  std::string expected;
  // Whether the action must mark the record as edited. The mark is checked apart from the value,
  // since an action can leave a value right and still set the mark wrongly.
  bool edited;
};

// GoogleTest finds this by argument type and prints the title for a case; without it the parameter
// would be shown as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.title; }

// Joins the fixture with the parameter interface. The empty TestBody makes the class concrete; the
// class that TEST_P generates overrides it with the real body.
class ActionValueTest : public EditActionsTest, public ::testing::WithParamInterface<ValueCase> {
  void TestBody() override {}
};

// Prepares the unit, clears the edit mark, runs the action by name, then compares value and mark.
// The record pointer is taken before the action and used after it, so an action tested here must
// not replace the record itself.
TEST_P(ActionValueTest, BeforeAndAfter) {
  const ValueCase& c = GetParam();
  c.prepare(*this);
  TObecnyLesniPrvek* r = c.record(*this);
  ASSERT_NE(r, nullptr);
  // Cleared after prepare, so that the mark checked at the end comes from the action and not from
  // setting up the case.
  r->BylEditovan = false;
  Act(c.action);
  EXPECT_EQ(c.read(*this), c.expected);
  EXPECT_EQ(r->BylEditovan, c.edited);
}

using F = EditActionsTest;
// These finders look the record up when called and return it as the common base type, which
// carries BylEditovan.
TObecnyLesniPrvek* DilecOf(F& f) { return f.dil; }
TObecnyLesniPrvek* PorostOf(F& f) { return f.por; }
TObecnyLesniPrvek* SkupinaOf(F& f) { return f.psk; }
TObecnyLesniPrvek* EtazOf(F& f) { return f.psk->GetEtaz(); }
// Goes through the current storey, so the case's prepare must have made a storey and a species in
// it.
TObecnyLesniPrvek* DrevinaOf(F& f) { return f.psk->GetEtaz()->GetDrevina(); }
TObecnyLesniPrvek* ZalesneniOf(F& f) { return f.psk->GetEtaz()->GetZalesneni(); }

// Changed values are set beside values already in normal form: the edit mark is expected just
// where the stored text really changes. DIL "  " is neither trimmed nor marked, while POR "Ab" is
// cut to its first letter and made small, giving "a". Species codes come out three characters
// wide, " sm" becoming "SM ".
const ValueCase kNormalisers[] = {
    {"DIL with a blank and a small letter", "UpravDIL", [](F& f) { f.dil->SetDIL(" b"); },
     [](F& f) { return f.dil->GetDIL(); }, DilecOf, "B", true},
    {"DIL already normal", "UpravDIL", [](F& f) { f.dil->SetDIL("B"); }, [](F& f) { return f.dil->GetDIL(); },
     DilecOf, "B", false},
    {"DIL blank stays blank", "UpravDIL", [](F& f) { f.dil->SetDIL("  "); }, [](F& f) { return f.dil->GetDIL(); },
     DilecOf, "  ", false},
    {"POR of two letters", "UpravPOR", [](F& f) { f.por->SetPOR("Ab"); }, [](F& f) { return f.por->GetPOR(); },
     PorostOf, "a", true},
    {"DAN stored as its setter stores it", "UpravDAN", [](F& f) { f.psk->DAN = " x"; },
     [](F& f) { return f.psk->GetDAN(); }, SkupinaOf, "X", true},
    {"LT upper-cased without blanks", "UpravLT", [](F& f) { f.psk->LT = "2 k"; }, [](F& f) { return f.psk->LT; },
     SkupinaOf, "2K", true},
    {"LT already normal", "UpravLT", [](F& f) { f.psk->LT = "2K"; }, [](F& f) { return f.psk->LT; }, SkupinaOf, "2K",
     false},
    {"ETAZ already normal", "UpravETAZ", [](F& f) { f.Storey("2"); }, [](F& f) { return f.psk->GetEtaz()->GetETAZ(); },
     EtazOf, " 2 ", false},
    {"PSK already normal", "UpravPSK", [](F&) {}, [](F& f) { return f.psk->GetPSK(); }, SkupinaOf, " 1 ", false},
    {"a species code of two letters is written padded", "UpravDR_ZKR",
     [](F& f) { f.Species(f.Storey(), " sm"); }, [](F& f) { return f.psk->GetEtaz()->GetDrevina()->GetDR_ZKR(); },
     DrevinaOf, "SM ", true},
    {"GEN_KLAS upper-cased", "UpravGEN_KLAS", [](F& f) { f.Species(f.Storey(), "SM")->GEN_KLAS = "a"; },
     [](F& f) { return f.psk->GetEtaz()->GetDrevina()->GEN_KLAS; }, DrevinaOf, "A", true},
    {"an afforestation code padded", "UpravZAL_DR", [](F& f) { f.Afforestation(f.Storey(), "bk", 100); },
     [](F& f) { return f.psk->GetEtaz()->GetZalesneni()->GetZAL_DR(); }, ZalesneniOf, "BK ", true},
};
INSTANTIATE_TEST_SUITE_P(Normalisers, ActionValueTest, ::testing::ValuesIn(kNormalisers));

// Here the action takes the value from another record or field. A value that already agrees with
// its source must leave the record unmarked. The last case differs: EtVedle is expected to read
// "A" with no edit mark at all.
const ValueCase kFillIns[] = {
    {"SLT from the forest type", "DoplnSLT",
     [](F& f) {
       // The group of types is the beginning of the forest type: "2K1" gives "2K". The "3A" set
       // beside it disagrees on purpose, so that the replacement shows.
       f.psk->LT = "2K1";
       f.psk->SLT = "3A";
     },
     [](F& f) { return f.psk->SLT; }, SkupinaOf, "2K", true},
    {"SLT that reads as the forest type's stays", "DoplnSLT",
     [](F& f) {
       f.psk->LT = "2K1";
       f.psk->SLT = "";
     },
     [](F& f) { return f.psk->SLT; }, SkupinaOf, "", false},
    {"SLT under its second name", "DoplnSLT1",
     [](F& f) {
       // A forest type of just two characters is taken whole, so "4B" gives "4B".
       f.psk->LT = "4B";
       f.psk->SLT = "3A";
     },
     [](F& f) { return f.psk->SLT; }, SkupinaOf, "4B", true},
    {"storey area from the group's", "DoplnEtaz_PS",
     [](F& f) {
       // The storey's 1.0 ha differs from the group's 2.5 ha and is overwritten, which marks the
       // storey as edited.
       f.psk->Plocha = 2.5;
       f.Storey()->ETAZ_PS = 1.0;
     },
     [](F& f) { return Fixed2(f.psk->GetEtaz()->ETAZ_PS); }, EtazOf, "2.50", true},
    {"storey area equal to the group's", "DoplnEtaz_PS",
     [](F& f) {
       // Both areas are 2.5 ha, so there is nothing to write and the mark must stay off.
       f.psk->Plocha = 2.5;
       f.Storey()->ETAZ_PS = 2.5;
     },
     [](F& f) { return Fixed2(f.psk->GetEtaz()->ETAZ_PS); }, EtazOf, "2.50", false},
    {"storey designation from a single group designation", "DoplnEtazZPSK", [](F& f) { f.Storey("2"); },
     [](F& f) { return f.psk->GetEtaz()->GetETAZ(); }, EtazOf, " 1 ", true},
    {"a group of two designations names no storey", "DoplnEtazZPSK",
     [](F& f) {
       // "1/3" holds two designations and does not say which one the storey should get, so the
       // storey keeps its " 2 ".
       f.psk->SetPSK("1/3");
       f.Storey("2");
     },
     [](F& f) { return f.psk->GetEtaz()->GetETAZ(); }, EtazOf, " 2 ", false},
    {"group designation from its storeys", "DoplnOznPSKdleEtazi",
     [](F& f) {
       // The storeys are made in rising order, yet the designation built from them names the
       // higher one first: " 2 / 1 ".
       f.Storey("1");
       f.Storey("2");
     },
     [](F& f) { return f.psk->GetPSK(); }, SkupinaOf, " 2 / 1 ", true},
    {"the storey beside the others", "NastavVedleDoEtaze", [](F& f) { f.Storey(); },
     [](F& f) { return f.psk->GetEtaz()->EtVedle; }, EtazOf, "A", false},
};
INSTANTIATE_TEST_SUITE_P(FillIns, ActionValueTest, ::testing::ValuesIn(kFillIns));

// ---------------------------------------------------------------------------
// Terrain group

TEST_F(EditActionsTest, TerrainGroupByEdition) {
  // The two editions treat a type they do not know differently. The general one empties the
  // terrain group, as for "99"; the school forest one leaves the old value and the edit mark
  // alone, as for "14". An empty type empties the group in both.
  struct Case {
    const char* terTyp;
    // Copied to VerzeProSLPKrtiny, which selects the table: "14" is B when it is off and unknown
    // when it is on.
    bool krtiny;
    const char* expected;
    bool edited;
  };
  const Case cases[] = {
      {"14", false, "B", true}, {"14", true, "x", false},  {"", false, "", true},   {"", true, "", true},
      {"22", false, "D", true}, {"33", true, "F", true},   {"99", false, "", true}, {"46", true, "L", true},
      {"2 9", true, "E", true}, {"11", true, "U", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terTyp) + (c.krtiny ? " school forest" : ""));
    lhc->VerzeProSLPKrtiny = c.krtiny;
    psk->TER_TYP = c.terTyp;
    // A value that no table entry gives. It shows apart the three outcomes: replaced, emptied or
    // left alone. It is set again for each case because the cases share one stand group.
    psk->Terenni_skupina = "x";
    psk->BylEditovan = false;
    Act("DoplnTerenniSkupinu");
    EXPECT_EQ(psk->Terenni_skupina, c.expected);
    EXPECT_EQ(psk->BylEditovan, c.edited);
  }
}

// ---------------------------------------------------------------------------
// Storey area and share

TEST_F(EditActionsTest, StoreyAreaFromShareAndBack) {
  // A row gives the storey as the user left it and the share, area and colours expected
  // afterwards. The second action runs the other way: 0.6 ha of 2.0 ha gives 30 %.
  struct Case {
    const char* action;
    double groupArea;
    int32_t podil;
    double etazPs;
    // An entered value is marked by the aqua colour of its property. Both actions look at the mark
    // of their source and do nothing when it is missing.
    bool podilEntered, etazPsEntered;
    int32_t podilAfter;
    const char* etazPsAfter;
    // The source keeps its aqua. A target that was entered by hand turns yellow when it is
    // overwritten, while a white target stays white: 30 % of 2.0 ha writes 0.60 and leaves the
    // area's colour as it was.
    TColor podilColour, etazPsColour;
  };
  const Case cases[] = {
      // 50 % of 2.37 ha is 1.185 ha: to hundredths, the half goes to the even neighbour.
      {"DoplnEtaz_PSDlePODIL_ET", 2.37, 50, 0.4, true, true, 50, "1.18", kClAqua, kClYellow},
      {"DoplnEtaz_PSDlePODIL_ET", 2.0, 30, 0.4, true, false, 30, "0.60", kClAqua, kClWhite},
      // Only an entered share gives the area.
      {"DoplnEtaz_PSDlePODIL_ET", 2.0, 30, 0.4, false, false, 30, "0.40", kClWhite, kClWhite},
      {"DoplnPODIL_ETdleETAZ_PS", 2.0, 50, 0.6, true, true, 30, "0.60", kClYellow, kClAqua},
      {"DoplnPODIL_ETdleETAZ_PS", 2.0, 50, 0.6, false, false, 50, "0.60", kClWhite, kClWhite},
      // A group without area keeps the storey's share.
      {"DoplnPODIL_ETdleETAZ_PS", 0.0, 40, 0.6, false, true, 40, "0.60", kClWhite, kClAqua},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.podil));
    psk->Plocha = c.groupArea;
    TEtaz* e = Storey();
    e->PODIL_ET = c.podil;
    e->ETAZ_PS = c.etazPs;
    e->CreateVlastnostiMN();
    // The colour is set under the property's name and apart from the value, so the order of these
    // assignments does not decide what counts as entered.
    e->SetBarvaVlastnosti("PODIL_ET", c.podilEntered ? kClAqua : kClWhite);
    e->SetBarvaVlastnosti("ETAZ_PS", c.etazPsEntered ? kClAqua : kClWhite);
    Act(c.action);
    EXPECT_EQ(e->PODIL_ET, c.podilAfter);
    EXPECT_EQ(Fixed2(e->ETAZ_PS), c.etazPsAfter);
    EXPECT_EQ(e->GetBarvaVlastnosti("PODIL_ET"), c.podilColour);
    EXPECT_EQ(e->GetBarvaVlastnosti("ETAZ_PS"), c.etazPsColour);
    // Storey() uses key "1" in each round, so the list is emptied to let the next case start with
    // a single storey.
    psk->GetEtazMN()->FreeAllElements();
  }
}

TEST_F(EditActionsTest, TheYearOfTheStockIsThisYear) {
  // The year is written without marking the storey as edited, unlike the fill-in actions that
  // change a value.
  TEtaz* e = Storey();
  Act("DoplnRok_zjisteni_zasoby");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, hence the addition.
  EXPECT_EQ(e->Rok_zjisteni_zasoby, local.tm_year + 1900);
  EXPECT_FALSE(e->BylEditovan);
}

TEST_F(EditActionsTest, AnEnteredMinimumShareKeptWhenTheUserSaysNo) {
  TEtaz* e = Storey();
  // 25 stands for a share typed in by the user. Age 90 is one for which the action does compute a
  // share, as the next test shows, so here it is the answer alone that keeps the 25.
  e->MZD = 25;
  e->VEK = 90;
  e->CreateVlastnostiMN();
  // The value is the field MZD, but its colour is kept under the property name "MZDs".
  e->SetBarvaVlastnosti("MZDs", kClAqua);
  // The action asks while it runs, so the answer has to be waiting before Act is called.
  services.ui.QueueAnswer(MsgResult::No);
  Act("DoplnMZD");
  // An assertion rather than an expectation, because the lines below index the first message.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.shown[0].text, "V etáži už je MZD zadáno ručně.\nMám jej zrušit a navrhnout dle PHS?\n");
  EXPECT_EQ(services.ui.shown[0].caption, "Dotaz");
  EXPECT_EQ(e->MZD, 25);
  EXPECT_EQ(e->GetBarvaVlastnosti("MZDs"), kClAqua);
  EXPECT_FALSE(e->BylEditovan);
}

TEST_F(EditActionsTest, MinimumShareByTheManagementSet) {
  struct Case {
    const char* title;
    int32_t vek;
    bool entered;
    MsgResult answer;
    // The age decides: at 90 the storey gets the share of its management set, at 50 it gets -1.
    // Whether the old share was entered changes the question and the colour, not the result.
    bool computed;  // MZD becomes MZDDleHS; else it becomes "none" (-1)
  };
  const Case cases[] = {
      {"old storey", 90, false, MsgResult::Yes, true},
      {"young storey needs none", 50, false, MsgResult::Yes, false},
      {"entered share given up", 90, true, MsgResult::Yes, true},
  };
  // Mode 0 is the one the text "normalne" selects; the last test of the switches shows this.
  lhc->ZpusobVyplneniPovinnehoMZD = 0;
  psk->LT = "5K1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    services.ui.Clear();
    TEtaz* e = Storey();
    // One species filling 100 % of the storey gives the share calculation a stand to work on.
    Species(e, "SM")->ZAST = 100;
    e->VEK = c.vek;
    // A marker that neither outcome may equal. The check on byHs below makes sure of it, as
    // otherwise an action that did nothing could pass.
    e->MZD = 99;
    e->CreateVlastnostiMN();
    e->SetBarvaVlastnosti("MZDs", c.entered ? kClAqua : kClInfoBk);
    if (c.entered) services.ui.QueueAnswer(c.answer);
    // The built-in minimum-share table (no plan-setting rows here).
    const int32_t byHs = e->GetMZDDleHS();
    // Stops the test if the computed share happened to be the marker value.
    ASSERT_NE(byHs, 99);
    e->BylEditovan = false;
    Act("DoplnMZD");
    EXPECT_EQ(e->MZD, c.computed ? byHs : -1);
    // Writing -1 for a young storey does not count as an edit, although the 99 is replaced;
    // writing a computed share does.
    EXPECT_EQ(e->BylEditovan, c.computed);
    // An entered share that the user gives up loses its aqua and turns white. A share that was not
    // entered keeps the colour it had.
    EXPECT_EQ(e->GetBarvaVlastnosti("MZDs"), c.entered ? kClWhite : kClInfoBk);
    // The question appears for an entered share alone, so the other cases must run without a
    // dialogue.
    EXPECT_EQ(services.ui.shown.size(), c.entered ? 1u : 0u);
    psk->GetEtazMN()->FreeAllElements();
  }
}

// ---------------------------------------------------------------------------
// Duplicate keys

// The free-key search on its own: a key inside the alphabet goes round it
// once; one outside it gets as many tries; an empty key is not searched.
TEST(FreeKeySearch, OneRoundAtMost) {
  using editing::FindFreeKey;
  using editing::FreeKey;
  struct Case {
    // The search moves the first character and keeps the rest: with "B" taken, "B2" becomes "C2".
    const char* key;
    const char* taken;  // the first characters of the taken keys
    // After the character last the search goes on from first. With Y and Z taken, "Y" steps to Z,
    // wraps to A and finds it free.
    char32_t last, first;
    FreeKey::Outcome outcome;
    // Left empty for the outcomes that give no key.
    const char* found;
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const Case cases[] = {
      {"B", "BCD", U'Z', U'A', FreeKey::Outcome::Free, "E"},
      {"Y", "YZ", U'Z', U'A', FreeKey::Outcome::Free, "A"},
      {"z", "za", U'z', U'a', FreeKey::Outcome::Free, "b"},
      {"B2", "B", U'Z', U'A', FreeKey::Outcome::Free, "C2"},
      {"B", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", U'Z', U'A', FreeKey::Outcome::NoneFree, ""},
      // A small letter never reaches the capital wrap; 25 tries and no more.
      {"a", "abcdefghijklmnopqrstuvwxyz", U'Z', U'A', FreeKey::Outcome::NoneFree, ""},
      {"a", "abcdefghijklmnopqrstuvwxy", U'Z', U'A', FreeKey::Outcome::Free, "z"},
      {"", "", U'Z', U'A', FreeKey::Outcome::EmptyKey, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Counts the calls, to show that the search ends: 26 letters less the one it starts from make
    // 25 tries.
    int asked = 0;
    const std::string taken = c.taken;
    const FreeKey r = FindFreeKey(c.key, c.last, c.first, [&](std::string_view k) {
      ++asked;
      // Looks at the first character alone, so "C2" counts as taken when C is. It relies on the
      // search not asking about an empty key, for which front() would be undefined.
      return taken.find(k.front()) != std::string::npos;
    });
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.key, c.found);
    // The small "a" with the capital wrap is the limit case. It tries b to z, which is 25 keys,
    // and finds z only if that last one is free.
    EXPECT_LE(asked, 25);
  }
}

TEST_F(EditActionsTest, DuplicateSubCompartmentsAndStands) {
  struct Case {
    const char* action;
    // Made before the equal pair. They block the letters after the key: with C and D present, the
    // second "B" becomes "E".
    std::vector<std::string> others;  // the keys beside the two equal ones
    const char* key;
    const char* renamed;
    const char* message;  // empty: no message
  };
  // One-letter keys from A to Z. With the whole alphabet present the search finds nothing free,
  // and the sub-compartment is expected to be named "-".
  std::vector<std::string> alphabet;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet.emplace_back(1, c);
  const Case cases[] = {
      {"DuplicitaDIL", {"C", "D"}, "B", "E", "Dilec \"B\" existuje. Přejmenuji stávající dílec na \"E\""},
      {"DuplicitaDIL", alphabet, "B", "-",
       "Oddělení už obsahuje celou abecedu dílců. Přejmenovávám dílec na \"-\"."},
      {"DuplicitaDIL", {"Z"}, "Y", "A", "Dilec \"Y\" existuje. Přejmenuji stávající dílec na \"A\""},
      {"DuplicitaDIL", {}, "", "", "Dílec bez označení je v oddělení vícekrát; bez označení jej přejmenovat nelze."},
      // The fixture's stand "a" is taken: "z" comes round to "b".
      {"DuplicitaPOR", {}, "z", "b", "Porost \"z\" existuje. Přejmenuji stávající porost na \"b\""},
      {"DuplicitaPOR", {"c"}, "b", "d", "Porost \"b\" existuje. Přejmenuji stávající porost na \"d\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " \"" + c.key + "\"");
    services.ui.Clear();
    // The sub-compartment cases make other elements current. The fixture's own is made current
    // again, so that an action on the stands works among those of dil, where add puts them.
    odd->GetDilecMN()->SetAktualniPrvek(dil);
    const bool dilec = std::string_view(c.action) == "DuplicitaDIL";
    // Fresh elements under keys of their own, then given their keys, as a
    // user types them into the grid.
    std::vector<TObecnyLesniPrvek*> made;
    // Adds one element and leaves it current. The counter n runs on through all the cases, so the
    // list keys stay unique even when the designations are equal, which is the state the action
    // has to resolve.
    auto add = [&](const std::string& key) -> TObecnyLesniPrvek* {
      const std::string own = "k" + std::to_string(++n);
      if (dilec) {
        odd->GetDilecMN()->SetNovyPrvek(own);
        odd->GetDilec()->SetDIL(key);
        made.push_back(odd->GetDilec());
      } else {
        dil->GetPorostMN()->SetNovyPrvek(own);
        TPorost* p = dil->GetPorost();
        if (!key.empty()) p->SetPOR(key);
        made.push_back(p);
      }
      return made.back();
    };
    for (const std::string& k : c.others) add(k);
    // The key is added twice. The second element is the current one, and it is the one renamed;
    // the first keeps its key.
    add(c.key);
    TObecnyLesniPrvek* current = add(c.key);
    Act(c.action);
    // The casts are sound because the same flag chose the type made in add.
    const std::string after = dilec ? static_cast<TDilec*>(current)->GetDIL() : static_cast<TPorost*>(current)->GetPOR();
    EXPECT_EQ(after, c.renamed);
    const std::vector<std::string> shown = Messages();
    if (*c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // Frees what this case made, so that the next one finds just the fixture's sub-compartment and
    // stand. Left-over keys would shift the free letter that is found.
    for (TObecnyLesniPrvek* r : made) r->Free();
  }
  // Nothing was made on the way.
  EXPECT_EQ(odd->GetDilecMN()->GetCount(), 1);
  // With the made elements freed, the fixture's own stand must be the one left; a larger count
  // would mean that an action had added a row.
  EXPECT_EQ(dil->GetPorostMN()->GetCount(), 1);
}

// The fixture holds one sub-compartment "3" and one stand "a". The current element must not be
// taken for a duplicate of itself.
TEST_F(EditActionsTest, AKeyHeldOnceIsLeftAlone) {
  Act("DuplicitaDIL");
  Act("DuplicitaPOR");
  EXPECT_EQ(dil->GetDIL(), "3");
  EXPECT_EQ(por->GetPOR(), "a");
  EXPECT_TRUE(Messages().empty());
}

// ---------------------------------------------------------------------------
// Rows

TEST_F(EditActionsTest, AfforestationRowTakesTheMissingShareOrArea) {
  TEtaz* e = Storey();
  e->SetZAL_DRUH("2");
  // The new row must carry the storey's RId in its Vazba, which ties it to its parent; 77 is easy
  // to recognise.
  e->RId = 77;
  // The shares 60 and 30 leave 10 of 100 for the row to be added.
  Afforestation(e, "SM", 60, 0.5);
  Afforestation(e, "BK", 30, 0.7);
  Act("PridejZalesneni");
  TZalesneniMN* rows = e->GetZalesneniMN();
  ASSERT_EQ(rows->GetCount(), 3);
  TZalesneni* added = rows->GetAktualni();
  EXPECT_EQ(added->ZAL_DR_P, 10);
  // The row is added without a species. Its code reads as three blanks, and this is how the second
  // call recognises a blank row.
  EXPECT_EQ(added->GetZAL_DR(), "   ");
  EXPECT_EQ(added->ZAL_DRUH, "2");
  EXPECT_EQ(added->Vazba, 77);
  // The computed share is coloured as if the user had entered it.
  EXPECT_EQ(added->GetBarvaVlastnosti("ZAL_DR_P"), kClAqua);

  // A blank row there already is shown instead of a second.
  Act("PridejZalesneni");
  EXPECT_EQ(rows->GetCount(), 3);
  EXPECT_EQ(rows->GetAktualni(), added);
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Prázdný řádek dřeviny zalesnění existuje. Zobrazuji existujicí dřevinný řádek."});

  // By area: the storey's afforestation area less the rows' areas.
  added->Free();
  // The blank row was freed just before; otherwise the second action would find it and show it
  // instead of adding one.
  e->SetZAL_P_KEV(2.0);
  // Summed before the action runs, so that the new row's own area is not part of the sum.
  const double areas = rows->GetPlochaZalesneni();
  Act("PridejZalesneniPL");
  ASSERT_EQ(rows->GetCount(), 3);
  EXPECT_EQ(Fixed2(rows->GetAktualni()->ZAL_P), Fixed2(e->GetZAL_P_KEV() - areas));
  // The area's colour is kept under "ZAL_P_st", while the value itself is the field ZAL_P.
  EXPECT_EQ(rows->GetAktualni()->GetBarvaVlastnosti("ZAL_P_st"), kClAqua);
}

TEST_F(EditActionsTest, ActionsWithoutTheirRowSayWhatToAddFirst) {
  // No storey exists here. Afforestation and species ask for a storey first, while damage asks for
  // a species even when the storey is missing too.
  const struct {
    const char* action;
    const char* message;
  } cases[] = {
      {"PridejZalesneni", "Napřed přidej etáž"},
      {"PridejZalesneniPL", "Napřed přidej etáž"},
      {"PridejDrevinu", "Napřed přidej etáž"},
      {"PridejPoskozeni", "Napřed přidej dřevinu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    services.ui.Clear();
    Act(c.action);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    // Nothing was made on the way.
    EXPECT_EQ(psk->GetEtazMN()->GetCount(), 0);
  }
  // Now there is a storey but no species. The damage action must give the same message and again
  // make nothing.
  Storey();
  services.ui.Clear();
  Act("PridejPoskozeni");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Napřed přidej dřevinu"});
  EXPECT_EQ(psk->GetEtaz()->GetDrevinaMN()->GetCount(), 0);
}

TEST_F(EditActionsTest, DamageRowsAddedAndTheZeroOnesDeleted) {
  TDrevina* d = Species(Storey(), "SM");
  // The damage row added below must take this number as its Vazba.
  d->RId = 5;
  Act("PridejPoskozeni");
  TPoskozeniMN* rows = d->GetPoskozeniMN();
  ASSERT_EQ(rows->GetCount(), 1);
  EXPECT_EQ(rows->GetAktualni()->Vazba, 5);
  // The blank row is there: it becomes current, nothing is added or said.
  Act("PridejPoskozeni");
  EXPECT_EQ(rows->GetCount(), 1);
  EXPECT_TRUE(Messages().empty());

  // Removes the blank row, so that the deletion starts from exactly the three rows made here.
  rows->FreeAllElements();
  Damage(d, "x", 0);
  // The row to keep stands between two rows with code 0, so the deletion has to go on correctly
  // past a removed row and past a kept one.
  Damage(d, "y", 5);
  Damage(d, "z", 0);
  Act("SmazPoskozeni0");
  ASSERT_EQ(rows->GetCount(), 1);
  // After the deletion there may be no current row, and that is accepted. If there is one, it must
  // be the surviving row with code 5.
  EXPECT_EQ(rows->GetAktualni() ? rows->GetAktualni()->GetPOSKOZ_D() : 5, 5);
  EXPECT_EQ(static_cast<TPoskozeni*>(rows->GetElement(0))->GetPOSKOZ_D(), 5);
  // The deleted rows are not kept among the species' deleted ones. Compare AfforestationCleared,
  // where the storey was given an original designation and its rows are kept.
  EXPECT_EQ(d->GetSmazanyPoskozeniMN()->GetCount(), 0);
}

TEST_F(EditActionsTest, AnEmptySpeciesRowIsAdded) {
  TEtaz* e = Storey();
  Species(e, "SM");
  Act("PridejDrevinu");
  ASSERT_EQ(e->GetDrevinaMN()->GetCount(), 2);
  // The new row is current and its code is three blanks, ready to be filled in.
  EXPECT_EQ(e->GetDrevina()->GetDR_ZKR(), "   ");
}

TEST_F(EditActionsTest, AfforestationCleared) {
  TEtaz* e = Storey();
  e->Puvodni_oznaceni = "15";  // read from data: rows go to the deleted ones
  Afforestation(e, "SM", 60, 0.5);
  Afforestation(e, "BK", 40, 0.3);
  e->SetZAL_P_KEV(0.8);
  e->SetZAL_DRUH("2");
  // Setting up the rows and areas is not the edit under test, so the mark is cleared just before
  // the action.
  e->BylEditovan = false;
  Act("ZrusZalesneni");
  EXPECT_EQ(e->GetZalesneniMN()->GetCount(), 0);
  EXPECT_EQ(e->GetSmazanyZalesneniMN()->GetCount(), 2);
  // Besides removing the rows, the action resets the kind of afforestation to "-" and the area to
  // zero, so that nothing on the storey still speaks of afforestation.
  EXPECT_EQ(e->GetZAL_DRUH(), "-");
  EXPECT_EQ(Fixed2(e->ZalP), "0.00");
  EXPECT_TRUE(e->BylEditovan);
}

TEST_F(EditActionsTest, AfforestationSharesAndAreasBalanced) {
  // The shares add up to 90, and the missing 10 goes to the row with 60, which becomes 70 and is
  // marked as edited. The areas 0.6 and 0.4 already make up the storey's 1.0 ha.
  TEtaz* e = Storey();
  TZalesneni* sm = Afforestation(e, "SM", 60, 0.6);
  Afforestation(e, "BK", 30, 0.4);
  e->ZalP = 1.0;
  Act("UpravProcentaZalesneni");
  EXPECT_EQ(sm->ZAL_DR_P, 70);
  EXPECT_TRUE(sm->BylEditovan);
}

// ---------------------------------------------------------------------------
// The current species row

TEST_F(EditActionsTest, TheCurrentSpeciesRowMoves) {
  TEtaz* e = Storey();
  TDrevina* sm = Species(e, "SM");
  TDrevina* bk = Species(e, "BK");
  TDrevina* jd = Species(e, "JD");
  TDrevinaMN* rows = e->GetDrevinaMN();
  // The last species made, JD, is current at this point, so the move to the first row is a real
  // one.
  Act("NastavNaPrvniDrevinu");
  EXPECT_EQ(rows->GetAktualni(), sm);
  Act("NastavNaDalsiDrevinu");
  EXPECT_EQ(rows->GetAktualni(), bk);
  Act("NastavNaDalsiDrevinu");
  // A second step from the last row. It must stay on JD, neither wrapping round to SM nor leaving
  // the list without a current row.
  Act("NastavNaDalsiDrevinu");
  EXPECT_EQ(rows->GetAktualni(), jd);
}

// ---------------------------------------------------------------------------
// Categories, special statuses and protection codes of the stand

using Rows = std::vector<std::vector<std::string>>;

// Gives the tests one helper for each source of the stand lists. The rows must name the fixture's
// stand, 12, 3 and "a", to be found; ID tells apart several rows of one stand.
class StandListsTest : public EditActionsTest {
 protected:
  // The separate stand table: ODDELENI, DILEC, POROST, ID, the column.
  void StandTable(CodeTable t, const std::string& file, const std::string& column, const Rows& rows) {
    // The table is put in place of whatever the holder had under this code, and a later call for
    // the same code replaces it in turn.
    Holder()->SetTable(t, MakeTable(file,
                                    {{"ODDELENI", FieldType::Integer}, {"DILEC", FieldType::String, 4},
                                     {"POROST", FieldType::String, 4}, {"ID", FieldType::Integer},
                                     {column, FieldType::String, 8}},
                                    {"ODDELENI", "DILEC", "POROST", "ID"}, rows));
  }
  // The combined table: ODD, DIL, POR, ID, Kategorie, Org_Uroven2, SpecOchr, PskBzlJp, ochrPrir, ZONA.
  void Combined(const Rows& rows) {
    Holder()->SetTable(CodeTable::Tb_PorKtg1,
                       MakeTable("PorKtg",
                                 {{"ODD", FieldType::Integer},
                                  {"DIL", FieldType::String, 4},
                                  {"POR", FieldType::String, 4},
                                  {"ID", FieldType::Integer},
                                  {"Kategorie", FieldType::String, 4},
                                  {"Org_Uroven2", FieldType::String, 4},
                                  {"SpecOchr", FieldType::String, 10},
                                  {"PskBzlJp", FieldType::String, 10},
                                  {"ochrPrir", FieldType::String, 6},
                                  {"ZONA", FieldType::String, 4}},
                                 {"ODD", "DIL", "POR", "ID"}, rows));
  }
  // The list joined into one text, with "/" between the codes, which allows the whole list to be
  // compared at once.
  std::string Categories() { return por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(); }
  std::string Statuses() { return por->GetZvlStMN()->GetZvlStVcetnePrekryvu(); }
};

TEST_F(StandListsTest, CategoriesFromEitherTable) {
  struct Case {
    bool separate;
    // Decides where replaced rows go: those of a stand read from data are kept as deleted, those
    // of a new stand are not.
    bool readFromData;
    Rows rows;
    const char* after;
    // The stand starts with two categories. Replacing "21/10" by "32" in a stand read from data
    // therefore leaves 2 deleted rows.
    int deleted;
  };
  const Case cases[] = {
      {true, false, {{"12", "3", "a", "1", "32"}, {"12", "3", "a", "2", "10"}}, "32/10", 0},
      {true, true, {{"12", "3", "a", "1", "32"}}, "32", 2},
      {true, false, {{"12", "3", "a", "1", "21"}, {"12", "3", "a", "2", "10"}}, "21/10", 0},
      {false, false, {{"12", "3", "a", "1", "32", "", "", "", "", ""}}, "32", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    // A stand is new as long as its original designation is kNovyPrvekOznaceni; another text, such
    // as "8", makes it one read from data.
    por->Puvodni_oznaceni = c.readFromData ? "8" : std::string(kNovyPrvekOznaceni);
    por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("21/10");
    // Setting the starting list can itself move rows of the previous case to the deleted ones.
    // They are dropped so that the count shows the action's work alone.
    por->GetSmazanyKategorie1MN()->FreeAllElements();
    DoplnovatKtgZvlOchrZeSamostTabulek = c.separate;
    // A new file name for each case keeps its table apart from the earlier ones.
    if (c.separate) StandTable(CodeTable::Tb_PorKtg, "Ktg" + std::to_string(++n), "KTG", c.rows);
    else Combined(c.rows);
    Act("DoplnKategorii");
    EXPECT_EQ(Categories(), c.after);
    EXPECT_EQ(por->GetSmazanyKategorie1MN()->GetCount(), c.deleted);
    // The stand itself stays unmarked even where its category rows were replaced.
    EXPECT_FALSE(por->BylEditovan);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StandListsTest, StatusesFromTheSeparateTable) {
  por->Puvodni_oznaceni = "8";
  // One status to begin with, so replacing it by 7 and 8 leaves a single deleted row.
  por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("5");
  StandTable(CodeTable::Tb_PorZvl, "Zvl", "ZVL_KOD", {{"12", "3", "a", "1", "7"}, {"12", "3", "a", "2", "8"}});
  DoplnovatKtgZvlOchrZeSamostTabulek = true;
  Act("DoplnZvlSt");
  EXPECT_EQ(Statuses(), "7/8");
  EXPECT_EQ(por->GetSmazanyZvlStMN()->GetCount(), 1);
  // The same statuses again: nothing is replaced.
  Act("DoplnZvlSt");
  // Had the equal list been replaced again, 7 and 8 would have joined the deleted rows and the
  // count would be 3.
  EXPECT_EQ(por->GetSmazanyZvlStMN()->GetCount(), 1);
  EXPECT_TRUE(Messages().empty());
}

// Without the table the source reads as the default category (or nothing):
// the stand keeps its own and the user is told once.
TEST_F(StandListsTest, WithoutTheTableTheStandKeepsItsLists) {
  // Lists that differ from a default, so that overwriting them would show.
  por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("21/32");
  por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("5");
  const struct {
    bool separate;
    const char* action;
    const char* message;
  } cases[] = {
      {true, "DoplnKategorii", "Chybí tabulka kategorií porostů, porost 123a zůstává beze změny."},
      {false, "DoplnKategorii", "Chybí tabulka kategorií porostů, porost 123a zůstává beze změny."},
      {true, "DoplnZvlSt", "Chybí tabulka zvláštních statutů porostů, porost 123a zůstává beze změny."},
      {false, "DoplnZvlSt", "Chybí tabulka zvláštních statutů porostů, porost 123a zůstává beze změny."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.separate ? " separate" : " combined"));
    // The message is expected once for each run, so those of the previous case must go first.
    services.ui.Clear();
    DoplnovatKtgZvlOchrZeSamostTabulek = c.separate;
    Act(c.action);
    EXPECT_EQ(Categories(), "21/32");
    EXPECT_EQ(Statuses(), "5");
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
  }
}

// The status row the user is filling in (current, no code yet) stays in
// the list and current while the others are replaced; it is never freed,
// whether the stand is new (rows freed) or read (rows kept as deleted).
TEST_F(StandListsTest, TheStatusRowBeingFilledInStays) {
  // The status comes from the column Org_Uroven2, here 7. The 10 before it is the category and
  // plays no part in this action.
  Combined({{"12", "3", "a", "1", "10", "7", "", "", "", ""}});
  DoplnovatKtgZvlOchrZeSamostTabulek = false;
  for (bool readFromData : {false, true}) {
    SCOPED_TRACE(readFromData ? "read" : "new");
    por->Puvodni_oznaceni = readFromData ? "8" : std::string(kNovyPrvekOznaceni);
    TZvlStMN* m = por->GetZvlStMN();
    m->SetNovaZvlStVcetnePrekryvu("5");
    // Leaves the deleted list empty, so that afterwards it can hold just the "5" that the action
    // replaces.
    por->GetSmazanyZvlStMN()->FreeAllElements();
    // The new row becomes current and has no code yet, like a row the user has just opened in the
    // grid.
    m->SetNovyPrvek("novy");
    TZvlSt* blank = m->GetAktualni();
    ASSERT_NE(blank, nullptr);
    Act("DoplnZvlSt");
    ASSERT_EQ(m->GetCount(), 2);
    EXPECT_EQ(m->GetAktualni(), blank);
    EXPECT_TRUE(m->ContainsElement(blank));
    // The status from the table comes first and the blank row after it.
    EXPECT_EQ(static_cast<TZvlSt*>(m->GetElement(0))->GetZVL_STATUT(), "7");
    // The old "5" is kept as deleted for a stand read from data and freed for a new one.
    EXPECT_EQ(por->GetSmazanyZvlStMN()->GetCount(), readFromData ? 1 : 0);
    EXPECT_FALSE(por->GetSmazanyZvlStMN()->ContainsElement(blank));
    blank->SetZVL_STATUT("9");  // still a live record
  }
}

TEST_F(StandListsTest, ProtectionCodesForTheStandOrToldOnce) {
  TPorostniSkupina* second = nullptr;
  por->GetPorostniSkupinaMN()->SetNovyPrvek("2");
  second = por->GetPorostniSkupina();
  // The designation is needed because the table names the group in PskBzlJp: the row with "2" must
  // reach this group.
  second->SetPSK("2");
  DoplnovatKtgZvlOchrZeSamostTabulek = false;
  // No table: one message for the whole stand, nothing changed.
  Act("DoplnOchrPrirDleKategPor_DoPorostu");
  Act("DoplnPoznamkuDleKategPor_PSK");
  // There are two groups in the stand, yet each action gives one message, not one for each group.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Chybí tabulky ochrany přírody, ochranu přírody ani poznámky nedoplňuji.",
                            "Chybí tabulky ochrany přírody, ochranu přírody ani poznámky nedoplňuji."}));
  EXPECT_EQ(psk->PR_KOD, 0);
  services.ui.Clear();
  // ochrPrir selects the field and SpecOchr gives the code: 123 with PR goes to PR_KOD of group 1,
  // 45 with PP to PP_KOD of group 2.
  Combined({{"12", "3", "a", "1", "", "", "123", "1", "PR", ""}, {"12", "3", "a", "2", "", "", "45", "2", "PP", ""}});
  Act("DoplnOchrPrirDleKategPor_DoPorostu");
  EXPECT_EQ(psk->PR_KOD, 123);
  EXPECT_EQ(second->PP_KOD, 45);
  // Only the current group for the group's own action.
  psk->PR_KOD = 0;
  // Both codes are cleared to show which group the next action fills. The second group was made
  // last and is still the current one, so it gets 45 back while the first stays at 0.
  second->PP_KOD = 0;
  Act("DoplnOchrPrirDleKategPor_PSK");
  EXPECT_EQ(second->PP_KOD, 45);
  EXPECT_EQ(psk->PR_KOD, 0);
  EXPECT_TRUE(Messages().empty());
  // A stand without unstocked land has nothing to fill in and says nothing.
  Act("DoplnOchrPrirDleKategPor_BZL");
  EXPECT_EQ(por->GetBezlesiMN()->GetCount(), 0);
  EXPECT_TRUE(Messages().empty());
}

// ---------------------------------------------------------------------------
// By name from scripts and with conditions

TEST_F(EditActionsTest, EveryActionIsAWriteOnlyPropertyByName) {
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  // Rules and scripts find an action by this spelling, so renaming a property breaks them without
  // a compile error. A new action should be added to the list.
  for (const char* name :
       {"UpravDIL", "UpravPOR", "UpravDAN", "UpravPSK", "UpravETAZ", "UpravLT", "UpravDR_ZKR", "UpravGEN_KLAS",
        "UpravZAL_DR", "UpravPlochyZalesneni", "UpravProcentaZalesneni", "DoplnKategorii", "DoplnZvlSt",
        "DoplnEtaz_PSDlePODIL_ET", "DoplnPODIL_ETdleETAZ_PS", "DoplnOznPSKdleEtazi", "DoplnEtaz_PS", "DoplnEtazZPSK",
        "DoplnSLT", "DoplnSLT1", "DoplnTerenniSkupinu", "DoplnMZD", "DoplnRok_zjisteni_zasoby",
        "DoplnOchrPrirDleKategPor_PSK", "DoplnOchrPrirDleKategPor_BZL", "DoplnOchrPrirDleKategPor_JP",
        "DoplnOchrPrirDleKategPor_OST", "DoplnOchrPrirDleKategPor_DoPorostu", "DoplnPoznamkuDleKategPor_PSK",
        "DoplnPoznamkuDleKategPor_BZL", "DoplnPoznamkuDleKategPor_JP", "DoplnPoznamkuDleKategPor_OST",
        "DuplicitaDIL", "DuplicitaPOR", "PridejZalesneni", "PridejZalesneniPL", "PridejPoskozeni", "PridejDrevinu",
        "SmazPoskozeni0", "ZrusZalesneni", "NastavNaDalsiDrevinu", "NastavNaPrvniDrevinu", "NastavVedleDoEtaze",
        "NastavZobrazovatPoskozeni", "NastavNeZobrazovatPoskozeni", "NastavProvadetExitDreviny",
        "NastavNeProvadetExitDreviny", "NastavNabizetZast100", "ZpusobVyplneniPovinnehoMZD"}) {
    SCOPED_TRACE(name);
    const PropInfo* p = cls.FindProp(name);
    ASSERT_NE(p, nullptr);
    // Without a getter an action cannot be read as a value in a condition; the setter is what runs
    // it.
    EXPECT_EQ(p->GetOrd, nullptr);
    EXPECT_NE(p->SetOrd, nullptr);
  }
}

// A rule's condition reads what an action wrote: the action by name, the
// condition over a fresh vocabulary.
TEST_F(EditActionsTest, AConditionSeesWhatAnActionWrote) {
  // The condition is checked as false first; otherwise a group that already read B would let the
  // test pass without the action.
  psk->TER_TYP = "14";
  EXPECT_FALSE(EvaluateOnUnit("Terenni_skupina = 'B'", *lhc));
  Act("DoplnTerenniSkupinu");
  EXPECT_TRUE(EvaluateOnUnit("Terenni_skupina = 'B'", *lhc));
}

TEST_F(EditActionsTest, AScriptRunsAnActionByName) {
  ScriptWorld script;
  script.One("CREATEELEMENT(LHCPrezCele, V)");
  // The script passes the text 'True', not a boolean. The switch does not belong to a unit, so it
  // changes even though V is not bound to one.
  script.One("V.NastavZobrazovatPoskozeni = 'True'");
  EXPECT_EQ(ZobrazovatPoskozeni(), 1);
  // Unbound, a record action finds no records and does nothing.
  script.One("V.UpravDIL = 'True'");
  EXPECT_EQ(dil->GetDIL(), "3");
}

// ---------------------------------------------------------------------------
// Switches

TEST_F(EditActionsTest, SwitchesAndTheMinimumShareMode) {
  const struct {
    const char* action;
    // A function pointer, so the lambda for NabizetZast100 captures nothing and converts its
    // result to the common type.
    int32_t (*read)();
    int32_t expected;
  } cases[] = {
      {"NastavZobrazovatPoskozeni", &ZobrazovatPoskozeni, 1},
      {"NastavNeZobrazovatPoskozeni", &ZobrazovatPoskozeni, 0},
      {"NastavNeProvadetExitDreviny", &ProvadetDrevinaExit, 0},
      {"NastavProvadetExitDreviny", &ProvadetDrevinaExit, 1},
      {"NastavNabizetZast100", [] { return int32_t(NabizetZast100()); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Each pair moves its switch away and back, so the second call of a pair cannot pass merely by
    // doing nothing.
    Act(c.action);
    EXPECT_EQ(c.read(), c.expected);
  }
  TLHCPrezCele v(lhc);
  // The mode is a number and not a yes-or-no action, so it is written directly instead of through
  // Act.
  v.SetPropertyInteger("ZpusobVyplneniPovinnehoMZD", 1);
  EXPECT_EQ(lhc->ZpusobVyplneniPovinnehoMZD, 1);
  // The property also takes the name of a mode: "normalne" stands for 0, replacing the 1 stored
  // above.
  v.SetPropertyText("ZpusobVyplneniPovinnehoMZD", "normalne");
  EXPECT_EQ(lhc->ZpusobVyplneniPovinnehoMZD, 0);
  // A value that names no way is not stored.
  v.SetPropertyInteger("ZpusobVyplneniPovinnehoMZD", 7);
  EXPECT_EQ(lhc->ZpusobVyplneniPovinnehoMZD, 0);
}

}  // namespace
}  // namespace sulka::testing
