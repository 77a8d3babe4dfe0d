// The parcel dialog's form: what a run shows before the user types, the
// look-up boxes, the building-parcel and parcel-kind rules and the owner's
// colours.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "katastrp_fixture.h"

namespace sulka::testing {
namespace {

// Scripts runs of the parcel dialog and checks what its controls hold. A DialogAnswer queues the
// user's steps, and its Do steps copy captions, items and states from the open form into locals,
// which are compared once Run has returned. The runs that only look end with "b_Storno"; the one
// run that files presses "b_OK" so that the next run can open its output. Where a test runs the
// dialog more than once, the order counts, because a run over empty ground starts from the texts
// of the run before.
std::map<std::string, std::string> Captions(IForm& f, std::initializer_list<const char*> names) {
  std::map<std::string, std::string> out;
  // The result of FindControl is used without a null check, so each name has to exist on the form.
  // The map sorts by name, so the order of the list has no effect on a comparison.
  for (const char* n : names) out[n] = f.FindControl(n)->Caption();
  return out;
}

TEST_F(KatastrPTest, ShowsThePartPicked) {
  par100->LV = 10001;
  par100->SetVymera(1.25);
  // For a positive number, 56 here would give kind code 5. The GP flag outranks it, so
  // "l_PARSKUKN" is expected to read 7.
  cast100->PKCIS = 56;
  cast100->GP = true;
  std::map<std::string, std::string> texts;
  // Both start as true, so the false expected at the end can only have been read from the form.
  bool stavebni = true, areaOnly = true;
  Run(static_cast<TAreaElement*>(cast100->GetGeometry()), cast100, DialogAnswer().Do([&](IForm& f) {
    texts = Captions(f, {"ed_KU", "ed_SkParc", "ed_Cislo", "ed_LV", "ed_PKCis", "ed_Vymera", "ed_Vlastnik", "l_Area",
                         "l_pcArea", "l_AreaCount", "l_pcNumber", "l_KUNazev", "l_MajName", "l_PARSKUKN"});
    stavebni = f.FindControl("cb_Stavebni")->Checked();
    areaOnly = f.FindControl("PanelAreaOnly")->Visible();
  }).Click("b_Storno"));
  const std::map<std::string, std::string> expected{
      {"ed_KU", "600"},       {"ed_SkParc", "12"},  {"ed_Cislo", "100"},          {"ed_LV", "10001"},
      {"ed_PKCis", "56"},     {"ed_Vymera", "1,25"}, {"ed_Vlastnik", "41234"},    {"l_Area", "1"},
      {"l_pcArea", "1"},      {"l_AreaCount", "1"},  {"l_pcNumber", "1"},         {"l_KUNazev", "Vranov"},
      {"l_MajName", "Obec Vranov Náměstí 1"},        {"l_PARSKUKN", "7"}};
  EXPECT_EQ(texts, expected);
  EXPECT_FALSE(stavebni);
  EXPECT_FALSE(areaOnly);
}

// Group mode shows the group's count of areas, hides the parcel and the
// part's fields and locks the owner; the restricted mode locks the
// territory, the category and the delete button and lists only the groups
// of the owner.
TEST_F(KatastrPTest, GroupModesLockWhatTheyDoNotFile) {
  // A second area gives the group the count of 2 expected in "l_AreaCount", and with it
  // "PanelAreaOnly" is visible. With the single area of ShowsThePartPicked that panel is hidden.
  skp13->SetNextGeometry(NewArea(110, 110, 120, 120));
  for (bool restricted : {false, true}) {
    SCOPED_TRACE(restricted);
    // With PAR off the run is given the group itself as its output, not a part of a parcel.
    dialog->PAR = false;
    dialog->OnlyPSKManipulate = restricted;
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> shown, enabled;
    std::vector<std::string> groups;
    // With two areas the group's geometry is a container, so the area picked is its element 0. A
    // group with one area would have that area itself as geometry.
    Run(static_cast<TAreaElement*>(skp13->GetGeometry()->As<TEntity>()->GetElement(0)), skp13,
        DialogAnswer().Do([&](IForm& f) {
          texts = Captions(f, {"Label9", "l_AreaCount", "ed_KU", "ed_SkParc", "ed_Vlastnik"});
          for (const char* n : {"Panel_Parcela", "l_pcNumber", "ed_PCVymera", "PanelAreaOnly", "l_pcArea"})
            shown[n] = f.FindControl(n)->Visible();
          for (const char* n : {"ed_KU", "ed_Kategorie", "BitBtn1", "ed_Vlastnik", "cb_IsKUMajitel", "ed_SkParc"})
            enabled[n] = f.FindControl(n)->Enabled();
          groups = f.FindControl("ed_SkParc")->Items();
        }).Click("b_Storno"));
    EXPECT_EQ(texts, (std::map<std::string, std::string>{{"Label9", "Počet Geom.ploch"},
                                                          {"l_AreaCount", "2"},
                                                          {"ed_KU", "600"},
                                                          {"ed_SkParc", "13"},
                                                          {"ed_Vlastnik", "0"}}));
    EXPECT_EQ(shown, (std::map<std::string, bool>{{"Panel_Parcela", false},
                                                   {"l_pcNumber", false},
                                                   {"ed_PCVymera", false},
                                                   {"PanelAreaOnly", true},
                                                   {"l_pcArea", true}}));
    // Only the first three follow the restricted mode. The owner's controls are locked in both
    // modes, and the group box stays usable in both.
    EXPECT_EQ(enabled, (std::map<std::string, bool>{{"ed_KU", !restricted},
                                                     {"ed_Kategorie", !restricted},
                                                     {"BitBtn1", !restricted},
                                                     {"ed_Vlastnik", false},
                                                     {"cb_IsKUMajitel", false},
                                                     {"ed_SkParc", true}}));
    // Group 12 belongs to the owner of its part, 13 to nobody ("0").
    EXPECT_EQ(groups, (restricted ? std::vector<std::string>{"13"} : std::vector<std::string>{"12", "13"}));
  }
}

// A new area in parcel mode shows the cadastre under it: the group's
// territory and group, or the texts of the previous run where nothing is.
TEST_F(KatastrPTest, NewAreaShowsTheGroupUnderIt) {
  struct Row {
    double x;
    const char* ku;
    const char* skp;
  };
  // This run leaves 600 and 13 in the form, so the first row below has to replace 13 by 12 and not
  // just fill an empty box.
  Run(NewArea(110, 10, 120, 20), nullptr, DialogAnswer().Click("b_Storno"));
  // The order of the rows matters. Nothing lies under x = 310, so that row keeps the 13 left by
  // the row at 110; straight after the row at 10 it would show 12.
  for (const Row& row : {Row{10, "600", "12"}, Row{110, "600", "13"}, Row{310, "600", "13"}}) {
    SCOPED_TRACE(row.x);
    std::map<std::string, std::string> texts;
    std::vector<std::string> parcelsListed;
    Run(NewArea(row.x, 10, row.x + 10, 20), nullptr, DialogAnswer().Do([&](IForm& f) {
      texts = Captions(f, {"ed_KU", "ed_SkParc"});
      parcelsListed = f.FindControl("ed_Parcela")->Items();
    }).Click("b_Storno"));
    EXPECT_EQ(texts["ed_KU"], row.ku);
    EXPECT_EQ(texts["ed_SkParc"], row.skp);
    // Both parcels are listed over group 12 and over group 13 alike, so the list follows the
    // territory and not the group. Over empty ground the list is not checked.
    if (row.x < 300) {
      EXPECT_EQ(parcelsListed, (std::vector<std::string>{"100", "200"}));
    }
  }
}

// The next run over a parcel that gained a part counts one more part.
TEST_F(KatastrPTest, NextRunCountsThePartAdded) {
  // Only the parcel number is typed. The territory and the group come from the ground under the
  // area, here 600 and 12.
  Run(NewArea(10, 10, 20, 20), nullptr, DialogAnswer().SetText("ed_Cislo", "100").Click("b_OK"));
  std::string count;
  // After OK the output is the part just filed. The second run opens it as a picked part, so the
  // labels are worked out again from the model.
  auto* part = dialog->GetOutput()->As<Tgis_ParcelaCast>();
  Run(static_cast<TAreaElement*>(part->GetGeometry()), part,
      DialogAnswer().Do([&](IForm& f) { count = f.FindControl("l_AreaCount")->Caption() + "/" +
                                                f.FindControl("l_pcNumber")->Caption(); }).Click("b_Storno"));
  // Parcel 100 starts with one part, for which both labels read 1, and the filed area adds the
  // second.
  EXPECT_EQ(count, "2/2");
}

// Choosing a territory lists its groups and parcels and empties the group
// box; choosing a parcel fills its number and group.
TEST_F(KatastrPTest, ChoosingATerritoryAndAParcel) {
  std::vector<std::string> groupsOf700, groupsOf600, parcelList;
  std::map<std::string, std::string> after700, afterParcel;
  // Each Do step sits right after the choice it looks at, since the next choice overwrites the
  // boxes. Index 0 is territory 600 and index 1 is 700.
  Run(static_cast<TAreaElement*>(cast100->GetGeometry()), cast100,
      DialogAnswer()
          .SetItemIndex("ed_KU", 1)
          .Do([&](IForm& f) {
            groupsOf700 = f.FindControl("ed_SkParc")->Items();
            after700 = Captions(f, {"ed_KU", "ed_SkParc", "l_KUNazev"});
          })
          .SetItemIndex("ed_KU", 0)
          .Do([&](IForm& f) {
            // Reading the groups again after the return to 600 shows that the list is filled anew
            // and not merely emptied by the visit to 700.
            groupsOf600 = f.FindControl("ed_SkParc")->Items();
            parcelList = f.FindControl("ed_Parcela")->Items();
          })
          .SetItemIndex("ed_Parcela", 1)
          .Do([&](IForm& f) { afterParcel = Captions(f, {"ed_Cislo", "ed_Podlomeni", "ed_SkParc"}); })
          .Click("b_Storno"));
  EXPECT_TRUE(groupsOf700.empty());
  EXPECT_EQ(after700, (std::map<std::string, std::string>{{"ed_KU", "700"}, {"ed_SkParc", ""}, {"l_KUNazev", "Šafov"}}));
  EXPECT_EQ(groupsOf600, (std::vector<std::string>{"12", "13"}));
  EXPECT_EQ(parcelList, (std::vector<std::string>{"100", "200"}));
  // The run was opened on parcel 100 of group 12, so 200 and 13 can only come from choosing the
  // second parcel.
  EXPECT_EQ(afterParcel,
            (std::map<std::string, std::string>{{"ed_Cislo", "200"}, {"ed_Podlomeni", "0"}, {"ed_SkParc", "13"}}));
}

// "Stavební" turns the number negative; the kind code follows the number,
// the old-map number and the two check boxes.
TEST_F(KatastrPTest, BuildingParcelAndKindCode) {
  struct Row {
    const char* cislo;
    const char* pkcis;
    bool stavebni, gp, nep;  // clicked
    const char* cisloAfter;
    const char* code;
  };
  // A negative number gives code 1, or 4 with an old-map number; a positive one gives 2 or 5. GP
  // turns these into 6 and 7, and NEP outranks GP: -120 with 56 goes from 6 to 3 once NEP is
  // clicked too. Typing -7 ticks the building box without a click, while "x" cannot be negated,
  // keeps its text and counts as code 2.
  const Row rows[] = {
      {"120", "0", true, false, false, "-120", "1"},  {"120", "56", true, false, false, "-120", "4"},
      {"120", "56", true, true, false, "-120", "6"},  {"120", "56", true, true, true, "-120", "3"},
      {"120", "0", false, false, false, "120", "2"},  {"120", "56", false, false, false, "120", "5"},
      {"120", "0", false, true, false, "120", "7"},   {"-7", "0", false, false, false, "-7", "1"},
      {"x", "0", true, false, false, "x", "2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.cislo) + " " + row.pkcis);
    std::map<std::string, std::string> texts;
    bool stavebni = false;
    DialogAnswer answer;
    // Undoes what the previous row left in the form. The building box is cleared before the row's
    // number is typed, because a change of that box can flip the sign of the number.
    answer.SetChecked("cb_GP", false).SetChecked("cb_NEP", false).SetText("ed_Cislo", "1").SetChecked("cb_Stavebni",
                                                                                                        false);
    answer.SetText("ed_Cislo", row.cislo).SetText("ed_PKCis", row.pkcis);
    // The clicks come after the texts, since this one negates the number already in the box: 120
    // becomes -120.
    if (row.stavebni) answer.Click("cb_Stavebni");
    if (row.gp) answer.Click("cb_GP");
    if (row.nep) answer.Click("cb_NEP");
    answer.Do([&](IForm& f) {
      texts = Captions(f, {"ed_Cislo", "l_PARSKUKN"});
      stavebni = f.FindControl("cb_Stavebni")->Checked();
    });
    Run(NewArea(310, 10, 320, 20), nullptr, answer.Click("b_Storno"));
    EXPECT_EQ(texts["ed_Cislo"], row.cisloAfter);
    EXPECT_EQ(texts["l_PARSKUKN"], row.code);
    // "x" has no sign for the box to agree with, so its state is left open.
    if (std::string(row.cislo) != "x") {
      EXPECT_EQ(stavebni, row.cisloAfter[0] == '-');
    }
  }
}

TEST_F(KatastrPTest, OwnerNumberColours) {
  struct Row {
    const char* number;
    int32_t color;
    const char* name;
  };
  // No number and "0" count alike as no owner. A number that finds an owner shows the name, and
  // 99, which finds none, gets a colour of its own with the same dots.
  for (const Row& row : {Row{"", 0x0000FF, "....."}, Row{"0", 0x0000FF, "....."},
                         Row{"41234", 0x000000, "Obec Vranov Náměstí 1"}, Row{"99", 0x008000, "....."}}) {
    SCOPED_TRACE(row.number);
    // -1 is none of the expected colours, so a Do step that never ran would fail the check.
    int32_t color = -1;
    std::string name;
    // The box is set to "1" first, so the row's number is a real change of text even if the box
    // already held it.
    Run(static_cast<TAreaElement*>(cast200->GetGeometry()), cast200,
        DialogAnswer()
            .SetText("ed_Vlastnik", "1")
            .SetText("ed_Vlastnik", row.number)
            .Do([&](IForm& f) {
              color = f.FindControl("ed_Vlastnik")->Font().Color;
              name = f.FindControl("l_MajName")->Caption();
            })
            .Click("b_Storno"));
    EXPECT_EQ(color, row.color);
    EXPECT_EQ(name, row.name);
  }
}

}  // namespace
}  // namespace sulka::testing
