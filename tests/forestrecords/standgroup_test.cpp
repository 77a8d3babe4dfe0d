#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"
#include "groupfixture.h"

namespace sulka {
namespace {

using StandGroupTest = GroupTest;

TEST_F(StandGroupTest, StoreyDesignationsAreListedTwoWays) {
  for (const char* e : {"1", "2", "1", "   "}) AddStorey(psk, e);
  // Distinct, greatest first, the blank designation left out.
  EXPECT_EQ(psk->GetPropertyText("PSKzEtazi3"), " 2 / 1 ");
  // Every storey, the last first, one trailing blank removed from each.
  EXPECT_EQ(psk->GetPropertyText("PSKzEtaziProKont1"), "  / 1/ 2/ 1");
}

TEST_F(StandGroupTest, SumsOverTheStoreys) {
  TEtaz* a = AddStorey(psk, "1");
  TEtaz* b = AddStorey(psk, "2");
  a->ETAZ_PP = 1.25, b->ETAZ_PP = 0.75;
  a->ZAKM = 7, b->ZAKM = 4;
  a->TO_P = 0.5, b->TO_P = 0.25;
  a->TV_P = 0.3, b->TV_P = 0.1;
  a->PRO_P = 0.2;
  EXPECT_DOUBLE_EQ(psk->GetPSK_PzEtaz_PP(), 2.0);
  EXPECT_EQ(psk->GetCelZakmZEtazi(), 11);
  EXPECT_DOUBLE_EQ(psk->GetSkup_TO_P(), 0.75);
  EXPECT_DOUBLE_EQ(psk->GetSkup_TV_P(), 0.4);
  EXPECT_DOUBLE_EQ(psk->GetSkup_PRO_P(), 0.2);
  EXPECT_DOUBLE_EQ(psk->GetSkup_TV_PRO_P(), 0.6);
  EXPECT_DOUBLE_EQ(psk->GetSkup_PomRek_DomVyst(), 0.0);
}

// A group-level felling area handed to the storeys: which storeys take it
// and how many messages say so.
struct FellingCase {
  const char* name;
  const char* property;
  double TEtaz::*field;
  std::vector<int> ages;
  std::vector<double> before;  // the field of each storey
  std::vector<double> after;
  int messages;
  const char* messageEnd;  // the text after the group's designation
};

class GroupFellingTest : public GroupTest, public ::testing::WithParamInterface<FellingCase> {};

TEST_P(GroupFellingTest, GoesToTheRightStoreys) {
  const FellingCase& c = GetParam();
  std::vector<TEtaz*> etaze;
  for (size_t i = 0; i < c.before.size(); ++i) {
    TEtaz* e = AddStorey(psk, std::to_string(i + 1));
    e->VEK = c.ages[i];
    e->*c.field = c.before[i];
    etaze.push_back(e);
  }
  psk->SetPropertyText(c.property, FloatToStr(1.5));
  for (size_t i = 0; i < etaze.size(); ++i) EXPECT_DOUBLE_EQ(etaze[i]->*c.field, c.after[i]) << "storey " << i + 1;
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(static_cast<int>(shown.size()), c.messages);
  for (const std::string& text : shown) EXPECT_EQ(text, " Ve skupině " + psk->GetCeleOznaceni() + c.messageEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupFellingTest,
    ::testing::Values(
        FellingCase{"ToOldestWithoutFelling", "Skup_TO_P", &TEtaz::TO_P, {40, 90, 90}, {0, 0, 0}, {0, 1.5, 0}, 0, ""},
        FellingCase{"ToEveryStoreyWithFelling", "Skup_TO_P", &TEtaz::TO_P, {40, 60, 90}, {0, 0.5, 0.7}, {0, 1.5, 1.5}, 1,
                    " je mytní těžba ve více etážích. Bude načtena do všech etáží, kde je nenulová plocha TO."},
        // Slivers that add up above the threshold: no storey carries an area
        // of its own, so the oldest takes it.
        FellingCase{"SliversToOldest", "Skup_TO_P", &TEtaz::TO_P, {40, 90}, {0.001, 0.001}, {0.001, 1.5}, 0, ""},
        FellingCase{"NoThinning", "Skup_TV_P", &TEtaz::TV_P, {40, 90}, {0, 0}, {0, 0}, 1,
                    " neni v Kevu předmýtní těžba. Ale v těžební mapě je."},
        FellingCase{"ThinningInTwoStoreys", "Skup_TV_P", &TEtaz::TV_P, {40, 90}, {0.2, 0.3}, {0.2, 0.3}, 1,
                    " je předmýtní těžba ve více etážích. To neumím načíst."},
        FellingCase{"ThinningInOneStorey", "Skup_TV_P", &TEtaz::TV_P, {40, 90}, {0, 0.3}, {0, 1.5}, 0, ""},
        FellingCase{"NoCleaning", "Skup_PRO_P", &TEtaz::PRO_P, {40}, {0}, {0}, 1, " neni v Kevu prořezávka. Ale v těžební mapě je."},
        FellingCase{"CleaningInTwoStoreys", "Skup_PRO_P", &TEtaz::PRO_P, {40, 90}, {0.2, 0.3}, {0.2, 0.3}, 1,
                    " je prořezávka ve více etážích. To neumím načíst."},
        FellingCase{"CleaningInOneStorey", "Skup_PRO_P", &TEtaz::PRO_P, {40, 90}, {0.2, 0}, {1.5, 0}, 0, ""},
        FellingCase{"CombinedIntervention", "Skup_TV_PRO_P", &TEtaz::TV_P, {40}, {0.2}, {0.2}, 1,
                    " je kombinovaný zásah prořezávka - probírka. To neumím načíst."},
        FellingCase{"LocalReconstruction", "Skup_PomRek_DomVyst", &TEtaz::TO_P, {40}, {0}, {0}, 1,
                    " je pomístná rekonstrukce nebo domýcení výstavků. To neumím načíst."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandGroupTest, FellingHandedDownRecomputesTheSpeciesVolumes) {
  TEtaz* young = AddStorey(psk, "1");
  young->VEK = 30;
  TEtaz* old = AddStorey(psk, "2");
  old->VEK = 90;
  TDrevina* sm = AddSpecies(old, "SM");
  TDrevina* bk = AddSpecies(old, "BK");
  for (TDrevina* d : {sm, bk}) {
    d->ZpZadTO = "1";
    d->DR_ZAS_HA = 300;
    d->DR_ZAS_CEL = 600;
    d->N_ProcentoTV = 10;
  }
  Colour(bk, "DR_TO", kClAqua);
  bk->DR_TO = 7;
  psk->SetSkup_TO_P(1.5);
  EXPECT_DOUBLE_EQ(old->TO_P, 1.5);
  EXPECT_EQ(sm->DR_TO, 450);  // 1.5 of the group's 2 ha of its stock
  EXPECT_EQ(bk->DR_TO, 7);    // entered by the user
  // The whole group felled: the whole stock.
  psk->SetSkup_TO_P(2.0);
  EXPECT_EQ(sm->DR_TO, 600);

  old->TV_P = 0.5;
  psk->SetSkup_TV_P(1.5);
  EXPECT_DOUBLE_EQ(old->TV_P, 1.5);
  EXPECT_EQ(sm->N_ObjemHaTV, 30);
  EXPECT_EQ(sm->DR_TV, 45);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(StandGroupTest, TheHatchCodeSelectsTheInterventionAreaSlot) {
  struct Row {
    int32_t srafa;
    int slot;  // 0: none
  };
  for (const Row& r : {Row{1, 1}, Row{31205, 1}, Row{31106, 2}, Row{31110, 3}, Row{31046, 4}, Row{31350, 5},
                       Row{0, 0}, Row{31001, 0}}) {
    SCOPED_TRACE(r.srafa);
    for (double& v : psk->Pl_Zasahu_P0135) v = 0;
    psk->SRAFA = r.srafa;
    psk->SetPropertyText("Pl_Zasahu_P0135", FloatToStr(0.75));
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(psk->Pl_Zasahu_P0135[i], i + 1 == r.slot ? 0.75 : 0.0);
    EXPECT_DOUBLE_EQ(psk->GetPl_Zasahu(), r.slot ? 0.75 : 0.0);
  }
  // Slot 1 is the stored TO_P_P0135.
  psk->SRAFA = 31002;
  psk->SetPl_Zasahu(0.5);
  EXPECT_DOUBLE_EQ(psk->GetTO_P_P0135(), 0.5);
}

TEST_F(StandGroupTest, NumberOfPartsInWords) {
  struct Row {
    int32_t parts;
    const char* text;
  };
  for (const Row& r : {Row{0, ""}, Row{1, ""}, Row{2, "2 části."}, Row{4, "4 části."}, Row{5, "5 částí."},
                       Row{12, "12 částí."}}) {
    psk->PocetCasti = r.parts;
    EXPECT_EQ(psk->GetPropertyText("PocetCastiSlovne"), r.text) << r.parts;
  }
  psk->SetPropertyText("PocetCastiSlovne", "9 částí.");
  EXPECT_EQ(psk->PocetCasti, 12);
}

TEST_F(StandGroupTest, TheNoteSplitsIntoItsParts) {
  struct Row {
    const char* note;
    bool marked;
    const char* poznamka;
    const char* nmd;
    const char* dto;
  };
  for (const Row& r : {Row{"abc NMD:1 DTO:2", true, "abc ", "1 ", "2"}, Row{"abc DTO:2 NMD:1", true, "abc ", "1", "2 "},
                       Row{"jen text", false, "jen text", "", ""}, Row{"x DTO:y", true, "x ", "", "y"}}) {
    SCOPED_TRACE(r.note);
    psk->PSK_TEXT = r.note;
    EXPECT_EQ(psk->GetJePritomenNMD_DTO(), r.marked);
    EXPECT_EQ(psk->GetPropertyText("Poznamka_Text"), r.poznamka);
    EXPECT_EQ(psk->GetPropertyText("NMD_Text"), r.nmd);
    EXPECT_EQ(psk->GetPropertyText("DTO_Text"), r.dto);
  }
}

TEST_F(StandGroupTest, AddingToTheNoteKeepsTheMarkersAtTheEnd) {
  psk->PSK_TEXT = "abc NMD:1 DTO:2";
  psk->SetPropertyText("PRIDPOZN", "x");
  EXPECT_EQ(psk->PSK_TEXT, "abc  x NMD:1  DTO:2");
  psk->SetPropertyText("PRIDPOZN", "x");
  EXPECT_EQ(psk->PSK_TEXT, "abc  x NMD:1  DTO:2");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(StandGroupTest, ANoteTooLongIsRefusedWholeAndTheUserTold) {
  // 253 characters and " x" make 255: still added; one more is refused.
  const std::string base(253, 'a');
  psk->PSK_TEXT = base;
  psk->SetPRIDPOZN("x");
  EXPECT_EQ(psk->PSK_TEXT, base + " x");
  EXPECT_TRUE(Shown().empty());

  // Counted in characters, not bytes: Czech letters take two bytes each.
  const std::string czech = "č" + std::string(251, 'a');
  psk->PSK_TEXT = czech;
  psk->SetPRIDPOZN("ř");
  EXPECT_EQ(psk->PSK_TEXT, czech + " ř");

  psk->PSK_TEXT = base;
  psk->SetPRIDPOZN("yz");
  EXPECT_EQ(psk->PSK_TEXT, base);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Do poznámky skupiny " + psk->GetCeleOznaceni() + " nelze přidat."});
}

TEST_F(StandGroupTest, AreasAndTheirExchangeForms) {
  psk->Plocha = 2.0;
  psk->SetPropertyText("PSK_P", FloatToStr(0.0005));
  EXPECT_DOUBLE_EQ(psk->Plocha, 2.0);
  psk->SetPropertyText("PSK_P", FloatToStr(1.2349));
  EXPECT_DOUBLE_EQ(psk->GetPSK_P(), 1.23);

  psk->Vymera = 1.23456;
  psk->Plocha0 = 0.125;
  EXPECT_EQ(psk->GetPropertyText("PSK_V_XML"), "1.2300");
  EXPECT_EQ(psk->GetPropertyText("PSK_P0_XML"), "0.1200");  // a half goes to the even neighbour
  EXPECT_EQ(psk->GetPropertyText("PSK_P_XML"), "1.23");
  psk->Plocha = 3.0;
  EXPECT_EQ(psk->GetPropertyText("PSK_P_XML"), "3.00");
  psk->PouzivatPlochuJakoVymeru = true;
  EXPECT_EQ(psk->GetPropertyText("PSK_P_XML"), "1.23");

  // Written directly, blanks removed, no threshold.
  psk->SetPropertyText("PSK_P_XML", " 0.0004 ");
  EXPECT_DOUBLE_EQ(psk->Plocha, 0.0004);
  psk->SetPropertyText("PSK_V_XML", "4.5");
  EXPECT_DOUBLE_EQ(psk->Vymera, 4.5);

  // The same operations on non-stand land under its own names.
  por->GetBezlesiMN()->SetNovyPrvek("120");
  TBezlesi* b = por->GetBezlesi();
  b->SetPropertyText("BZL_P0_XML", "0.5");
  EXPECT_DOUBLE_EQ(b->Plocha0, 0.5);
  EXPECT_EQ(b->GetPropertyText("BZL_P0_XML"), "0.5000");
  por->GetOstatniMN()->SetNovyPrvek("900");
  TOstatni* o = por->GetOstatni();
  o->SetPropertyText("OP_V_XML", "0.25");
  EXPECT_EQ(o->GetPropertyText("OST_V_XML"), "0.2500");
}

TEST_F(StandGroupTest, DesignationAndValuesFromTheOwners) {
  EXPECT_EQ(psk->GetPropertyText("PSK_XML"), "1");
  EXPECT_EQ(psk->GetPropertyText("Ozn"), " 1 ");
  psk->SetPropertyText("PSK_XML", "2");
  EXPECT_EQ(psk->GetPSK(), " 2 ");

  psk->SetPropertyText("DAN", "ač");
  EXPECT_EQ(psk->DAN, "AČ");

  por->MAJ_KOD = "017";
  por->MAJ_DRUH = 3;
  EXPECT_EQ(psk->GetPropertyText("MAJ_KOD"), "017");
  EXPECT_EQ(psk->GetPropertyText("MAJ_DRUH"), "3");

  struct Row {
    const char* slt;
    const char* lt;
    const char* rada;
  };
  for (const Row& r : {Row{"3K", "", "K"}, Row{"", "4B1", "B"}, Row{"", "5", ""}, Row{"  ", "", ""}}) {
    psk->SLT = r.slt;
    psk->LT = r.lt;
    EXPECT_EQ(psk->GetPropertyText("STAN_RADA"), r.rada) << r.slt << "/" << r.lt;
  }
}

TEST_F(StandGroupTest, CodeTextsWithoutCodeListsAreMarked) {
  psk->HOSP_ZP = 3;
  psk->TER_TYP = "2";
  psk->DAN = " A ";
  psk->Biotop = "L2";
  EXPECT_EQ(psk->GetPropertyText("HOSP_ZP_Nazev"), "*zz1*3");
  EXPECT_EQ(psk->GetPropertyText("TER_TYP_Nazev"), "*zz1*2");
  EXPECT_EQ(psk->GetPropertyText("DAN_Nazev"), "*zz1*A");
  EXPECT_EQ(psk->GetPropertyText("TypPrirStan"), "*zz1*L2");
  EXPECT_EQ(psk->GetPropertyText("TYP_STANOVISTE_Nazev"), "*zz1*L2");
}

}  // namespace
}  // namespace sulka
