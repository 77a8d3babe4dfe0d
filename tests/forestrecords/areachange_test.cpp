/*
 * Changes the area of a stand group and checks what its storeys and species rows do in response,
 * then checks how groups of one stand are merged. Most tests fill records hung on the fixture's
 * group, colour the values that count as entered by the user with kClAqua, and only then write the
 * new area, because the write itself triggers the rescaling. The old area goes to StaraPlocha, and
 * storey values follow the new one unless their colour holds them. Questions to the user are
 * answered from a queue filled beforehand, and the boxes shown are compared afterwards. The
 * answers that reach beyond one group live in shared switches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"
#include "groupfixture.h"

namespace sulka {
namespace {

using AreaChangeTest = GroupTest;

// One storey of a rescaling case: what it holds before and after.
struct StoreyRow {
  // The first five values are the storey before the change, the expect ones after it. Both halves
  // default to 0 from proP on, so a row must spell out its expected area and share.
  double etazPs;
  int podil;
  bool blueEtazPs;
  double proP = 0;
  double tvP = 0;
  double expectEtazPs = 0;
  int expectPodil = 0;
  double expectProP = 0;
  double expectTvP = 0;
};

// One group with its storeys; the order of the storeys gives them the keys "1", "2" and so on.
struct RescaleCase {
  const char* name;
  double oldArea;
  double newArea;
  std::vector<StoreyRow> storeys;
};

// Joins the fixture's records with a table row, so each row runs as a separate test on freshly set
// up records.
class RescaleTest : public GroupTest, public ::testing::WithParamInterface<RescaleCase> {};

// Plocha is assigned directly, which sets the starting area without a rescale; the later write of
// PSK_P_KEV is the change under test and must come after the storeys are filled.
TEST_P(RescaleTest, StoreysFollowTheGroupArea) {
  const RescaleCase& c = GetParam();
  psk->Plocha = c.oldArea;
  std::vector<TEtaz*> etaze;
  for (size_t i = 0; i < c.storeys.size(); ++i) {
    const StoreyRow& r = c.storeys[i];
    TEtaz* e = AddStorey(psk, std::to_string(i + 1));
    e->ETAZ_PS = r.etazPs;
    e->PODIL_ET = r.podil;
    e->PRO_P = r.proP;
    e->TV_P = r.tvP;
    // The colour marks the storey's area as entered by the user: it then stays, and the share is
    // derived from it instead of the other way round.
    if (r.blueEtazPs) Colour(e, "ETAZ_PS", kClAqua);
    etaze.push_back(e);
  }
  psk->SetPropertyText("PSK_P_KEV", FloatToStr(c.newArea));
  EXPECT_DOUBLE_EQ(psk->StaraPlocha, c.oldArea);
  EXPECT_DOUBLE_EQ(psk->GetPSK_P(), c.newArea);
  for (size_t i = 0; i < etaze.size(); ++i) {
    SCOPED_TRACE(i);
    const StoreyRow& r = c.storeys[i];
    EXPECT_DOUBLE_EQ(etaze[i]->ETAZ_PS, r.expectEtazPs);
    EXPECT_EQ(etaze[i]->PODIL_ET, r.expectPodil);
    EXPECT_DOUBLE_EQ(etaze[i]->PRO_P, r.expectProP);
    EXPECT_DOUBLE_EQ(etaze[i]->TV_P, r.expectTvP);
  }
  // Rescaling by itself must not put a box in front of the user.
  EXPECT_TRUE(Shown().empty());
}

// Without colour a storey takes its share of the new area: 60 % of 3.0 is 1.8. A blue area keeps
// its value and gives the share, 0.9 / 3.0 = 30 %, while its neighbour still takes 55 % of 3.0 =
// 1.65, so the shares are not evened out to 100. A lone blue storey keeps share 100 even though
// 1.7 is less than 2.5. Cleaning and thinning grow by new / old: 0.4 * 3 / 2 = 0.6, and 1.0 * 2 /
// 3 rounds to 0.67.
INSTANTIATE_TEST_SUITE_P(
    Cases, RescaleTest,
    ::testing::Values(
        RescaleCase{"OneStoreyTakesTheArea", 2.0, 2.5, {{2.0, 100, false, 0, 0, 2.5, 100, 0, 0}}},
        RescaleCase{"OneBlueStoreyKeepsItsArea", 2.0, 2.5, {{1.7, 100, true, 0, 0, 1.7, 100, 0, 0}}},
        RescaleCase{"SharesGiveTheAreas",
                    2.0,
                    3.0,
                    {{1.2, 60, false, 0, 0, 1.8, 60, 0, 0}, {0.8, 40, false, 0, 0, 1.2, 40, 0, 0}}},
        RescaleCase{"BlueAreaGivesTheShare",
                    2.0,
                    3.0,
                    {{0.9, 45, true, 0, 0, 0.9, 30, 0, 0}, {1.1, 55, false, 0, 0, 1.65, 55, 0, 0}}},
        RescaleCase{"CleaningAndThinningScale", 2.0, 3.0, {{2.0, 100, false, 1.0, 0.4, 3.0, 100, 1.5, 0.6}}},
        RescaleCase{"ScaledAreasRoundToHundredths", 3.0, 2.0, {{3.0, 100, false, 1.0, 0.5, 2.0, 100, 0.67, 0.33}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A blue mark holds each value at its old size although the group grows to 3.0. The mark for
// cleaning sits on PRO_P itself, the one for thinning on TV_P_KEV.
TEST_F(AreaChangeTest, UserEnteredCleaningAndThinningStay) {
  TEtaz* e = AddStorey(psk, "1");
  e->PRO_P = 1.0;
  e->TV_P = 0.4;
  Colour(e, "PRO_P", kClAqua);
  Colour(e, "TV_P_KEV", kClAqua);
  psk->SetPSK_P_KEV(3.0);
  EXPECT_DOUBLE_EQ(e->PRO_P, 1.0);
  EXPECT_DOUBLE_EQ(e->TV_P, 0.4);
}

TEST_F(AreaChangeTest, SmallAreasAreIgnored) {
  TEtaz* e = AddStorey(psk, "1");
  e->ETAZ_PS = 2.0;
  // 0.001 ha rounds to 0.00, so the write is dropped before anything is stored: the group keeps
  // its 2.0, and StaraPlocha stays 0 because no change was begun.
  psk->SetPSK_P_KEV(0.001);
  EXPECT_DOUBLE_EQ(psk->Plocha, 2.0);
  EXPECT_DOUBLE_EQ(psk->StaraPlocha, 0.0);
  EXPECT_DOUBLE_EQ(e->ETAZ_PS, 2.0);
}

// The first change stores the felling area as a fraction of the old group area, 0.5 / 2.0 = 0.25.
// Each change then multiplies the new area by it: 0.25 * 3.0 = 0.75 and 0.25 * 4.0 = 1.0.
TEST_F(AreaChangeTest, TheFellingFractionIsKeptFromTheFirstChange) {
  TEtaz* e = AddStorey(psk, "1");
  e->TO_P = 0.5;
  psk->SetPSK_P_KEV(3.0);
  EXPECT_DOUBLE_EQ(e->Podil_TO_P, 0.25);
  EXPECT_DOUBLE_EQ(e->TO_P, 0.75);
  psk->SetPSK_P_KEV(4.0);
  EXPECT_DOUBLE_EQ(e->TO_P, 1.0);
}

TEST_F(AreaChangeTest, AfforestationFollowsTheFellingOrTheGroup) {
  struct Row {
    const char* name;
    double toP;
    std::vector<double> rows;  // afforestation rows' areas, each at half share
    double expectSum;          // of the rows' areas
    double expectStored;       // the storey's afforestation area
  };
  // Each row gets a group of its own under a new key, so the afforestation left by one row cannot
  // enter the sums of the next.
  int group = 5;
  // A lone row at half share holds half of the storey's afforestation area.
  for (const Row& r : {Row{"equal to the felling area", 0.5, {0.3, 0.2}, 0.75, 0.75},
                       Row{"equal to the group area", 0, {1.5, 0.5}, 3.0, 3.0},
                       Row{"neither: stays", 0.5, {0.4}, 0.2, 0.4}}) {
    SCOPED_TRACE(r.name);
    TPorostniSkupina* s = AddGroup(por, std::to_string(group++));
    s->Plocha = 2.0;
    TEtaz* e = AddStorey(s, "1");
    e->TO_P = r.toP;
    int i = 0;
    for (double a : r.rows) AddAfforestation(e, i++ ? "BK" : "SM", a, 50);
    s->SetPSK_P_KEV(3.0);
    EXPECT_NEAR(e->GetZalesneniMN()->SumProperty("ZAL_P"), r.expectSum, 1e-9);
    EXPECT_NEAR(e->ZalP, r.expectStored, 1e-9);
  }
}

// A blue volume switches its species row from mode "1" to "2" when the area changes; the row
// beside it has no mark and keeps "1", so the decision is made per species.
TEST_F(AreaChangeTest, UserEnteredVolumesMarkTheirEntryMode) {
  TEtaz* e = AddStorey(psk, "1");
  TDrevina* sm = AddSpecies(e, "SM");
  TDrevina* bk = AddSpecies(e, "BK");
  sm->ZpZadTO = "1";
  bk->ZpZadTO = "1";
  Colour(sm, "DR_TO", kClAqua);
  psk->SetPSK_P_KEV(3.0);
  EXPECT_EQ(sm->ZpZadTO, "2");
  EXPECT_EQ(bk->ZpZadTO, "1");
}

// The question on a user-entered regeneration-felling area whose species
// are entered by percentage: scripted answers and what each storey does.
struct QuestionCase {
  // The answers are used up in order, one for each box shown; asked is the number of boxes, which
  // is smaller than the number of storeys once a for-all answer is given.
  const char* name;
  std::vector<MsgResult> answers;
  int asked;
  std::vector<bool> follows;  // per storey
};

// Runs each script of answers on fresh records.
class ToQuestionTest : public GroupTest, public ::testing::WithParamInterface<QuestionCase> {};

// A blue TO_P_KEV together with a species row in mode "3" is the conflict that raises the
// question, so every storey here is built with both.
TEST_P(ToQuestionTest, TheAnswerDecidesEachStorey) {
  const QuestionCase& c = GetParam();
  for (MsgResult a : c.answers) services.ui.QueueAnswer(a);
  std::vector<TEtaz*> etaze;
  std::vector<TDrevina*> rows;
  std::vector<TColor> volumeColours;
  for (size_t i = 0; i < c.follows.size(); ++i) {
    TEtaz* e = AddStorey(psk, std::to_string(i + 1));
    e->TO_P = 0.5;
    Colour(e, "TO_P_KEV", kClAqua);
    TDrevina* d = AddSpecies(e, "SM");
    d->ZpZadTO = "3";
    d->EnsureVlastnostiMN();
    etaze.push_back(e);
    rows.push_back(d);
    // The colour before the change is noted because a storey that follows must leave it as it was,
    // whatever it was.
    volumeColours.push_back(d->GetBarvaVlastnosti("DR_TO"));
  }
  psk->SetPSK_P_KEV(3.0);

  // Stops the test on a wrong count, since the text of the first box is read below and an empty
  // list has no first element.
  ASSERT_EQ(static_cast<int>(services.ui.shown.size()), c.asked);
  for (const ShownBox& box : services.ui.shown) {
    EXPECT_EQ(box.caption, "Dotaz na změnu těž.plochy.");
    EXPECT_EQ(box.buttons, MsgButtons::YesNoForAll);
  }
  EXPECT_EQ(services.ui.shown.front().text,
            "V etáži " + etaze[0]->GetCeleOznaceni() + " je plocha TO modrá, ale zpZadTO je 3.\n"
                "Má se plocha to změnit?\n");
  for (size_t i = 0; i < etaze.size(); ++i) {
    SCOPED_TRACE(i);
    // Yes lets the felling area follow the group, 0.5 * 3.0 / 2.0 = 0.75, and turns its mark
    // yellow. No keeps 0.5 and the blue mark, and instead moves the species row to mode "2" with a
    // blue volume.
    const bool follows = c.follows[i];
    EXPECT_EQ(etaze[i]->TO_PMenit, follows);
    EXPECT_EQ(etaze[i]->GetBarvaVlastnosti("TO_P_KEV"), follows ? kClYellow : kClAqua);
    EXPECT_EQ(rows[i]->ZpZadTO, follows ? "3" : "2");
    EXPECT_EQ(rows[i]->GetBarvaVlastnosti("DR_TO"), follows ? volumeColours[i] : kClAqua);
    EXPECT_DOUBLE_EQ(etaze[i]->TO_P, follows ? 0.75 : 0.5);
  }
}

// A for-all answer also settles the storey it was given on: in NoToAllAfterYes the second box
// decides storeys two and three, so two boxes serve three storeys.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToQuestionTest,
    ::testing::Values(QuestionCase{"YesEach", {MsgResult::Yes, MsgResult::Yes, MsgResult::Yes}, 3, {true, true, true}},
                      QuestionCase{"NoThenYes", {MsgResult::No, MsgResult::Yes, MsgResult::No}, 3, {false, true, false}},
                      QuestionCase{"YesToAll", {MsgResult::YesToAll}, 1, {true, true, true}},
                      QuestionCase{"NoToAllAfterYes", {MsgResult::Yes, MsgResult::NoToAll}, 2, {true, false, false}},
                      // A batch run answers with the default, yes.
                      QuestionCase{"Batch", {}, 3, {true, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// The for-all answer is kept in the shared switches and not in the group, so the second group is
// decided without a box: one answer queued, one box shown, and both storeys refuse to follow.
TEST_F(AreaChangeTest, TheForAllAnswerHoldsForLaterGroups) {
  services.ui.QueueAnswer(MsgResult::NoToAll);
  for (const char* key : {"7", "8"}) {
    TPorostniSkupina* s = AddGroup(por, key);
    TEtaz* e = AddStorey(s, "1");
    e->TO_P = 0.5;
    Colour(e, "TO_P_KEV", kClAqua);
    AddSpecies(e, "SM")->ZpZadTO = "3";
    s->SetPSK_P_KEV(3.0);
    EXPECT_FALSE(e->TO_PMenit);
  }
  EXPECT_EQ(services.ui.shown.size(), 1u);
  EXPECT_TRUE(AreaChangeSwitches().ToAreaForAll);
}

TEST_F(AreaChangeTest, AZeroOldAreaIsReportedUntilTheUserDeclines) {
  TEtaz* e = AddStorey(psk, "1");
  e->ETAZ_PS = 0.5;
  services.ui.QueueAnswer(MsgResult::Yes);
  services.ui.QueueAnswer(MsgResult::No);
  for (int i = 0; i < 3; ++i) {
    // Set to 0 again before every run so that each of the three meets the zero old area; the third
    // stays silent because the second answer was No.
    psk->StaraPlocha = 0;
    psk->RecomputeAfterAreaChange();
  }
  ASSERT_EQ(services.ui.shown.size(), 2u);
  EXPECT_EQ(services.ui.shown[0].caption, "Oznámení nulové plochy.");
  EXPECT_EQ(services.ui.shown[0].text, "U skupiny " + psk->GetCeleOznaceni() +
                                           " je plocha skupiny rovna 0. Pravděpodobně chyba v P0110.\n"
                                           "Má se tento fakt oznamovat i u dalších porostních skupin ?\n");
  EXPECT_EQ(services.ui.shown[0].buttons, MsgButtons::YesNo);
  EXPECT_FALSE(AreaChangeSwitches().ReportZeroAreas);
  // Nothing was rescaled.
  EXPECT_DOUBLE_EQ(e->ETAZ_PS, 0.5);
}

// The guard puts both switches back when it goes out of scope, so a for-all answer or a silenced
// report does not leak into later work.
TEST_F(AreaChangeTest, TheSwitchesAreRestoredAfterTheirScope) {
  {
    AreaChangeSwitchesGuard guard;
    AreaChangeSwitches().ReportZeroAreas = false;
    AreaChangeSwitches().ToAreaForAll = true;
  }
  EXPECT_TRUE(AreaChangeSwitches().ReportZeroAreas);
  EXPECT_FALSE(AreaChangeSwitches().ToAreaForAll);
}

TEST_F(AreaChangeTest, ARescaleToNoAreaKeepsTheShares) {
  TEtaz* a = AddStorey(psk, "1");
  TEtaz* b = AddStorey(psk, "2");
  a->ETAZ_PS = 0.9, a->PODIL_ET = 45;
  b->ETAZ_PS = 1.1, b->PODIL_ET = 55;
  Colour(a, "ETAZ_PS", kClAqua);
  // Both areas are assigned and the change applied directly, because the ordinary setter ignores
  // an area this small and would never reach this path.
  psk->StaraPlocha = 2.0;
  psk->Plocha = 0.004;  // an area value of 0.00 ha
  psk->ApplyAreaChange();
  // A share of a zero area cannot be computed, so the blue storey keeps 45. The other storey takes
  // 55 % of nothing, which is 0.
  EXPECT_EQ(a->PODIL_ET, 45);
  EXPECT_DOUBLE_EQ(a->ETAZ_PS, 0.9);
  EXPECT_DOUBLE_EQ(b->ETAZ_PS, 0.0);
  // The second argument is the share handed back when the group has no area; with 3.0 ha the share
  // is computed, 0.9 / 3.0 = 30 %.
  EXPECT_EQ(psk->ShareOfArea(0.9, 45), 45);
  psk->Plocha = 3.0;
  EXPECT_EQ(psk->ShareOfArea(0.9, 45), 30);
}

// Kinds 2 and -1 take Plocha0, kinds 1 and 0 take Vymera. Writing the kind runs the whole area
// change, so StaraPlocha becomes 2.0 and the lone storey goes along.
TEST_F(AreaChangeTest, AnAreaKindTakesItsAreaOrKeepsTheOldOne) {
  struct Row {
    int32_t kind;
    double expectArea;
    double expectEtazPs;
  };
  for (const Row& r : {Row{2, 3.0, 3.0}, Row{1, 2.5, 2.5}, Row{0, 2.5, 2.5}, Row{-1, 3.0, 3.0}}) {
    SCOPED_TRACE(r.kind);
    psk->Plocha = 2.0;
    psk->Plocha0 = 3.0;
    psk->Vymera = 2.5;
    // Drops the storey of the previous pass; with two storeys the new one would no longer stand
    // for the whole group.
    psk->GetEtazMN()->FreeAllElements();
    TEtaz* e = AddStorey(psk, "1");
    e->ETAZ_PS = 2.0;
    psk->SetPropertyText("PSK_KVAL_Vypocet", std::to_string(r.kind));
    EXPECT_EQ(psk->KVAL_P, r.kind);
    EXPECT_DOUBLE_EQ(psk->GetPSK_P(), r.expectArea);
    EXPECT_DOUBLE_EQ(psk->StaraPlocha, 2.0);
    EXPECT_DOUBLE_EQ(e->ETAZ_PS, r.expectEtazPs);
  }
  // No area of that kind: the old area comes back and nothing follows.
  psk->Plocha = 2.0;
  psk->Plocha0 = 0;
  // The storey left by the last pass, which ended at 3.0, is set back to 2.0 so that a wrong
  // rescale would show.
  TEtaz* e = psk->GetEtazAt(0);
  e->ETAZ_PS = 2.0;
  psk->SetPropertyText("PSK_KVAL_BezVypoctu", "2");
  EXPECT_DOUBLE_EQ(psk->GetPSK_P(), 2.0);
  EXPECT_DOUBLE_EQ(e->ETAZ_PS, 2.0);
}

// The vectors run in parallel, one entry per storey, and must have the same length because they
// are read by the same index.
struct PartialCase {
  const char* name;
  double area;
  std::vector<double> etazPs;
  std::vector<int> zakm;
  std::vector<bool> aside;  // bare land or beside the others
  std::vector<double> expect;
};

// Runs each distribution on fresh records.
class PartialAreaTest : public GroupTest, public ::testing::WithParamInterface<PartialCase> {};

// The partial areas must add up to the group's area whatever the storeys' own areas add up to; the
// sum is checked by hand and through the group's own getter.
TEST_P(PartialAreaTest, AddUpToTheGroupArea) {
  const PartialCase& c = GetParam();
  psk->Plocha = c.area;
  std::vector<TEtaz*> etaze;
  for (size_t i = 0; i < c.etazPs.size(); ++i) {
    TEtaz* e = AddStorey(psk, std::to_string(i + 1));
    e->ETAZ_PS = c.etazPs[i];
    e->ZAKM = c.zakm[i];
    // An age above 0 keeps a storey with stocking 0 from being taken as bare land; the bare-land
    // branch resets it.
    e->VEK = 30;
    if (c.aside[i]) {
      // Alternately bare land and a storey beside the others.
      if (i % 2 == 0) {
        e->VEK = 0;
        e->ZalDruh = "1";
      } else {
        e->EtVedle = "A";
      }
    }
    etaze.push_back(e);
  }
  psk->ComputeETAZ_PP();
  double sum = 0;
  for (size_t i = 0; i < etaze.size(); ++i) {
    EXPECT_NEAR(etaze[i]->ETAZ_PP, c.expect[i], 1e-9) << i;
    sum += etaze[i]->ETAZ_PP;
  }
  EXPECT_NEAR(sum, c.area, 1e-9);
  EXPECT_NEAR(psk->GetPSK_PzEtaz_PP(), c.area, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialAreaTest,
    ::testing::Values(
        PartialCase{"ByStocking", 2.0, {2.0, 2.0}, {7, 3}, {false, false}, {1.4, 0.6}},
        PartialCase{"BareLandKeepsItsArea", 2.0, {0.5, 2.0, 1.0}, {0, 7, 4}, {true, false, false}, {0.5, 1.17, 0.33}},
        PartialCase{"BesideKeepsItsArea", 2.0, {2.0, 0.4}, {5, 0}, {false, true}, {1.6, 0.4}},
        PartialCase{"TheGreatestTakesTheRest", 1.0, {1.0, 1.0, 1.0}, {1, 1, 1}, {false, false, false},
                    {0.34, 0.33, 0.33}},
        // No stocking at all: every storey keeps its area, the greatest
        // evens the sum out.
        PartialCase{"NoStocking", 2.0, {1.5, 1.0}, {0, 0}, {false, false}, {1.0, 1.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A flag is set where a value equals the group's area of 2.0: 2.004 still counts for the storey,
// being 2.00 in hundredths, but 2.0001 does not for afforestation, which is compared more closely.
// The felling flag instead comes from mode "3" in a species row, read without its blanks, and
// stays off for a storey with no rows.
TEST_F(AreaChangeTest, FlagsFromTheValues) {
  TEtaz* a = AddStorey(psk, "1");
  a->ETAZ_PS = 2.004;
  a->PRO_P = 1.0;
  a->TV_P = 2.0;
  AddSpecies(a, "SM")->ZpZadTO = " 3 ";
  AddAfforestation(a, "SM", 2.0, 100);
  TEtaz* b = AddStorey(psk, "2");
  b->ETAZ_PS = 1.9;
  b->PRO_P = 2.0;
  AddSpecies(b, "SM")->ZpZadTO = "2";
  AddAfforestation(b, "SM", 2.0001, 100);
  TEtaz* c = AddStorey(psk, "3");  // no species rows
  odd->SetMenitFromValues();
  EXPECT_TRUE(a->ETAZ_PSMenit);
  EXPECT_FALSE(a->PRO_PMenit);
  EXPECT_TRUE(a->TV_PMenit);
  EXPECT_TRUE(a->TO_PMenit);
  EXPECT_TRUE(a->PlochaZalesneniMenit);
  EXPECT_FALSE(b->ETAZ_PSMenit);
  EXPECT_TRUE(b->PRO_PMenit);
  EXPECT_FALSE(b->TO_PMenit);
  EXPECT_FALSE(b->PlochaZalesneniMenit);
  EXPECT_FALSE(c->TO_PMenit);
}

// Sets up one stand with group 1 holding storey 1 and group 2 holding storeys 2 and 3.
class MergeTest : public GroupTest {
 protected:
  void SetUp() override {
    // Must come first, since it creates the stand and the group used below.
    GroupTest::SetUp();
    AddStorey(psk, "1");
    g2 = AddGroup(por, "2");
    AddStorey(g2, "2");
    AddStorey(g2, "3");
  }
  // Lists the storeys in stored order, not sorted, so the tests also pin down where merged storeys
  // land.
  std::vector<std::string> StoreysOf(TPorostniSkupina* s) {
    std::vector<std::string> out;
    for (int i = 0; i < s->GetEtazMN()->GetCount(); ++i) out.push_back(s->GetEtazAt(i)->GetETAZ());
    return out;
  }
  TPorostniSkupina* g2 = nullptr;
};

// The second group's storeys are appended in reverse order, 3 before 2, and the emptied group
// leaves the stand. The designation is built from the storeys, highest first, whatever their
// stored order.
TEST_F(MergeTest, TheListedGroupsJoinTheFirst) {
  dil->MergePorostniSkupiny("1/2");
  TPorostniSkupinaMN* skupiny = por->GetPorostniSkupinaMN();
  ASSERT_EQ(skupiny->GetCount(), 1);
  EXPECT_EQ(skupiny->GetAktualni(), psk);
  EXPECT_EQ(StoreysOf(psk), (std::vector<std::string>{" 1 ", " 3 ", " 2 "}));
  EXPECT_EQ(psk->GetPSK(), " 3 / 2 / 1 ");
  EXPECT_EQ(psk->GetName(), "SKUP  3 / 2 / 1 ");
}

TEST_F(MergeTest, MissingGroupsAndListsWithoutSeparatorChangeNothing) {
  // One key alone, a list whose first group does not exist, and an empty list: none has a target
  // and something to join to it.
  for (const char* list : {"1", "7/2", ""}) {
    dil->MergePorostniSkupiny(list);
    EXPECT_EQ(por->GetPorostniSkupinaMN()->GetCount(), 2) << list;
    EXPECT_EQ(StoreysOf(psk), std::vector<std::string>{" 1 "});
  }
  // A further group that is missing is passed over; the first still takes
  // its designation from its storeys.
  dil->MergePorostniSkupiny("2/9");
  EXPECT_EQ(por->GetPorostniSkupinaMN()->GetCount(), 2);
  EXPECT_EQ(g2->GetPSK(), " 3 / 2 ");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(MergeTest, OnlyTheFirstStandThatHasTheGroupIsMerged) {
  dil->GetPorostMN()->SetNovyPrvek("b");
  // The newly added stand is the current one, which is what the compartment hands out here.
  TPorost* b = dil->GetPorost();
  b->SetPOR("b");
  TPorostniSkupina* b1 = AddGroup(b, "1");
  AddStorey(b1, "1");
  AddStorey(AddGroup(b, "2"), "4");
  dil->MergePorostniSkupiny("1/2");
  // Both stands hold groups 1 and 2, but the merge ends with the first stand that matches, so the
  // second keeps its two groups.
  EXPECT_EQ(por->GetPorostniSkupinaMN()->GetCount(), 1);
  EXPECT_EQ(b->GetPorostniSkupinaMN()->GetCount(), 2);
  EXPECT_EQ(StoreysOf(b1), std::vector<std::string>{" 1 "});
}

}  // namespace
}  // namespace sulka
