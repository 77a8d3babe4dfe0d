// The storey's values and setters: sums and derived values, urgency codes,
// exchange forms, the afforestation area spread over its rows, and the
// felling-area setters that keep the species volumes consistent without
// touching what the user entered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "groupfixture.h"
#include "support/core/roundtrip.h"

namespace sulka {
namespace {

// Builds a small storey with species and afforestation rows, changes it through plain fields,
// named properties or setters, and compares what it then reports. Fields written directly set the
// starting state; the call under test comes after them, because the setters compare the new value
// with what the storey already holds. Field colours decide whether a setter may overwrite a value,
// so they too are set beforehand. Protocol texts travel through the message pump into one static
// list, which outlives a single test and has to be emptied before it is used.
std::vector<std::string>& Posted() {
  static std::vector<std::string> texts;
  return texts;
}

// Returns false for the texts it keeps as well as for other messages. A null message or one of
// another class fails the cast, and Message is read only after that.
bool KeepStoreyProtocolText(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    Posted().push_back(t->Text);
  return false;
}

class StoreyTest : public GroupTest {
 protected:
  // The base SetUp has to run first, since the storey is added to the group psk that the base
  // fixture provides. Many expected numbers below rest on the 2 ha set here.
  void SetUp() override {
    GroupTest::SetUp();
    e = AddStorey(psk, "1");
    e->ETAZ_PS = 2.0;
    e->ETAZ_PP = 2.0;
  }
  // Stock per hectare and total stock are stored as given and need not agree:
  // StockingFromTheStockNeedsAnArea passes 300 and 30 for 2 ha. Tests rely on this to see which of
  // the two a method reads.
  TDrevina* Row(const std::string& code, int zasHa, int zasCel, int dr_to = 0) {
    TDrevina* d = AddSpecies(e, code);
    d->DR_ZAS_HA = zasHa;
    d->DR_ZAS_CEL = zasCel;
    d->DR_TO = dr_to;
    return d;
  }
  TEtaz* e = nullptr;
};

TEST_F(StoreyTest, AStoreyWithoutSpeciesRows) {
  EXPECT_EQ(e->GetEtaz_ZAS_CELK(), 0);
  EXPECT_EQ(e->GetZastoupeniDrevin(), 0);
  EXPECT_EQ(e->GetNejmensiTabulkovaZasoba(), 0);
  EXPECT_EQ(e->GetZAKM_XML(), 10);
  e->VEK = 5;
  EXPECT_EQ(e->GetZAKM_XML(), 0);
  EXPECT_EQ(e->GetPropertyText("ZAL_P_xml"), "");
}

TEST_F(StoreyTest, SumsOverTheSpeciesRows) {
  TDrevina* a = Row("SM", 300, 600, 100);
  TDrevina* b = Row("BK", 200, 400, 50);
  a->ZAST = 60;
  b->ZAST = 40;
  a->ZAS_TAB_HA = 400;
  b->ZAS_TAB_HA = 250;
  a->DR_TV = 30;
  EXPECT_EQ(e->GetEtaz_ZAS_CELK(), 1000);
  EXPECT_EQ(e->GetEtaz_ZAS_HA(), 500);
  EXPECT_EQ(e->GetEtaz_TO(), 150);
  EXPECT_EQ(e->GetEtaz_TV(), 30);
  EXPECT_EQ(e->GetZastoupeniDrevin(), 100);
  EXPECT_EQ(e->GetNejmensiTabulkovaZasoba(), 250);
  // Each row adds its stock divided by its tabular stock per hectare: 600 / 400 + 400 / 250 = 1.5
  // + 1.6 = 3.1 ha. The next line does the same with the felling volumes: 0.25 + 0.2 = 0.45 ha.
  EXPECT_DOUBLE_EQ(e->GetRedukovanaPlochaEtDleZasoby(), 600.0 / 400 + 400.0 / 250);
  EXPECT_DOUBLE_EQ(e->GetRedukovanaPlochaT0(), 100.0 / 400 + 50.0 / 250);
  // Felling above thinning: a regeneration felling.
  EXPECT_EQ(e->GetDruhVykonu(), 10);
  EXPECT_EQ(e->GetPropertyText("Etaz_ZAS_CELK"), "1000");
}

TEST_F(StoreyTest, StockingFromTheStockNeedsAnArea) {
  TDrevina* a = Row("SM", 300, 30);
  a->ZAS_TAB_HA = 10;  // reduced area 3 ha
  // Stocking is the reduced area over the storey area, times 10: 3 / 2 × 10 = 15. The total of 30
  // counts, not the 300 per hectare. An area of 0.004 is treated like 0 and gives 0, while 0.005
  // is already divided by.
  for (auto [ps, expect] : {std::pair{0.004, 0.0}, {0.005, 3 / 0.005 * 10}, {2.0, 15.0}, {0.0, 0.0}}) {
    e->ETAZ_PS = ps;
    EXPECT_DOUBLE_EQ(e->GetPocitaneZakmeneniFlo(), expect) << ps;
  }
}

TEST_F(StoreyTest, SmallDerivedValues) {
  // Inside this test the local Row hides the fixture's helper of the same name; adding a species
  // row here would need this->Row. The same holds for the other tests that declare their own Row.
  struct Row {
    int vek, stupen;
  };
  // Age classes are ten years wide and include their upper end: 10 is still class 1, 11 is class
  // 2. Age 0 has class 0.
  for (Row r : {Row{0, 0}, Row{1, 1}, Row{10, 1}, Row{11, 2}, Row{20, 2}, Row{21, 3}}) {
    e->VEK = r.vek;
    EXPECT_EQ(e->GetVekovyStupen(), r.stupen) << r.vek;
  }
  struct Kind {
    double tv, pro;
    int expect;
  };
  // Thinning above the other area gives 11, equal areas give 12, and two empty areas give 0.
  // Differences below a hundredth do not count: 0.204 against 0.2 is equal, and 0.004 against 0 is
  // no work at all.
  for (Kind k : {Kind{0.5, 0.2, 11}, Kind{0.3, 0.3, 12}, Kind{0.0, 0.0, 0}, Kind{0.204, 0.2, 12}, Kind{0.004, 0.0, 0}}) {
    e->TV_P = k.tv;
    e->PRO_P = k.pro;
    EXPECT_EQ(e->GetDruhVykonu(), k.expect) << k.tv << " " << k.pro;
  }
  TEtaz* second = AddStorey(psk, "2v");
  EXPECT_EQ(e->GetIEtaze(), 0);
  EXPECT_EQ(second->GetIEtaze(), 1);
  EXPECT_FALSE(e->GetJeIndex_vxyz());
  EXPECT_TRUE(second->GetJeIndex_vxyz());
  // A storey that belongs to no group has no position in one, hence -1 and not 0, which is the
  // first storey's index.
  TEtaz loose;
  EXPECT_EQ(loose.GetIEtaze(), -1);
  // The stored -1 stands for the percentage from the built-in table.
  e->VEK = 100;
  e->OBMYTI = 100;
  e->OBN_DOBA = 20;
  EXPECT_EQ(e->GetM_TEZ_PROCValue(), e->GetPROC_HS());
  e->M_TEZ_PROC = 7;
  EXPECT_EQ(e->GetPropertyText("M_TEZ_PROC"), "7");
}

TEST_F(StoreyTest, UrgencyCodesInTheirOtherForms) {
  struct Row {
    const char* code;
    const char* xml;
    const char* hosp;
  };
  // The two outside forms number urgency differently, so 4 becomes 1 in one and 2 in the other.
  // The stored text is matched as it stands: a leading blank, as in " 4", or a code beyond 5 gives
  // an empty text.
  for (Row r : {Row{"0", "0", "3"}, Row{"1", "1", "1"}, Row{"2", "0", "2"}, Row{"3", "0", "3"}, Row{"4", "1", "2"},
                Row{"5", "0", "1"}, Row{"6", "", ""}, Row{"", "", ""}, Row{" 4", "", ""}}) {
    e->TO_NAL = r.code;
    e->PRO_NAL = r.code;
    EXPECT_EQ(e->GetPropertyText("TO_NAL_XML"), r.xml) << "'" << r.code << "'";
    EXPECT_EQ(e->GetPropertyText("TO_NAL_HOSP"), r.hosp) << "'" << r.code << "'";
    EXPECT_EQ(e->GetPropertyText("PRO_NAL_XML"), r.xml) << "'" << r.code << "'";
  }
  // Writing the exchange form stores the code as given and does not reverse the mapping above, in
  // which a stored 4 reads as 1.
  e->SetPropertyText("TV_NAL_XML", "4");
  EXPECT_EQ(e->TV_NAL, "4");
  e->PRO_NAL = " 3 ";
  EXPECT_EQ(e->GetPRO_NALi(), 3);
  e->PRO_NAL = "";
  EXPECT_EQ(e->GetPRO_NALi(), 0);
  e->TV_NAL = "x";
  // Blanks around the number are accepted and an empty code counts as 0, but a text that is no
  // number throws, so callers must be ready for that.
  EXPECT_THROW(e->GetTV_NALi(), EConvertError);
}

TEST_F(StoreyTest, StoredCodesReadWithoutBlanks) {
  struct Row {
    const char* stored;
    const char* zpusob;
  };
  // A stored "0" reads as empty, and this is decided before blanks are removed: " 0" is only
  // trimmed and still reads as 0.
  for (Row r : {Row{"0", ""}, Row{" 3 ", "3"}, Row{"", ""}, Row{" 0", "0"}}) {
    e->TO_ZPUSOB = r.stored;
    EXPECT_EQ(e->GetPropertyText("TO_ZPUSOB"), r.zpusob) << "'" << r.stored << "'";
  }
  e->TO_NAL = " 2 ";
  e->TO_DUVOD = "1 ";
  EXPECT_EQ(e->GetPropertyText("TO_NAL"), "2");
  EXPECT_EQ(e->GetPropertyText("TO_DUVOD"), "1");
  // Without code lists a code text is marked rather than failing.
  e->HOSP_TV = "P";
  // A search backwards from position 0 can match only at the start, so this asks whether the name
  // begins with the mark.
  EXPECT_EQ(e->GetHOSP_TV_nazev().rfind("*zz1*", 0), 0u);
}

TEST_F(StoreyTest, ExchangeFormsOfTheAreas) {
  e->PRO_P = 1.234;
  e->TO_P = 0.5;
  e->ETAZ_PS = 2;
  EXPECT_EQ(e->GetPropertyText("PRO_P_XML"), "1.23");
  EXPECT_EQ(e->GetPropertyText("TO_P_XML"), "0.50");
  EXPECT_EQ(e->GetPropertyText("ETAZ_PS_XML"), "2.00");
  // Reading is more lenient than writing: a decimal comma and surrounding blanks are accepted, and
  // a text that is no number ends as 0 without an exception.
  e->SetPropertyText("TV_P_XML", "1,5");
  EXPECT_DOUBLE_EQ(e->TV_P, 1.5);
  e->SetPropertyText("ETAZ_PP_XML", " 0.75 ");
  EXPECT_DOUBLE_EQ(e->ETAZ_PP, 0.75);
  e->SetPropertyText("TVYB_P_XML", "nothing");
  EXPECT_DOUBLE_EQ(e->TVYB_P, 0.0);
  AddAfforestation(e, "SM", 1.25, 100);
  EXPECT_EQ(e->GetPropertyText("ZAL_P_xml"), "1.25");
  e->SetPropertyText("ETAZ_XML", "2");
  EXPECT_EQ(e->GetETAZ_XML(), "2");
}

TEST_F(StoreyTest, EtVedleTakesOnlyAOrNothing) {
  struct Row {
    const char* before;
    const char* written;
    const char* after;
  };
  // The written text is trimmed and put in upper case first. Blanks clear the mark, while another
  // letter is ignored and leaves the former value, whether that was A or empty.
  for (Row r : {Row{"", " a ", "A"}, Row{"A", "B", "A"}, Row{"", "B", ""}, Row{"A", "  ", ""}}) {
    e->EtVedle = r.before;
    e->SetPropertyText("EtVedle", r.written);
    EXPECT_EQ(e->EtVedle, r.after) << "'" << r.written << "'";
  }
}

TEST_F(StoreyTest, UrgencyAndMethodFromTheFellingMap) {
  struct Row {
    const char* current;
    const char* written;
    const char* nal;     // TO_NAL afterwards: the smaller code wins
    const char* zpusob;  // TO_ZPUSOB afterwards: the greater code wins
  };
  // An empty field takes the new code, trimmed. A written 0 is not a code here: it does not
  // replace 3 in TO_NAL although it is smaller. A text that is no number is ignored too.
  for (Row r : {Row{"", " 2", "2", "2"}, Row{"3", "2", "2", "3"}, Row{"1", "2", "1", "2"}, Row{"3", "0", "3", "3"},
                Row{"3", "x", "3", "3"}}) {
    e->TO_NAL = r.current;
    e->TO_ZPUSOB = r.current;
    e->SetPropertyText("TO_NAL_P0135", r.written);
    e->SetPropertyText("TO_ZPUSOB_P0135", r.written);
    EXPECT_EQ(e->TO_NAL, r.nal) << r.current << "<-" << r.written;
    EXPECT_EQ(e->TO_ZPUSOB, r.zpusob) << r.current << "<-" << r.written;
  }
}

TEST_F(StoreyTest, TransportFromTheStandAndTheGroup) {
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "D");
  psk->PR_KOD = 3;
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "I");
  psk->PR_KOD = 0;
  psk->SetNPR_KOD("0");
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "D");
  psk->SetNPR_KOD("12");
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "I");
  psk->SetNPR_KOD("");
  por->SetZVL_STATUT("2");
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "I");
  lhc->VerzeProCesSvyc = true;
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "D");
  por->GetKategorie1MN()->SetNovyPrvek("21a");
  por->GetKategorie1MN()->GetAktualni()->KATEGORIE = "21a";
  EXPECT_EQ(e->GetPropertyText("ODVOZ_TEZ"), "I");
}

TEST_F(StoreyTest, AfforestationKindFromTheRows) {
  TZalesneni* a = AddAfforestation(e, "SM", 0.5, 60);
  TZalesneni* b = AddAfforestation(e, "BK", 0.5, 40);
  a->ZAL_DRUH = "2";
  EXPECT_EQ(e->GetPropertyText("ZAL_DRUH"), "2");
  EXPECT_EQ(e->GetZAL_DRUH_Sumav(), "V");
  // Setting the kind on the storey passes it to the rows and marks them as edited; b had no kind
  // of its own before.
  e->SetPropertyText("ZAL_DRUH", "3");
  EXPECT_EQ(b->ZAL_DRUH, "3");
  EXPECT_TRUE(b->BylEditovan);
  EXPECT_EQ(e->GetPropertyText("ZAL_DRUH_ETAZ"), "3");
  // A blank text from the exchange form does not erase the kind. Clearing takes "-", which the
  // exchange form then shows as empty.
  e->SetPropertyText("ZAL_DRUH_xml", "  ");
  EXPECT_EQ(e->ZalDruh, "3");
  e->SetZAL_DRUH("-");
  EXPECT_EQ(e->GetPropertyText("ZAL_DRUH_xml"), "");
}

TEST_F(StoreyTest, AfforestationAreaSpreadsByTheShares) {
  struct Case {
    int shareA, shareB;
    double expectA, expectB;
  };
  // Below 100 each row takes its share; at 100 the area is spread so that
  // the rows add up to it; above 100 the rows stay.
  for (Case c : {Case{40, 30, 0.8, 0.6}, Case{60, 40, 1.2, 0.8}, Case{70, 50, 0.1, 0.1}, Case{0, 0, 0.1, 0.1}}) {
    TPorostniSkupina* s = AddGroup(por, std::to_string(10 + c.shareA));
    TEtaz* t = AddStorey(s, "1");
    TZalesneni* a = AddAfforestation(t, "SM", 0.1, c.shareA);
    TZalesneni* b = AddAfforestation(t, "BK", 0.1, c.shareB);
    // The storey stores 2 in all four cases, even where the rows stay. With 40 and 30 the rows get
    // 0.8 and 0.6, and the remaining 0.6 ha goes to no row. Shares of 0 and 0 leave the rows at
    // 0.1 instead of emptying them.
    t->SetPropertyText("ZAL_P_KEV", "2");
    EXPECT_DOUBLE_EQ(t->ZalP, 2.0);
    EXPECT_NEAR(a->ZAL_P, c.expectA, 1e-9) << c.shareA << "/" << c.shareB;
    EXPECT_NEAR(b->ZAL_P, c.expectB, 1e-9) << c.shareA << "/" << c.shareB;
  }
  TEtaz* bare = AddStorey(psk, "2");
  AddAfforestation(bare, "SM", 0.7, 100);
  EXPECT_DOUBLE_EQ(bare->GetZAL_P_KEV(), 0.7);  // the rows' area while none is stored
}

// --- the felling-area setters -------------------------------------------------

struct StoreyFellingCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  double oldTo;
  double newTo;
  TColor colour;  // of DR_TO; 0 for a row without field colours
  int expectTo;
  bool expectEdited;
};

class FellingSetterTest : public StoreyTest, public ::testing::WithParamInterface<StoreyFellingCase> {};

TEST_P(FellingSetterTest, KeepsTheVolumesConsistent) {
  const StoreyFellingCase& c = GetParam();
  e->TO_P = c.oldTo;
  e->TBH_P = 0.5;
  e->ProcentoTBH = 20;
  // None of the computed cases yields 77, so a row that still holds it was left alone.
  TDrevina* d = Row("SM", 300, 500, 77);
  if (c.colour) Colour(d, "DR_TO", c.colour);
  e->SetPropertyText("TO_P_KEV", std::to_string(c.newTo));
  EXPECT_EQ(d->DR_TO, c.expectTo);
  EXPECT_EQ(d->BylEditovan, c.expectEdited);
  EXPECT_DOUBLE_EQ(e->TO_P, c.newTo);
}

// The TBH part is the same throughout: 300 × 0.5 × 20 / 100 = 30. In Capped, 300 × 1.9 + 30 = 600
// exceeds the stock of 500 and is cut to it. Yellow, white and kClInfoBk let the volume be
// recomputed; aqua marks a user's entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, FellingSetterTest,
    ::testing::Values(
        // 300 × 1.0 + 300 × 0.5 × 20 / 100 = 330
        StoreyFellingCase{"Computed", 0.5, 1.0, kClYellow, 330, true},
        // The whole group: the whole stock.
        StoreyFellingCase{"WholeGroup", 0.5, 2.0, kClInfoBk, 500, true},
        // Capped at the stock.
        StoreyFellingCase{"Capped", 0.5, 1.9, kClWhite, 500, true},
        // A storey without felling before takes the same volume as one with
        // (not 300 × 0.5 × 20 = 3000, capped to the stock).
        StoreyFellingCase{"NoFellingBefore", 0.0, 1.0, kClYellow, 330, true},
        StoreyFellingCase{"NoFellingBeforeWholeGroup", 0.001, 2.0, kClYellow, 500, true},
        // Entered by the user, or no colours at all: left alone.
        StoreyFellingCase{"UserEntered", 0.5, 1.0, kClAqua, 77, false},
        StoreyFellingCase{"NoColours", 0.5, 1.0, 0, 77, false},
        // The same area changes nothing.
        StoreyFellingCase{"SameArea", 1.0, 1.0, kClYellow, 77, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreyTest, AfforestationAfterFellingFollowsTheFellingArea) {
  struct Case {
    const char* name;
    TColor zalColour;
    double oldTo;
    double expectArea;
  };
  int group = 30;
  // The rows start with 0.36 + 0.24 = 0.6 ha. From felling 0.5 to 1.5 the area grows in the same
  // ratio, 0.6 × 1.5 / 0.5 = 1.8. Without an earlier felling there is no ratio, so the new felling
  // area itself is taken. An aqua area stays at 0.6.
  for (Case c : {Case{"follows", kClYellow, 0.5, 1.8}, Case{"no felling before", kClYellow, 0.0, 1.5},
                 Case{"entered by the user", kClAqua, 0.5, 0.6}}) {
    SCOPED_TRACE(c.name);
    TPorostniSkupina* s = AddGroup(por, std::to_string(group++));
    s->Plocha = 2.0;
    TEtaz* t = AddStorey(s, "1");
    Colour(t, "ZAL_P_KEV", c.zalColour);
    t->TO_P = c.oldTo;
    AddAfforestation(t, "SM", 0.36, 60);
    AddAfforestation(t, "BK", 0.24, 40);
    t->SetZAL_DRUH("3");
    t->SetTO_P_KEV(1.5);
    EXPECT_NEAR(t->GetZAL_P(), c.expectArea, 1e-9);
  }
}

TEST_F(StoreyTest, FellingAreaWithAfforestation) {
  AddAfforestation(e, "SM", 0.5, 100);
  // The old felling area must equal the 0.5 ha of the row: only then does the afforestation move
  // along to 0.8.
  e->TO_P = 0.5;
  e->SetPropertyText("TO_P_ZAL", "0.8");
  EXPECT_DOUBLE_EQ(e->TO_P, 0.8);
  EXPECT_NEAR(e->GetZAL_P(), 0.8, 1e-9);
  // An afforestation area other than the felling area stays.
  e->TO_P = 0.6;
  e->SetTO_P_ZAL(1.0);
  EXPECT_NEAR(e->GetZAL_P(), 0.8, 1e-9);
  EXPECT_DOUBLE_EQ(e->TO_P, 1.0);
}

TEST_F(StoreyTest, ThinningAreaRecomputesTheThinning) {
  TDrevina* d = Row("SM", 300, 600);
  d->N_ProcentoTV = 10;
  e->SetPropertyText("TV_P_KEV", "1.5");
  // 10 % of 300 per hectare is 30, and on 1.5 ha that makes 45.
  EXPECT_EQ(d->N_ObjemHaTV, 30);
  EXPECT_EQ(d->DR_TV, 45);
  EXPECT_TRUE(d->BylEditovan);
  d->BylEditovan = false;
  // The same area again must not recompute; the flag was cleared by hand above so that a new edit
  // would show.
  e->SetTV_P_KEV(1.5);
  EXPECT_FALSE(d->BylEditovan);
}

// --- afforestation shares -------------------------------------------------------

TEST_F(StoreyTest, AfforestationSharesToppedUpTo100) {
  struct Case {
    const char* name;
    std::vector<int> shares;
    double stored;  // ZAL_P_KEV
    std::vector<int> expect;
  };
  int group = 50;
  // The largest share takes the difference to 100, the first one among equals: 30 and 50 lack 20,
  // so 50 becomes 70; 60 and 60 are 20 over, so the first drops to 40. The two rows of 0.5 ha must
  // add up to the stored area, which is why 2.0 changes nothing.
  for (const Case& c : {Case{"largest takes the rest", {30, 50}, 1.0, {30, 70}},
                        Case{"too much", {60, 60}, 1.0, {40, 60}},
                        Case{"no shares: the first row", {0, 0}, 1.0, {100, 0}},
                        Case{"areas differ: nothing", {30, 50}, 2.0, {30, 50}}}) {
    SCOPED_TRACE(c.name);
    TEtaz* t = AddStorey(AddGroup(por, std::to_string(group++)), "1");
    std::vector<TZalesneni*> rows;
    for (int share : c.shares) rows.push_back(AddAfforestation(t, "SM", 0.5, share));
    t->ZalP = c.stored;
    t->BalanceZAL_DR_P();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->ZAL_DR_P, c.expect[i]) << i;
  }
  TEtaz* none = AddStorey(psk, "9");
  none->BalanceZAL_DR_P();  // nothing to balance
  EXPECT_EQ(none->GetZalesneniMN()->GetCount(), 0);
}

TEST_F(StoreyTest, AfforestationShareFromAreaNeedsAnArea) {
  TZalesneni* z = AddAfforestation(e, "SM", 0.3, 10);
  e->ZalP = 1.2;
  // The share is the row's area over the stored area: 0.3 / 1.2 = 25 %. The result tells whether
  // it was computed.
  EXPECT_TRUE(e->DopoctiZAL_DR_P(z));
  EXPECT_EQ(z->ZAL_DR_P, 25);
  EXPECT_TRUE(z->BylEditovan);
  // Without an afforestation area the share stays (no division by zero).
  z->ZAL_P = 0;
  e->ZalP = 0;
  z->BylEditovan = false;
  EXPECT_FALSE(e->DopoctiZAL_DR_P(z));
  EXPECT_EQ(z->ZAL_DR_P, 25);
  EXPECT_FALSE(z->BylEditovan);
}

TEST_F(StoreyTest, CancellingTheAfforestation) {
  e->Puvodni_oznaceni = "1";  // read from data: the rows are kept as deleted
  AddAfforestation(e, "SM", 0.3, 60);
  AddAfforestation(e, "BK", 0.2, 40);
  e->SetZAL_DRUH("1");
  e->ZalP = 0.5;
  // Aqua marks the area as entered by the user. Cancelling clears it all the same and puts the
  // colour back to kClInfoBk.
  Colour(e, "ZAL_P_KEV", kClAqua);
  e->CancelAfforestation();
  EXPECT_EQ(e->GetZalesneniMN()->GetCount(), 0);
  EXPECT_EQ(e->GetSmazanyZalesneniMN()->GetCount(), 2);
  EXPECT_DOUBLE_EQ(e->GetZAL_P_KEV(), 0.0);
  EXPECT_EQ(e->GetZAL_DRUH(), "-");
  EXPECT_EQ(e->GetBarvaVlastnosti("ZAL_P_KEV"), kClInfoBk);
  EXPECT_TRUE(e->BylEditovan);
}

TEST_F(StoreyTest, StockEntryModeFromTheStorey) {
  TDrevina* a = Row("SM", 0, 0);
  TDrevina* b = Row("BK", 0, 0);
  struct Case {
    int code;
    TZpZadZas mode;
  };
  // The order matters, because the rows carry their mode from one case to the next: 7 and 0 expect
  // the dleVsHA left by 6 and have to stay behind it.
  for (Case c : {Case{1, TZpZadZas::dleVsCel}, Case{2, TZpZadZas::dleVsHA}, Case{3, TZpZadZas::DleKrZak},
                 Case{4, TZpZadZas::dleZast}, Case{5, TZpZadZas::DleKmenu}, Case{6, TZpZadZas::dleVsHA},
                 Case{7, TZpZadZas::dleVsHA}, Case{0, TZpZadZas::dleVsHA}}) {
    e->M_Z_ZASOBY = c.code;
    e->ApplyStockEntryMode();  // 7 and 0 name no mode: the last one stays
    EXPECT_EQ(a->GetZpZadZasT(), c.mode) << c.code;
    EXPECT_EQ(b->GetZpZadZasT(), c.mode) << c.code;
  }
}

TEST_F(StoreyTest, AFellingAreaAtTwoSpeciesIsToldOnce) {
  // The handler has to be in place before the pump runs, as the texts reach Posted only during
  // ProcessMessages.
  Services().Set<MessageRouterService>(&KeepStoreyProtocolText);
  Posted().clear();
  EXPECT_FALSE(e->GetExistujeJedinaProTO_P());
  Row("SM", 0, 0)->JedinaProTO_P = true;
  EXPECT_TRUE(e->GetExistujeJedinaProTO_P());
  services.pump.ProcessMessages();
  EXPECT_TRUE(Posted().empty());
  Row("BK", 0, 0)->JedinaProTO_P = true;
  Row("JD", 0, 0)->JedinaProTO_P = true;
  EXPECT_TRUE(e->GetExistujeJedinaProTO_P());
  EXPECT_TRUE(e->GetExistujeJedinaProTO_P());  // read again: told already
  services.pump.ProcessMessages();
  // One marked row gave no text; three give two, and the second read adds none. They go to the
  // protocol only, so nothing is shown to the user.
  ASSERT_EQ(Posted().size(), 2u);
  EXPECT_NE(Posted()[0].find("je TO_P zapsána u dvou dřevin"), std::string::npos);
  EXPECT_NE(Posted()[0].find(e->GetCeleOznaceni()), std::string::npos);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// An object file keeps what the storey holds, not what it derives: a
// felling percentage left to the table keeps following the table.
TEST_F(StoreyTest, AnObjectFileKeepsTheStoredValues) {
  struct Case {
    int stored;
  };
  // With these ages SmallDerivedValues reads the percentage from the table. If the file kept that
  // derived number, the -1 would not come back; 7 checks that a percentage of the storey's own
  // survives as well.
  for (Case c : {Case{-1}, Case{7}}) {
    Owned<TEtaz> t = MakeOwned<TEtaz>();
    t->M_TEZ_PROC = c.stored;
    t->VEK = 100;
    t->OBMYTI = 100;
    t->OBN_DOBA = 20;
    t->ZalP = 0.5;
    t->SetETAZ("1");
    // back owns the element that was read, and read only points into it, so back must outlive the
    // checks. A failed reading leaves read null and stops the test at the assertion.
    Owned<TElement> back(sulka::testing::RoundTrip(t.get()));
    auto* read = back ? back->As<TEtaz>() : nullptr;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->M_TEZ_PROC, c.stored);
    EXPECT_DOUBLE_EQ(read->ZalP, 0.5);
  }
}

}  // namespace
}  // namespace sulka
