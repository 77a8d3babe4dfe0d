// The vocabulary's checks, warnings and questions on a small unit: each
// getter's answers as a table, each warning's trigger and non-trigger, the
// questions answered yes and no by a scripted user interface.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "platform/services.h"
#include "standfixture.h"
#include "support/core/scriptworld.h"

namespace sulka::testing {
namespace {

// The texts live in a function-local static because the router is given a plain function, which
// can carry no fixture pointer.
std::vector<std::string>& CheckProtocolTexts() {
  static std::vector<std::string> texts;
  return texts;
}
// Picks the protocol texts out of everything that is routed. It tests both the message code and
// the dynamic type, and returns false whether or not it kept the text.
bool KeepCheckProtocolText(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    CheckProtocolTexts().push_back(t->Text);
  return false;
}

// Stand group "1" of the stand unit with storey "1"; rows are added by the
// tests. The vocabulary is made fresh for every read and action, as the
// data-entry rules make it.
class CheckTest : public StandUnitTest {
 protected:
  void SetUp() override {
    StandUnitTest::SetUp();
    // The base SetUp comes first, and the texts are cleared because the static list still holds
    // what an earlier test collected.
    Services().Set<MessageRouterService>(&KeepCheckProtocolText);
    CheckProtocolTexts().clear();
  }

  // Adds a storey to the group and returns it. The list takes over the new object, and the storey
  // getters read this storey when it was added last.
  TEtaz* Storey(const std::string& etaz = "1") {
    auto* e = new TEtaz();
    psk->GetEtazMN()->SetNextElement(e);
    e->SetETAZ(etaz);
    return e;
  }
  // Static, like the two helpers after it, so that lambdas without a capture can use them. The row
  // joins the storey's list, which frees it in FreeAllElements.
  static TDrevina* Row(TEtaz* e, const std::string& code) {
    auto* d = new TDrevina();
    e->GetDrevinaMN()->SetNextElement(d);
    d->SetDR_ZKR(code);
    return d;
  }
  static TZalesneni* AfforestationRow(TEtaz* e, const std::string& code) {
    auto* z = new TZalesneni();
    e->GetZalesneniMN()->SetNextElement(z);
    z->SetZAL_DR(code);
    return z;
  }
  static void Colour(TLesniPrvek* r, const char* field, TColor colour) {
    // Colours are kept in the record's property list, which a new record does not have, so the
    // list is made before the colour is stored.
    r->EnsureVlastnostiMN();
    r->SetBarvaVlastnosti(field, colour);
  }

  int32_t Get(const std::string& name) {
    // The vocabulary finds its record through the current elements of the unit's lists. Tests
    // choose the row a getter answers for by SetAktualniPrvek before calling this.
    TLHCPrezCele v(lhc);
    return v.GetPropertyInteger(name);
  }
  std::string Text(const std::string& name) {
    // For values that are no integers, such as StihlKoef.
    TLHCPrezCele v(lhc);
    return GetPropTextByName(&v, name);
  }
  void Run(const std::string& action) {
    TLHCPrezCele v(lhc);
    // Writing "True" to the property runs the action. A failing ASSERT leaves this helper only,
    // and the calling test goes on.
    ASSERT_TRUE(SetPropTextByName(&v, action, "True")) << action;
  }
  std::vector<std::string> Protocol() {
    // Protocol messages wait in the queue until the pump runs, so reading the list without this
    // step could miss them.
    services.pump.ProcessMessages();
    return CheckProtocolTexts();
  }
  // Questions asked so far: boxes with yes and no.
  std::vector<std::string> Questions() const {
    std::vector<std::string> asked;
    // Plain warnings are left out here, which lets a test tell "asked" from "told"; Shown returns
    // both.
    for (const ShownBox& b : services.ui.shown)
      if (b.buttons == MsgButtons::YesNo) asked.push_back(b.text);
    return asked;
  }
};

// --- code checks ---------------------------------------------------------------------------

enum class On { Stand, Group, Storey, SpeciesRow, Unstocked, OtherLand, OtherArea };

struct CodeCase {
  const char* getter;
  // Doubles as an index into the array of records in the test, so the order of On and that array
  // must agree.
  On on;
  const char* field;  // written by name on the record
  CodeTable table;
  const char* keyField;
  const char* known;
  const char* unknown;
  // The answer for an empty field. It is 0 in each row: a missing code counts as wrong for these
  // checks.
  int32_t whenEmpty;
};

TEST_F(CheckTest, CodeChecksTellKnownUnknownAndEmptyCodes) {
  const CodeCase cases[] = {
      {"CisPAS_OHRvPoradku", On::Stand, "PAS_OHR", CodeTable::Tb_PaOh, "Kod", "2", "9", 0},
      {"CisMAJ_DRUHvPoradku", On::Stand, "MAJ_DRUH", CodeTable::tb_Druh_vla, "KOD", "3", "7", 0},
      {"CisMAJ_KODvPoradku", On::Stand, "MAJ_KOD", CodeTable::tb_Majetky, "MAJ_KOD", "12", "99", 0},
      {"CisLES_OBLvPoradku", On::Stand, "LES_OBL", CodeTable::tb_LeOb98, "Kod", "31", "77", 0},
      {"CisOLHvPoradku", On::Stand, "OLH_98", CodeTable::tb_OLH, "Kod", "5", "6", 0},
      {"CisSDR_PORvPoradku", On::Stand, "SDR_POR", CodeTable::tb_sdr_por, "Kod", "1", "4", 0},
      {"CisDRUH_POZvPoradku", On::Stand, "DRUH_POZ", CodeTable::tb_Druh_poz, "Kod", "10", "11", 0},
      {"CisKVAL_PvPoradku", On::Group, "KVAL_P", CodeTable::tb_Kval_P, "Kod", "1", "8", 0},
      {"CisDANvPoradku", On::Group, "DAN", CodeTable::tb_Dan, "Kod", "a", "q", 0},
      {"CisHOSP_ZPvPoradku", On::Group, "HOSP_ZP", CodeTable::tb_HZ, "Kod", "4", "6", 0},
      {"CisTER_TYPvPoradku", On::Group, "TER_TYP", CodeTable::tb_TeTy1, "Kod", "A", "B", 0},
      {"CisPOT_VLASTvPoradku", On::Group, "POT_VLAST", CodeTable::tb_Pot_vla, "Kod", "2", "3", 0},
      {"CisPLT_PSKvPoradku", On::Group, "PLT", CodeTable::tb_PLT, "Kod", "1", "5", 0},
      {"CisTO_NALvPoradku", On::Storey, "TO_NAL", CodeTable::tb_nal, "Kod", "1", "9", 0},
      {"CisPRO_NALvPoradku", On::Storey, "PRO_NAL", CodeTable::tb_nal, "Kod", "1", "9", 0},
      {"CisTV_NALvPoradku", On::Storey, "TV_NAL", CodeTable::tb_nal, "Kod", "1", "9", 0},
      {"CisTO_ZPUSOBvPoradku", On::Storey, "TO_ZPUSOB", CodeTable::TB_Zp_TEZBY, "Kod", "P", "Q", 0},
      {"CisTO_DUVOD_nazevvPoradku", On::Storey, "TO_DUVOD", CodeTable::tb_Duv_tezb, "Kod", "3", "8", 0},
      {"CisHOSP_TVvPoradku", On::Storey, "HOSP_TV", CodeTable::tb_tvar, "Kod", "V", "W", 0},
      {"CisM_Z_ZASOBYvPoradku", On::Storey, "M_Z_ZASOBY", CodeTable::tb_ZJZ, "Kod", "2", "8", 0},
      {"CisPLT_BZLvPoradku", On::Unstocked, "PLT", CodeTable::tb_PLT, "Kod", "1", "5", 0},
      {"CisBZL_DRUHvPoradku", On::Unstocked, "BZL_DRUH", CodeTable::TB_Cis_Bezl, "Kod", "11", "19", 0},
      {"CisJP_DRUHvPoradku", On::OtherLand, "JP_DRUH", CodeTable::TB_Cis_Jine, "Kod", "21", "29", 0},
      {"CisOP_DRUHvPoradku", On::OtherArea, "OP_DRUH", CodeTable::TB_Cis_Ost, "Kod", "31", "39", 0},
      // The emission zone reads "0" when empty: the list decides.
      {"CisIMISEvPoradku", On::SpeciesRow, "IMISE", CodeTable::tb_imise98, "Kod", "A", "Z", 0},
  };
  por->GetBezlesiMN()->SetNovyPrvek("1");
  por->GetJinyPozemekMN()->SetNovyPrvek("2");
  por->GetOstatniMN()->SetNovyPrvek("3");
  // One record of each kind stands ready for the whole table, so a case only writes its field and
  // reads the getter.
  TEtaz* storey = Storey();
  // In the order of On.
  TElement* const records[] = {por, psk, storey, Row(storey, "SM"), por->GetBezlesi(), por->GetJinyPozemek(),
                               por->GetOstatni()};
  std::set<CodeTable> made;
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.getter);
    // A list made for an earlier row holds this row's known code too.
    if (made.insert(c.table).second) {
      // The owners' table names its columns MAJ_KOD and MAJ_NAZ, which does not fit the shape
      // CodeList makes, so it is built by hand.
      if (c.table == CodeTable::tb_Majetky) {
        MakeTable(std::string(CodeTableName(c.table)) + ".DB",
                  {{"MAJ_KOD", FieldType::String, 12}, {"MAJ_NAZ", FieldType::String, 60}}, {}, {{c.known, "Obec"}});
        Holder()->SetTable(c.table, tables.back().get());
      } else {
        CodeList(c.table, {{c.known, "text"}}, c.keyField);
      }
    }
    TElement* r = records[static_cast<int>(c.on)];
    // Known, unknown and empty are written to the same field in turn, so a getter stuck on one
    // answer fails at least one of the checks.
    ASSERT_TRUE(SetPropTextByName(r, c.field, c.known));
    EXPECT_EQ(Get(c.getter), 1) << "known " << c.known;
    ASSERT_TRUE(SetPropTextByName(r, c.field, c.unknown));
    EXPECT_EQ(Get(c.getter), 0) << "unknown " << c.unknown;
    // The result is not asserted here, unlike the two writes before; what counts is the getter's
    // answer afterwards.
    SetPropTextByName(r, c.field, "");
    EXPECT_EQ(Get(c.getter), c.whenEmpty) << "empty";
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CheckTest, TheSpecialStatusAndDamageChecksPassWithoutAStatusOrDamage) {
  CodeList(CodeTable::tb_ZVL_Stat, {{"3", "rezervace"}});
  CodeList(CodeTable::tb_posk, {{"26", "okus"}});
  TDrevina* row = Row(Storey(), "SM");
  // No status and no damage entry exist yet: nothing to look up passes, in contrast to the empty
  // fields of the table test above.
  EXPECT_EQ(Get("CisZVL_STATUTvPoradku"), 1);
  EXPECT_EQ(Get("CisPOSKOZ_DvPoradku"), 1);

  struct Case {
    // Code 45 and damage 33 are in neither list and fail. A blank status and damage 0 are entries
    // without a code and pass.
    const char* status;
    int32_t damage;
    int32_t statusOk, damageOk;
  };
  const Case cases[] = {{"3", 26, 1, 1}, {"45", 33, 0, 0}, {"  ", 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    por->GetZvlStMN()->FreeAllElements();
    auto* status = new TZvlSt();
    por->GetZvlStMN()->SetNextElement(status);
    status->SetZVL_STATUT(c.status);
    // Makes sure that the blank status really is an element, so that its case tests the blank code
    // and not the empty list again.
    ASSERT_EQ(por->GetZvlStMN()->GetCount(), 1);
    row->GetPoskozeniMN()->FreeAllElements();
    row->GetPoskozeniMN()->SetNovyPrvek(std::to_string(c.damage));
    row->GetPoskozeni()->SetPOSKOZ_D(c.damage);
    EXPECT_EQ(Get("CisZVL_STATUTvPoradku"), c.statusOk);
    EXPECT_EQ(Get("CisPOSKOZ_DvPoradku"), c.damageOk);
  }
}

// The management set's name, from the plan-setting set's list, else from the
// code list; an empty name passes.
TEST_F(CheckTest, TheManagementSetCheckPassesAnEmptyName) {
  TEtaz* e = Storey();
  MakeTable(std::string(CodeTableName(CodeTable::Tb_HS)) + ".DB",
            {{"CISLO_HS", FieldType::String, 12}, {"NAZEV_HS", FieldType::String, 60}}, {}, {{"21", "smrkové"}});
  Holder()->SetTable(CodeTable::Tb_HS, tables.back().get());
  struct Case {
    // The first two cases read the Tb_HS table, which knows 21 but not 22. The others read the
    // plan set's list, where 23 has an empty name and passes while 22 is missing and fails.
    bool list;
    int32_t hs;
    int32_t ok;
  };
  for (const Case& c : {Case{false, 21, 1}, Case{false, 22, 0}, Case{true, 21, 1}, Case{true, 23, 1},
                        Case{true, 22, 0}}) {
    // Filled once, at the first case that wants the list, and not emptied again. Cases without the
    // list must therefore stand before those with it.
    if (c.list && PlanSet()->CisHsMN->GetCount() == 0) {
      for (const auto& [hs, name] : {std::pair{21, "smrkové"}, std::pair{23, ""}}) {
        auto* row = new TCisHs();
        row->CISLO_HS = hs;
        row->NAZEV_HS = name;
        PlanSet()->CisHsMN->SetNextElement(row);
      }
    }
    e->HS = c.hs;
    EXPECT_EQ(Get("CisHSvPoradku"), c.ok) << c.list << " " << c.hs;
  }
}

TEST_F(CheckTest, MinimumShareAndThinningReportFollowTheStorey) {
  TEtaz* e = Storey();
  Row(e, "SM");
  auto* set = new TCisHs();
  set->CISLO_HS = 21;
  PlanSet()->CisHsMN->SetNextElement(set);
  // The storey's HS must equal the set's CISLO_HS, as this is how the storey finds the set whose
  // report setting is tested.
  e->HS = 21;
  struct Case {
    int32_t vek;
    double toP;
    const char* duvod;
    const char* report;  // whether the set goes to the reports
    // Compare rows that differ in one value: at age 50 with TO_P 0.5 the report letter N turns dto
    // off but leaves mzd at 1. With no felling entered, mzd is 1 at age 90 and 0 at age 30.
    int32_t mzd, dto;
  };
  const Case cases[] = {
      {90, 0, "", "A", 1, 0},  {30, 0, "", "A", 0, 0},   {50, 0.5, "", "A", 1, 1},
      {50, 0.5, "", "N", 1, 0}, {90, 0, "3", "A", 1, 1},  {30, 0, "7", "A", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vek) + " " + std::to_string(c.toP) + " " + c.duvod + " " + c.report);
    e->VEK = c.vek;
    e->TO_P = c.toP;
    e->TO_DUVOD = c.duvod;
    set->SetJdeDoSestavDTO(c.report);
    EXPECT_EQ(Get("MusiBytMZDi"), c.mzd);
    EXPECT_EQ(Get("MusiBytDTOi"), c.dto);
  }
}

// --- a level the path does not reach ---------------------------------------------------------

TEST_F(CheckTest, AMissingStoreyAnswersAsABlankOneAndIsNotAdded) {
  // The expected value is that of a blank record, not a common default: colour codes give -1 as
  // there is no property list, checks of absent rows pass with 1, and JeToHolina is 1 since age 0
  // without rows is a clearing.
  const std::pair<const char*, int32_t> cases[] = {
      {"CisHSvPoradku", 1},       {"CisTO_NALvPoradku", 0},      {"CisIMISEvPoradku", 1},
      {"CisPOSKOZ_DvPoradku", 1}, {"OznEtazevPoradku", 0},       {"HolinaAVek0vPoradku", 0},
      {"Vek0aZakmvPoradku", 1},   {"JeToHolina", 1},             {"MusiBytMZDi", 0},
      {"MusiBytDTOi", 0},         {"BON_AvPoradku", 1},          {"DR_ZKRvPoradku", 1},
      {"ZAL_DRvPoradku", 1},      {"VyskaAVekVPoradku", 1},      {"PosledniDrevina", 0},
      {"ZAST_BAR", -1},           {"BON_A_BAR", -1},             {"SediBarvaZasob_a_M_Z_ZASOBY", 1},
      {"PredchZadZasob", 0},      {"KonfliktBarevVZasobach", 0},
  };
  for (const auto& [getter, expected] : cases) EXPECT_EQ(Get(getter), expected) << getter;
  EXPECT_EQ(Text("StihlKoef"), "1");
  // Looking for the storey must not create one, or merely showing a form would change the unit.
  EXPECT_EQ(psk->GetEtazMN()->GetCount(), 0);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CheckTest, GettersOnAStoreyWithoutRowsAddNoRow) {
  TEtaz* e = Storey();
  for (const char* getter : {"BON_AvPoradku", "ZAST_BAR", "PredchZadZasob", "KonfliktBarevVZasobach",
                             "CisIMISEvPoradku", "CisPOSKOZ_DvPoradku", "ZAL_DRvPoradku"})
    Get(getter);
  // GetCount is read after all seven getters, so a row added by one of them would still be seen
  // here.
  EXPECT_EQ(e->GetDrevinaMN()->GetCount(), 0);
  EXPECT_EQ(e->GetZalesneniMN()->GetCount(), 0);
}

// --- designation and consistency tests -------------------------------------------------------

TEST_F(CheckTest, StoreyDesignationAgeAndStockingAgree) {
  struct Case {
    const char* etaz;
    int32_t vek, zakm;
    // holina is 1 when designation "0" and age 0 occur together or not at all. vekZakm is 1 when
    // age and stocking are both 0 or both not: age 5 with stocking 0 gives 0. The designations "0"
    // and "1" are both valid, so oznEtaze stays 1.
    int32_t holina, vekZakm, oznEtaze;
  };
  const Case cases[] = {
      {"0", 0, 0, 1, 1, 1},    // a clearing of age 0
      {"1", 0, 0, 0, 1, 1},    // age 0 on a storey that is no clearing
      {"1", 30, 7, 1, 1, 1},   //
      {"0", 5, 7, 0, 1, 1},    // a clearing with an age
      {"1", 5, 0, 1, 0, 1},    // stocking 0 at age 5
      {"1", 0, 7, 0, 0, 1},    // stocking without an age
  };
  TEtaz* e = Storey();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.etaz) + " " + std::to_string(c.vek) + " " + std::to_string(c.zakm));
    e->SetETAZ(c.etaz);
    e->VEK = c.vek;
    e->ZAKM = c.zakm;
    EXPECT_EQ(Get("HolinaAVek0vPoradku"), c.holina);
    EXPECT_EQ(Get("Vek0aZakmvPoradku"), c.vekZakm);
    EXPECT_EQ(Get("OznEtazevPoradku"), c.oznEtaze);
  }
}

TEST_F(CheckTest, GroupDesignationAndForestType) {
  struct Case {
    // The accepted code is a digit, a capital letter and a digit. Lower case, an empty text and a
    // letter in the third place fail.
    const char* lt;
    int32_t ok;
  };
  for (const Case& c : {Case{"5A1", 1}, Case{"5a1", 0}, Case{"", 0}, Case{"55A", 0}}) {
    psk->LT = c.lt;
    EXPECT_EQ(Get("LTvPoradku"), c.ok) << c.lt;
  }
  // The group of the fixture is called "1", which is a valid designation.
  EXPECT_EQ(Get("OznSkupinyvPoradku"), 1);
}

TEST_F(CheckTest, ClearingAndLastRow) {
  TEtaz* e = Storey();
  e->VEK = 0;
  // A clearing needs both age 0 and no species rows. The steps below break one condition at a
  // time: rows at age 0 first, then age 40 without rows.
  EXPECT_EQ(Get("JeToHolina"), 1);
  TDrevina* sm = Row(e, "SM");
  TDrevina* bk = Row(e, "BK");
  EXPECT_EQ(Get("JeToHolina"), 0);
  // PosledniDrevina asks about the current row, so the same storey answers 1 for BK and 0 for SM.
  e->GetDrevinaMN()->SetAktualniPrvek(bk);
  EXPECT_EQ(Get("PosledniDrevina"), 1);
  e->GetDrevinaMN()->SetAktualniPrvek(sm);
  EXPECT_EQ(Get("PosledniDrevina"), 0);
  e->VEK = 40;
  e->GetDrevinaMN()->FreeAllElements();
  EXPECT_EQ(Get("JeToHolina"), 0);
}

TEST_F(CheckTest, SpeciesAndAfforestationCodes) {
  CodeList(CodeTable::tb_DrevCis, {{"SM", "smrk"}, {"BK", "buk"}}, "CKOD", "POPIS_CS");
  TEtaz* e = Storey();
  // A storey without rows has no wrong code and passes.
  EXPECT_EQ(Get("DR_ZKRvPoradku"), 1);
  TDrevina* d = Row(e, "   ");
  EXPECT_EQ(Get("DR_ZKRvPoradku"), 1) << "one blank row";
  d->SetDR_ZKR("QQ");
  EXPECT_EQ(Get("DR_ZKRvPoradku"), 0);
  d->SetDR_ZKR("SM");
  EXPECT_EQ(Get("DR_ZKRvPoradku"), 1);
  // A blank row is accepted while it is alone, as a storey not filled in yet. Next to SM it is an
  // error until it gets a code.
  TDrevina* blank = Row(e, "   ");
  EXPECT_EQ(Get("DR_ZKRvPoradku"), 0) << "a blank row beside another";
  blank->SetDR_ZKR("BK");
  EXPECT_EQ(Get("DR_ZKRvPoradku"), 1);

  EXPECT_EQ(Get("ZAL_DRvPoradku"), 1);
  // Afforestation rows are checked against the same species list, where XY is unknown and BK is
  // known.
  TZalesneni* z = AfforestationRow(e, "XY");
  EXPECT_EQ(Get("ZAL_DRvPoradku"), 0);
  z->SetZAL_DR("BK");
  EXPECT_EQ(Get("ZAL_DRvPoradku"), 1);
}

TEST_F(CheckTest, SiteClassHeightAndSlenderness) {
  TEtaz* e = Storey();
  TDrevina* d = Row(e, "SM");
  struct Case {
    int32_t bonA;
    // Of these values for SM just 28 is accepted. 27 fails although it lies between
    // accepted-looking numbers, so a range test would not be enough.
    int32_t ok;
  };
  for (const Case& c : {Case{27, 0}, Case{28, 1}, Case{2, 0}, Case{60, 0}}) {
    d->BON_A = c.bonA;
    EXPECT_EQ(Get("BON_AvPoradku"), c.ok) << c.bonA;
  }
  e->VEK = 10;
  // Height 2 is kept while the age goes from 10 to 80, so the change from 1 to 0 comes from the
  // age alone.
  d->VYSKA = 2;
  EXPECT_EQ(Get("VyskaAVekVPoradku"), 1) << "young storeys are not tested";
  e->VEK = 80;
  EXPECT_EQ(Get("VyskaAVekVPoradku"), 0);
  d->VYSKA = 30;
  EXPECT_EQ(Get("VyskaAVekVPoradku"), 1);
  // Height over diameter: 25 / 20 = 1.25, written with a decimal comma.
  d->TLOUSTKA = 20;
  d->VYSKA = 25;
  EXPECT_EQ(Text("StihlKoef"), "1,25");
}

// --- colours of the stock fields ----------------------------------------------------------------

TEST_F(CheckTest, ColourCodesOfTheCurrentRow) {
  TEtaz* e = Storey();
  TDrevina* d = Row(e, "SM");
  // Read before the first Colour call, which makes the list. Afterwards a field without a colour
  // gives 0, not -1, as the two uncoloured fields below show.
  EXPECT_EQ(Get("ZAST_BAR"), -1) << "no property list";
  Colour(d, "ZAST", kClAqua);
  Colour(d, "DR_ZAS_HA", kClYellow);
  Colour(d, "DR_ZAS_CEL", kClWhite);
  Colour(d, "BON_A", kClAqua);
  const std::pair<const char*, int32_t> cases[] = {{"ZAST_BAR", 5},        {"DR_ZAS_HA_BAR", 2},
                                                   {"DR_ZAS_CEL_BAR", 1},  {"POCET_KMENU_BAR", 0},
                                                   {"VYCETNI_ZAKLADNA_BAR", 0}, {"BON_A_BAR", 5}};
  for (const auto& [getter, expected] : cases) EXPECT_EQ(Get(getter), expected) << getter;
}

TEST_F(CheckTest, StockColoursAgreeWithTheStoreysMethod) {
  TEtaz* e = Storey();
  TDrevina* a = Row(e, "SM");
  TDrevina* b = Row(e, "BK");
  Colour(a, "DR_ZAS_HA", kClAqua);
  Colour(b, "DR_ZAS_HA", kClAqua);
  Colour(a, "ZAST", kClAqua);
  struct Case {
    // Methods 2 and 6 agree with a blue DR_ZAS_HA in both rows. Methods 1, 3, 4 and 5 find no
    // matching colour in all rows, and 0 and 7 pass with these same colours.
    int32_t method;
    int32_t agree;
  };
  // DR_ZAS_HA is blue in both rows, ZAST only in the first.
  for (const Case& c : {Case{2, 1}, Case{6, 1}, Case{4, 0}, Case{1, 0}, Case{3, 0}, Case{5, 0}, Case{0, 1},
                        Case{7, 1}}) {
    e->M_Z_ZASOBY = c.method;
    EXPECT_EQ(Get("SediBarvaZasob_a_M_Z_ZASOBY"), c.agree) << c.method;
  }
}

TEST_F(CheckTest, HowThePreviousRowsStockWasEntered) {
  TEtaz* e = Storey();
  TDrevina* first = Row(e, "SM");
  TDrevina* second = Row(e, "BK");
  struct Case {
    // A blue DR_ZAS_HA counts before DR_ZAS_CEL, so both together give 1. A blue ZAST beside
    // DR_ZAS_HA makes the answer 0.
    std::vector<const char*> blue;  // of the first row
    int32_t expected;
  };
  const Case cases[] = {
      {{}, 0},
      {{"DR_ZAS_HA"}, 1},
      {{"DR_ZAS_CEL"}, 2},
      {{"POCET_KMENU"}, 3},
      {{"VYCETNI_ZAKLADNA"}, 4},
      {{"DR_ZAS_CEL", "DR_ZAS_HA"}, 1},
      {{"ZAST", "DR_ZAS_HA"}, 0},
  };
  for (const Case& c : cases) {
    // The whole property list is dropped and made anew, otherwise the blue fields of earlier cases
    // would add up.
    first->FreeChildrenOfClass(TVlastnostiMN::StaticClass());
    first->EnsureVlastnostiMN();
    for (const char* f : c.blue) Colour(first, f, kClAqua);
    // The answer is about the row before the current one, so the second row has to be current for
    // the first row's colours to be read.
    e->GetDrevinaMN()->SetAktualniPrvek(second);
    EXPECT_EQ(Get("PredchZadZasob"), c.expected) << c.blue.size();
    e->GetDrevinaMN()->SetAktualniPrvek(first);
    // The first row has no predecessor and gives 0, although it carries the colours itself.
    EXPECT_EQ(Get("PredchZadZasob"), 0) << "the first row";
  }
}

TEST_F(CheckTest, StockEnteredInConflictingWays) {
  TEtaz* e = Storey();
  TDrevina* d = Row(e, "SM");
  struct Case {
    std::vector<const char*> blue;
    // One blue field among DR_ZAS_HA, DR_ZAS_CEL, POCET_KMENU and ZAST is no conflict, two of them
    // are. VYCETNI_ZAKLADNA conflicts even alone.
    int32_t conflict;
  };
  const Case cases[] = {
      {{}, 0},
      {{"DR_ZAS_HA"}, 0},
      {{"DR_ZAS_HA", "DR_ZAS_CEL"}, 1},
      {{"VYCETNI_ZAKLADNA"}, 1},
      {{"ZAST"}, 0},
      {{"ZAST", "DR_ZAS_HA"}, 1},
      {{"POCET_KMENU"}, 0},
      {{"DR_ZAS_CEL"}, 0},
  };
  for (const Case& c : cases) {
    d->FreeChildrenOfClass(TVlastnostiMN::StaticClass());
    d->EnsureVlastnostiMN();
    for (const char* f : c.blue) Colour(d, f, kClAqua);
    // A known value is set before the read, so that the check after it can tell whether the getter
    // wrote to the record.
    d->ZPZADZAS = "1";
    EXPECT_EQ(Get("KonfliktBarevVZasobach"), c.conflict) << c.blue.size();
    // Reading a condition changes no record: the stored mode stays.
    EXPECT_EQ(d->ZPZADZAS, "1");
  }
}

// --- getters never open a box -----------------------------------------------------------------

TEST_F(CheckTest, AGetterTellsTheProtocolOnceInsteadOfOpeningABox) {
  // Without code lists and plan set the owner's name cannot be found, which
  // the stand reports.
  por->MAJ_KOD = "12";
  for (int repaint = 0; repaint < 3; ++repaint) EXPECT_EQ(Get("CisMAJ_KODvPoradku"), 0);
  // The condition evaluator reaches the same getter by another way, and it must not add a second
  // protocol text or open a box either.
  EXPECT_FALSE(EvaluateOnUnit("CisMAJ_KODvPoradku = 1", *lhc));
  EXPECT_TRUE(Shown().empty());
  // Four reads gave one text: the report is not repeated, however often a form is repainted.
  EXPECT_EQ(Protocol(), std::vector<std::string>{"Jak muze byt tady nil???"});
}

TEST_F(CheckTest, AnOddColourOpensNoBox) {
  TDrevina* d = Row(Storey(), "SM");
  Colour(d, "ZAST", kClBlack);
  // A blue ZAST beside a blue DR_ZAS_HA would be a conflict. Black is no entry colour, so there is
  // none, and its colour code is -1.
  Colour(d, "DR_ZAS_HA", kClAqua);
  EXPECT_EQ(Get("KonfliktBarevVZasobach"), 0);
  EXPECT_EQ(Get("ZAST_BAR"), -1);
  EXPECT_TRUE(Shown().empty());
}

// --- warnings ---------------------------------------------------------------------------------

TEST_F(CheckTest, EachWarningShowsItsMessageOnceAndChangesNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"OzviSeNaCiselnik", "Hodnota není v číselníku!"},
      {"OzviSeNaOznSkupiny", "Označení porostní skupiny není správné!"},
      {"OzviSeNaOznEtaze", "Označení etáže není správné!"},
      {"OzviSeNaLT", "Lesní typ není vyplněn správně!"},
      {"OzviSeHolinaAVek0",
       "Věk je roven 0 a etáž neni označena jako holina, nebo věk není roven 0 a etáž je označena jako holina."},
      {"OzviSeZakmAVek0", "Pokud je věk je roven 0 a musí být zakmenění rovno 0, a naopak."},
      {"OzviSeZakmVetsi", "Zakmenění příliš vysoké."},
      {"OzviSeNaDR_ZKR", "Zkratka dřeviny je chybně."},
      {"OzviSeNaZnovuDR_ZKR", "Zkratka dřeviny je chybně. Zadej ji znovu."},
      {"OzviSeNaProcentaZalesneni", "Plocha zalesnění není rovna součtu plochy dřevin zalesnění."},
      {"OzviSeNaStihlKoef", "Výška neodpovídá tloušťce."},
      {"OzviSeNaVyskaAVek", "Výška neodpovídá věku."},
      {"OzviSeEtazVyplnena", "Etáž vyplněna."},
      {"OzviSeMZDNesmiByt", "MZD nesmí být vyplněno."},
      {"OzviSeNaMZDzeZales", "Navržené dřeviny k zalesnění nedosahují procenta MZD."},
  };
  for (const auto& [action, message] : cases) {
    // Cleared for each action, so the comparison with a list of one text also proves that no
    // second box was opened.
    services.ui.Clear();
    Run(action);
    EXPECT_EQ(Shown(), std::vector<std::string>{message}) << action;
    EXPECT_GT(services.ui.beeps, 0) << action;
  }
  // A warning needs no record: none was added on the way.
  EXPECT_EQ(psk->GetEtazMN()->GetCount(), 0);
}

TEST_F(CheckTest, WritingFalseRunsNoAction) {
  TLHCPrezCele v(lhc);
  // The write is accepted and returns true, but only "True" starts the action.
  ASSERT_TRUE(SetPropTextByName(&v, "OzviSeNaLT", "False"));
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CheckTest, SiteClassWarningOnlyWhenItIsWrong) {
  TDrevina* d = Row(Storey(), "SM");
  d->BON_A = 28;
  // The action runs the check of the current row itself: 28 is right for SM and stays silent, 27
  // opens the box.
  Run("OzviSeNaBON_AvPoradku");
  EXPECT_TRUE(Shown().empty());
  d->BON_A = 27;
  Run("OzviSeNaBON_AvPoradku");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Absolutni bonita je chybně."});
}

TEST_F(CheckTest, SameSpeciesTwiceInTheStorey) {
  TEtaz* e = Storey();
  Run("OzviSeNaStejnouDR_ZKR");
  EXPECT_TRUE(Shown().empty()) << "no rows";
  TDrevina* sm1 = Row(e, "SM");
  Row(e, "SM");
  TDrevina* bk = Row(e, "BK");
  struct Case {
    // The search is for the species of the current row. With BK current the storey still holds SM
    // twice, yet nothing is shown.
    TDrevina* current;
    std::vector<std::string> shown;
  };
  for (const Case& c : {Case{sm1, {"Etáž obsahuje dvakrát dřevinu \"SM\"."}}, Case{bk, {}}}) {
    services.ui.Clear();
    e->GetDrevinaMN()->SetAktualniPrvek(c.current);
    Run("OzviSeNaStejnouDR_ZKR");
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(CheckTest, ConflictWarningNamesTheRowsSpecies) {
  TEtaz* e = Storey();
  Run("OzviSeNaKonfliktBarev");
  // Without a row there is nothing to name: told once, no row made up.
  EXPECT_EQ(Shown(), std::vector<std::string>{"Napřed přidej dřevinu"});
  EXPECT_EQ(e->GetDrevinaMN()->GetCount(), 0);
  services.ui.Clear();
  Row(e, "BK");
  // The row has no coloured field at all and the box still appears: the action does not test for a
  // conflict, so whoever calls it has to read KonfliktBarevVZasobach first.
  Run("OzviSeNaKonfliktBarev");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Zásoba u dřeviny BK je zadána dvěma konfliktními způsoby. Změn "
                                              "tlačítkem $ modrou barvu jednoho z políček."});
}

// --- questions ----------------------------------------------------------------------------------

TEST_F(CheckTest, AddingASpeciesIsAsked) {
  TEtaz* e = Storey();
  struct Case {
    MsgResult answer;
    int32_t rows;
  };
  // No comes first because the rows are not removed between the cases: the count must still be 0
  // when the second case adds its row.
  for (const Case& c : {Case{MsgResult::No, 0}, Case{MsgResult::Yes, 1}}) {
    services.ui.Clear();
    // The answer has to be queued before the action runs, since the box is answered the moment it
    // opens.
    services.ui.QueueAnswer(c.answer);
    Run("ZeptejSeAPridejDrevinu");
    EXPECT_EQ(Questions(), std::vector<std::string>{"Mám přidat další dřevinu ?\n\n"});
    EXPECT_EQ(services.ui.shown.front().caption, "Dotaz");
    EXPECT_EQ(e->GetDrevinaMN()->GetCount(), c.rows);
  }
}

TEST_F(CheckTest, AddingASpeciesWithoutAStoreyIsRefusedWithoutAsking) {
  Run("ZeptejSeAPridejDrevinu");
  // The refusal is a plain message, so no answer is queued, and the missing storey is not made up
  // either.
  EXPECT_EQ(Shown(), std::vector<std::string>{"Napřed přidej etáž"});
  EXPECT_EQ(psk->GetEtazMN()->GetCount(), 0);
}

TEST_F(CheckTest, RecomputingAUserEnteredSiteClassIsAsked) {
  TEtaz* e = Storey();
  e->VEK = 80;
  TDrevina* d = Row(e, "SM");
  d->VYSKA = 30;
  const int32_t computed = d->GetBON_AVypoctena();
  // The cases below need a site class that can be computed from age 80 and height 30; with 0 they
  // would prove nothing.
  ASSERT_NE(computed, 0);

  d->BON_A = computed;
  Run("ZeptejSeAVypoctiBonA");
  EXPECT_TRUE(Questions().empty()) << "the same value";

  struct Case {
    MsgResult answer;
    int32_t bonA;
    int32_t colour;
    bool edited;
  };
  for (const Case& c : {Case{MsgResult::No, 20, 5, false}, Case{MsgResult::Yes, computed, 1, true}}) {
    services.ui.Clear();
    // 20 differs from the computed value and is blue, that is, entered by the user. A question
    // needs both, as the check before showed for an equal value.
    d->BON_A = 20;
    d->BylEditovan = false;
    Colour(d, "BON_A", kClAqua);
    services.ui.QueueAnswer(c.answer);
    Run("ZeptejSeAVypoctiBonA");
    EXPECT_EQ(Questions(),
              std::vector<std::string>{"Mám u dřeviny SMznovu vypočítat bonitu, přestože byla zadána ručně?\n\n"});
    EXPECT_EQ(d->BON_A, c.bonA);
    // After "no" the field stays blue, code 5. After "yes" it turns white, code 1, so the computed
    // value no longer counts as entered by hand.
    EXPECT_EQ(Get("BON_A_BAR"), c.colour);
    EXPECT_EQ(d->BylEditovan, c.edited);
  }
}

TEST_F(CheckTest, EverySiteClassOfTheStoreyAsksOnlyForTheUserEnteredOnes) {
  TEtaz* e = Storey();
  e->VEK = 80;
  TDrevina* entered = Row(e, "SM");
  TDrevina* computed = Row(e, "BK");
  for (TDrevina* d : {entered, computed}) {
    d->VYSKA = 30;
    d->BON_A = 20;
  }
  Colour(entered, "BON_A", kClAqua);
  // One answer is enough, because the BK row has no blue site class and is computed without a
  // question.
  services.ui.QueueAnswer(MsgResult::No);
  Run("ZeptejSeAVypoctiVsechnyBonAvEtazi");
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_EQ(entered->BON_A, 20);
  // "No" for the first row does not stop the run: the second row still gets its computed value.
  EXPECT_EQ(computed->BON_A, computed->GetBON_AVypoctena());
  EXPECT_TRUE(computed->BylEditovan);
  EXPECT_EQ(e->GetDrevinaMN()->GetAktualni(), computed) << "each row made current in turn";
}

TEST_F(CheckTest, SiteClassesOfAStoreyWithoutRowsMakeNoRow) {
  TEtaz* e = Storey();
  // The action for the whole storey and the one for a single row give the same message and both
  // leave the list empty.
  Run("ZeptejSeAVypoctiVsechnyBonAvEtazi");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Napřed přidej dřevinu"});
  EXPECT_EQ(e->GetDrevinaMN()->GetCount(), 0);
  services.ui.Clear();
  Run("ZeptejSeAVypoctiBonA");
  EXPECT_EQ(Shown(), std::vector<std::string>{"Napřed přidej dřevinu"});
  EXPECT_EQ(e->GetDrevinaMN()->GetCount(), 0);
}

TEST_F(CheckTest, ClearingTheInterventionsIsAskedWhenTheStoreyHasOne) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; AfforestationRow can
    // be called from them as it is static.
    void (*set)(TEtaz*);
    bool asked;
  };
  const Case cases[] = {
      {"nothing", [](TEtaz*) {}, false},
      {"TO_NAL", [](TEtaz* e) { e->TO_NAL = "1"; }, true},
      {"TO_ZPUSOB", [](TEtaz* e) { e->TO_ZPUSOB = "P"; }, true},
      {"TV_P", [](TEtaz* e) { e->TV_P = 0.5; }, true},
      {"TO_P", [](TEtaz* e) { e->TO_P = 0.2; }, true},
      {"afforestation", [](TEtaz* e) { AfforestationRow(e, "BK"); }, true},
      {"blank TO_NAL", [](TEtaz* e) { e->TO_NAL = "  "; }, false},
  };
  for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (answer == MsgResult::Yes ? " yes" : " no"));
      // A fresh storey for each case, so values left after an answer "no" do not make the next
      // case ask.
      psk->GetEtazMN()->FreeAllElements();
      TEtaz* e = Storey();
      c.set(e);
      services.ui.Clear();
      services.ui.QueueAnswer(answer);
      Run("ZeptejZrusZasahy");
      if (c.asked) {
        EXPECT_EQ(Questions(),
                  std::vector<std::string>{"V etáži už je hospodářský zásah.\nMám jej zrušit a navrhnout dle PHS?\n"});
      } else {
        EXPECT_TRUE(Questions().empty());
      }
      // A storey with nothing planned is treated like a "yes": it is cleared and marked as edited
      // without a question.
      const bool cleared = !c.asked || answer == MsgResult::Yes;
      if (cleared) {
        // Trimmed before the test, so both an emptied field and the two blanks of the last case
        // are accepted.
        EXPECT_TRUE(TrimSpaces(e->TO_NAL).empty());
        EXPECT_TRUE(e->TO_ZPUSOB.empty());
        EXPECT_EQ(e->TV_P, 0);
        EXPECT_EQ(e->TO_P, 0);
        EXPECT_EQ(e->GetZalesneniMN()->GetCount(), 0);
        EXPECT_TRUE(e->BylEditovan);
      } else {
        EXPECT_FALSE(e->BylEditovan);
      }
    }
  }
}

TEST_F(CheckTest, ClearingTheInterventionsWithoutAStoreyDoesNothing) {
  Run("ZeptejZrusZasahy");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(psk->GetEtazMN()->GetCount(), 0);
}

// What only reads a storey or its species makes no afforestation or damage
// list for a record without one: the records stay as they were, whatever
// is read and however a question is answered.
TEST_F(CheckTest, ReadingMakesNoAfforestationOrDamageList) {
  // Every published value of the record, read by name.
  const auto readAll = [](TElement* r) {
    // Properties of class and method kind are skipped, so the loop reads plain values and asks for
    // no child object.
    for (int i = 0; i < GetPropCount(r); ++i)
      if (GetPropKindByIndex(r, i) != tkClass && GetPropKindByIndex(r, i) != tkMethod) GetPropTextByIndex(r, i);
  };
  struct Case {
    const char* what;
    // std::function, because some of the lambdas capture the fixture or readAll.
    std::function<void(TEtaz*, TDrevina*)> read;
  };
  const Case cases[] = {
      {"the afforestation text", [](TEtaz* e, TDrevina*) { e->GetZalesneniDoPece(); }},
      {"the damage counts",
       [](TEtaz* e, TDrevina*) {
         e->GetPocetPoskozeniVEtazi();
         e->GetPocetRadkuDrevVcetnePoskozeni();
       }},
      {"ZAL_DRvPoradku", [this](TEtaz*, TDrevina*) { Get("ZAL_DRvPoradku"); }},
      {"the question of ZeptejZrusZasahy answered no",
       [this](TEtaz* e, TDrevina*) {
         e->TO_NAL = "1";
         // Answered "no" on purpose: a "yes" clears the interventions and would no longer be a
         // mere read.
         services.ui.QueueAnswer(MsgResult::No);
         Run("ZeptejZrusZasahy");
       }},
      {"the storey's values by name", [&readAll](TEtaz* e, TDrevina*) { readAll(e); }},
      {"the species' values by name", [&readAll](TEtaz*, TDrevina* d) { readAll(d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    psk->GetEtazMN()->FreeAllElements();
    TEtaz* e = Storey();
    TDrevina* d = Row(e, "SM");
    d->ZAST = 100;
    // Counted after the storey and its row are complete, so any child that reading adds makes the
    // later count differ.
    const int storeyChildren = e->GetCount(), speciesChildren = d->GetCount();
    services.ui.Clear();
    c.read(e, d);
    // The OrNull forms report a missing list as null, so the check itself does not bring the list
    // into being.
    EXPECT_EQ(e->ZalesneniMNOrNull(), nullptr);
    EXPECT_EQ(d->PoskozeniMNOrNull(), nullptr);
    EXPECT_EQ(e->GetCount(), storeyChildren);
    EXPECT_EQ(d->GetCount(), speciesChildren);
  }
}

// --- reachable by name --------------------------------------------------------------------------

TEST_F(CheckTest, ConditionsReadTheChecksByName) {
  TEtaz* e = Storey();
  e->VEK = 0;
  e->ZAKM = 3;
  // Storey "1" with age 0, stocking 3 and no rows: age and stocking disagree, so the first check
  // is 0, and JeToHolina is 1. The second condition fails because age 0 needs designation "0".
  EXPECT_TRUE(EvaluateOnUnit("Vek0aZakmvPoradku = 0 AND JeToHolina = 1", *lhc));
  EXPECT_FALSE(EvaluateOnUnit("HolinaAVek0vPoradku = 1", *lhc));
}

// A command script makes the vocabulary by name, binds a unit, reads a
// check and runs a warning and a question.
TEST(CheckScriptTest, ChecksAndActionsAreReachedFromAScript) {
  // Declared before the script world, so the services are still there when the script's elements
  // are destroyed.
  ScopedHeadlessServices services;
  ScriptWorld script;
  // The unit gets one compartment and nothing below it, so the checks answer for a missing storey
  // and the question is refused.
  for (const char* line : {"CREATEELEMENT(LHC, U)", "U.OddeleniMN.NovyPrvek = '1'", "CREATEELEMENT(LHCPrezCele, V)",
                           "V.AktualniLHC = U"})
    script.One(line);
  // The script returns values as text, hence "1" and not a number.
  EXPECT_EQ(script.One("V.JeToHolina"), "1");
  EXPECT_EQ(script.One("V.KonfliktBarevVZasobach"), "0");
  script.One("V.OzviSeNaLT = 'True'");
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Lesní typ není vyplněn správně!"});
  services.ui.Clear();
  script.One("V.ZeptejSeAPridejDrevinu = 'True'");
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Napřed přidej etáž"});
}

}  // namespace
}  // namespace sulka::testing
