// The territory dialog filing areas into the parcel model on OK: tables of
// what the user types -> what the model holds afterwards; refused filings
// change nothing; the look-up boxes never create territories.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "kup_fixture.h"

namespace sulka::testing {
namespace {

// Files areas through the territory dialog and compares the parcel model before and after. One
// test body plays every row of the table: it picks the area and its territory, plays the look-up
// choice, the typed texts and the tick box in that order, presses OK, checks what all filings
// share and hands over to the row's own check. The tests after the table cover what a run shows,
// the look-up boxes, refusals and runs that end without OK. Where nothing may change, they compare
// the fixture's Snapshot taken on both sides of the run.
struct KUPCase {
  const char* name;
  const char* picked;  // "" new area, "600" its area, "700" its second area
  std::vector<std::pair<const char*, const char*>> texts;
  bool areaOnly;          // the box as the user leaves it (shown for 700 only)
  const char* chooseKU;   // an item chosen in "c_KU" before typing, "" none
  std::function<void(KUPTest&, Tgis_Katastr* out, TAreaElement* area)> check;
};

// Each row is a test of its own with a new world from SetUp, so no row sees the territories,
// owners or typed texts of another.
class KUPFilingTest : public KUPTest, public ::testing::WithParamInterface<KUPCase> {};

TEST_P(KUPFilingTest, FilesTheAreaAsTyped) {
  const KUPCase& c = GetParam();
  const std::string picked = c.picked;
  TAreaElement* area = nullptr;
  Tgis_Katastr* territory = nullptr;
  // A new area goes in with a null territory. It lies at y 200 to 210, outside both territories,
  // so only the number in the form decides where it is filed.
  if (picked.empty()) {
    area = NewArea(10, 200, 20, 210);
  } else if (picked == "600") {
    territory = k600;
    // Territory 600 has one area, which is its geometry itself, so the cast holds. The geometry of
    // 700 is a container of two, from which SecondArea takes element 1.
    area = static_cast<TAreaElement*>(k600->GetGeometry());
  } else {
    territory = k700;
    area = SecondArea(k700);
  }
  DialogAnswer answer;
  // The choice comes before the typing, because it fills the edits and would overwrite typed
  // texts. A row with no texts files just what the choice filled in.
  if (*c.chooseKU) answer.Do([&](IForm& f) { Choose(f, "c_KU", c.chooseKU); });
  for (const auto& [control, text] : c.texts) answer.SetText(control, text);
  // The box opens ticked for an area of 700, so the row that renumbers the whole territory depends
  // on this step clearing it.
  answer.SetChecked("cb_AreaOnly", c.areaOnly);
  answer.Click("b_OK");
  Run(area, territory, std::move(answer));
  // Stops here on a refused or cancelled run, since the checks below read the output territory.
  ASSERT_EQ(dialog->Result, kResultOK);
  auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<Tgis_Katastr>() : nullptr;
  ASSERT_NE(out, nullptr);
  // 12 is the Color the fixture gives the dialog. OK writes it to the territory, whether that one
  // is new or already existed.
  EXPECT_EQ(out->Barva, 12);
  EXPECT_EQ(out->Znacka, 1);
  c.check(*this, out, area);
}

// Every edit of the territory, in the form's order.
std::vector<std::pair<const char*, const char*>> Edits(const char* ku, const char* nazev, const char* vlastnik,
                                                       const char* cislo_ = "", const char* orp = "",
                                                       const char* orpNazev = "", const char* kraj = "",
                                                       const char* krajNazev = "") {
  // An argument left out is typed as an empty text, not skipped, so such a row also clears what
  // the run had shown in that field.
  return {{"ed_KU", ku},   {"ed_Nazev", nazev},          {"ed_Vlastnik", vlastnik}, {"ed_Cislo_", cislo_},
          {"ed_ORP", orp}, {"ed_ORP_Nazev", orpNazev}, {"ed_Kraj", kraj},         {"ed_Kraj_Nazev", krajNazev}};
}

// The name of a row becomes part of the test's name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, KUPFilingTest,
    ::testing::Values(
        KUPCase{"NewAreaJoinsTheTerritoryOfItsNumber", "", Edits("600", "Vranov n. D.", "41234"), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  // Number 600 exists, so no second territory is made: its one area plus the new
                  // one gives 2, and the typed name replaces "Vranov".
                  EXPECT_EQ(out, t.k600);
                  EXPECT_EQ(AreaCount(t.k600), 2);
                  EXPECT_EQ(t.k600->Nazev, "Vranov n. D.");
                }},
        KUPCase{"NewAreaMakesAMissingTerritoryWithEveryField", "",
                Edits("800", "Lesná", "1052", "81", "6214", "Znojmo", "CZ064", "Jihomoravský kraj"), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement* area) {
                  EXPECT_EQ(t.parcels->FindKatastr(800), out);
                  // As the only area of a new territory, the drawn area becomes the geometry
                  // itself, with no container around it.
                  EXPECT_EQ(out->GetGeometry(), area);
                  EXPECT_EQ(out->KU_KOD_, 81);
                  EXPECT_EQ(out->Nazev, "Lesná");
                  EXPECT_EQ(out->ORP, 6214);
                  EXPECT_EQ(out->ORP_Nazev, "Znojmo");
                  EXPECT_EQ(out->Kraj, "CZ064");
                  EXPECT_EQ(out->Kraj_Nazev, "Jihomoravský kraj");
                  EXPECT_EQ(out->GetVlastnik(), "1052");
                  // Owner 1052 is already in the list, so it is assigned and the count stays at 2.
                  EXPECT_EQ(t.owners->GetCount(), 2);
                }},
        KUPCase{"NewAreaWithAnEmptyBoxGoesToTerritoryZero", "", Edits("", "", ""), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  // An empty number box is read as 0 and filed, unlike a text such as "12x", which
                  // is refused.
                  EXPECT_EQ(out->GetCislo(), 0);
                  EXPECT_EQ(t.parcels->FindKatastr(0), out);
                  EXPECT_EQ(out->GetMajitel(), nullptr);
                }},
        KUPCase{"OwnerZeroAssignsNoOwner", "", Edits("900", "Hrádek", "0"), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  EXPECT_EQ(out->GetMajitel(), nullptr);
                  // "0" stands for no owner, so nothing is assigned and no owner called "0" is
                  // added to the list.
                  EXPECT_EQ(t.owners->FindMajitel("0"), nullptr);
                }},
        KUPCase{"ANewOwnerNumberMakesTheOwner", "", Edits("900", "Hrádek", "77"), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  EXPECT_EQ(out->GetVlastnik(), "77");
                  // The fixture's two owners and the new 77 make 3.
                  EXPECT_EQ(t.owners->GetCount(), 3);
                }},
        KUPCase{"ChoosingATerritoryFillsItsValuesForOK", "", {}, false, "700",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  // Nothing is typed here. The number and name that the choice put into the edits
                  // are enough to file the area as the third of 700.
                  EXPECT_EQ(out, t.k700);
                  EXPECT_EQ(out->Nazev, "Šafov");
                  EXPECT_EQ(AreaCount(t.k700), 3);
                }},
        KUPCase{"RenumberingToAFreeNumberKeepsTheTerritory", "600", Edits("650", "Vranov", "41234"), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement* area) {
                  // No territory holds 650, so the same object gets the new number. It is then
                  // found under 650 and no longer under 600.
                  EXPECT_EQ(out, t.k600);
                  EXPECT_EQ(out->GetCislo(), 650);
                  EXPECT_EQ(out->GetGeometry(), area);
                  EXPECT_EQ(t.parcels->FindKatastr(600), nullptr);
                  EXPECT_EQ(t.parcels->FindKatastr(650), t.k600);
                }},
        KUPCase{"RenumberingToAnotherTerritoryMovesTheGeometry", "600", Edits("700", "Šafov", "0"), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  // 700 is taken, so the geometry moves there instead: 2 areas plus 1 make 3.
                  // Territory 600 stays in the model under its old number, with no areas.
                  EXPECT_EQ(out, t.k700);
                  EXPECT_EQ(AreaCount(t.k700), 3);
                  EXPECT_EQ(AreaCount(t.k600), 0);
                  EXPECT_EQ(t.k600->GetCislo(), 600);
                }},
        KUPCase{"OneAreaOfTwoMovesAlone", "700", Edits("600", "Vranov", "41234"), true, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement* area) {
                  // Ticked, only the picked area moves: 600 goes from 1 to 2 and 700 from 2 to 1.
                  // The area now belongs to the container that 600 needs for two areas.
                  EXPECT_EQ(out, t.k600);
                  EXPECT_EQ(AreaCount(t.k600), 2);
                  EXPECT_EQ(AreaCount(t.k700), 1);
                  EXPECT_TRUE(area->IsOwnedBy(t.k600->GetGeometry()));
                  // The box of what is left is that of the first area.
                  EXPECT_EQ(t.k700->GetGeometry()->GetRectangle()->GetMaxX(), 300);
                }},
        KUPCase{"OneAreaToANewNumberMakesTheTerritory", "700", Edits("701", "Šafov II", ""), true, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement* area) {
                  // With 701 free, the ticked box makes a new territory around the one area. The
                  // typed name goes to that territory, and 700 keeps its own.
                  EXPECT_EQ(t.parcels->FindKatastr(701), out);
                  EXPECT_EQ(out->GetGeometry(), area);
                  EXPECT_EQ(AreaCount(t.k700), 1);
                  EXPECT_EQ(t.k700->Nazev, "Šafov");
                }},
        KUPCase{"UntickedTheWholeTerritoryIsRenumbered", "700", Edits("702", "Šafov", ""), false, "",
                [](KUPTest& t, Tgis_Katastr* out, TAreaElement*) {
                  // The same kind of edit with the box cleared renumbers 700 itself, and both of
                  // its areas stay with it.
                  EXPECT_EQ(out, t.k700);
                  EXPECT_EQ(out->GetCislo(), 702);
                  EXPECT_EQ(AreaCount(out), 2);
                }}),
    [](const ::testing::TestParamInfo<KUPCase>& info) { return std::string(info.param.name); });

TEST_F(KUPTest, MovingTheLastAreaLeavesTheTerritoryWithoutGeometry) {
  // Two runs: the first area goes alone, then the one left, ticked again.
  TAreaElement* second = SecondArea(k700);
  // The box is not touched here: for one area of two it opens ticked, so only this area moves.
  Run(second, k700, DialogAnswer().SetText("ed_KU", "600").Click("b_OK"));
  ASSERT_EQ(dialog->Result, kResultOK);
  // The next line takes element 0, so one area has to be left. The geometry is still a container
  // then, although it holds a single area.
  ASSERT_EQ(AreaCount(k700), 1);
  auto* last = static_cast<TAreaElement*>(static_cast<TEntity*>(k700->GetGeometry())->GetElement(0));
  Run(last, k700, DialogAnswer().SetText("ed_KU", "600").SetChecked("cb_AreaOnly", true).Click("b_OK"));
  ASSERT_EQ(dialog->Result, kResultOK);
  EXPECT_EQ(AreaCount(k700), 0);
  // The one area of 600 and the two that came from 700.
  EXPECT_EQ(AreaCount(k600), 3);
  EXPECT_TRUE(last->IsOwnedBy(k600->GetGeometry()));
}

TEST_F(KUPTest, ShowsTheTerritoryAndItsAreas) {
  struct Row {
    const char* name;
    bool second;  // territory 700's second area, else territory 600's only one
    const char* caption;
    const char* count;
    const char* area;
    const char* sum;
    bool areaOnly;
  };
  // The caption is the two texts joined as they stand, so the space between them has to be part of
  // one of them.
  dialog->OldObjectText = "Katastr ";
  dialog->Comment = "(úprava)";
  for (const Row& row : {Row{"single", false, "Katastr (úprava)", "1", "1", "1", false},
                         Row{"two areas", true, "Katastr (úprava)", "2", "1", "2", true}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> seen;
    std::vector<std::string> lists;
    bool areaOnlyShown = false, areaOnlyTicked = false;
    Tgis_Katastr* k = row.second ? k700 : k600;
    TAreaElement* area = row.second ? SecondArea(k700) : static_cast<TAreaElement*>(k600->GetGeometry());
    // The form's caption goes in first and 13 control captions follow, which makes the 14 entries
    // that the indexes below rely on.
    Run(area, k, DialogAnswer().Do([&](IForm& f) {
      seen.push_back(f.Caption());
      for (const char* n : {"l_AreaCount", "l_Area", "l_SumArea", "ed_KU", "ed_Nazev", "ed_Vlastnik", "ed_Cislo_",
                            "ed_ORP", "ed_ORP_Nazev", "ed_Kraj", "ed_Kraj_Nazev", "cb_IsKUMajitel", "l_MajName"})
        seen.push_back(f.FindControl(n)->Caption());
      for (const char* n : {"c_KU", "c_Nazev", "ed_Vlastnik"}) {
        std::string items;
        for (const std::string& i : f.FindControl(n)->Items()) items += i + ";";
        lists.push_back(items);
      }
      areaOnlyShown = f.FindControl("cb_AreaOnly")->Visible();
      areaOnlyTicked = f.FindControl("cb_AreaOnly")->Checked();
    }).Click("b_Storno"));
    EXPECT_EQ(dialog->Result, kResultStorno);
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_EQ(seen[0], row.caption);
    EXPECT_EQ(seen[1], row.count);
    EXPECT_EQ(seen[2], row.area);
    EXPECT_EQ(seen[3], row.sum);
    // A square of 100 x 100 reads as 1, and the two of 700 sum to 2. From index 4 on come the
    // edits, compared as a whole only for 600, where the fixture filled every field.
    if (!row.second) {
      EXPECT_EQ(std::vector<std::string>(seen.begin() + 4, seen.end()),
                (std::vector<std::string>{"600", "Vranov", "41234", "78", "6214", "Znojmo", "CZ064",
                                          "Jihomoravský kraj", "(Celé KU)", "..............."}));
    } else {
      EXPECT_EQ(seen[4], "700");
      EXPECT_EQ(seen[5], "Šafov");
      // Territory 700 has no owner, which the box shows as "0" and not as an empty text.
      EXPECT_EQ(seen[6], "0");
    }
    // The fixture asks for 700 before 600 and for owner 41234 before 1052, yet both lists come out
    // in ascending order.
    EXPECT_EQ(lists[0], "600;700;");
    EXPECT_EQ(lists[2], "1052;41234;");
    EXPECT_EQ(areaOnlyShown, row.areaOnly);
    EXPECT_EQ(areaOnlyTicked, row.areaOnly);
    // Opening the dialog on a territory makes it the model's current one, and Storno does not undo
    // that. The fixture starts with none.
    EXPECT_EQ(parcels->GetActualKatastr(), k);
  }
}

TEST_F(KUPTest, ANewAreaShowsItsOwnAreaAndTheNewCaption) {
  // This text is used when the run gets no territory; with one, the caption starts from
  // OldObjectText.
  dialog->NewObjectText = "Nové KÚ";
  std::string caption, count, area, sum;
  Run(NewArea(0, 200, 50, 250), nullptr, DialogAnswer().Do([&](IForm& f) {
    caption = f.Caption();
    count = f.FindControl("l_AreaCount")->Caption();
    area = f.FindControl("l_Area")->Caption();
    sum = f.FindControl("l_SumArea")->Caption();
  }).Click("b_Storno"));
  EXPECT_EQ(caption, "Nové KÚ");
  EXPECT_EQ(count, "1");
  // 50 x 50 is 2500, a quarter of the 10000 that reads as 1. The separator is asked for, so the
  // check holds under any locale setting.
  EXPECT_EQ(area, "0" + std::string(1, DecimalSeparator()) + "25");
  EXPECT_EQ(sum, area);
}

TEST_F(KUPTest, ARefusedFilingChangesNothingAndNamesTheField) {
  struct Row {
    const char* control;
    const char* text;
    bool existing;  // territory 600's area, else a new one
    const char* field;
  };
  // Each row spoils one number: letters among digits, no digits at all, a decimal comma where a
  // whole number is needed, and a value too large for 32 bits.
  for (const Row& row : {Row{"ed_KU", "12x", false, "Katastr"}, Row{"ed_KU", "6o0", true, "Katastr"},
                         Row{"ed_Cislo_", "abc", true, "Jiný kód katastru"}, Row{"ed_ORP", "62,14", false, "ORP"},
                         Row{"ed_ORP", "99999999999", true, "ORP"}}) {
    SCOPED_TRACE(std::string(row.control) + " " + row.text);
    const std::string before = Snapshot();
    TAreaElement* area = row.existing ? static_cast<TAreaElement*>(k600->GetGeometry()) : NewArea(0, 300, 10, 310);
    DialogAnswer answer;
    // Fields that would change the model come first, so a part-way filing
    // would show (the edits keep their texts from run to run).
    answer.SetText("ed_KU", "800").SetText("ed_Nazev", "Jiné").SetText("ed_Vlastnik", "55");
    answer.SetText("ed_Cislo_", "1").SetText("ed_ORP", "2");
    // The bad text goes in last, so it replaces the valid one typed just before in the same
    // control.
    answer.SetText(row.control, row.text).Click("b_OK");
    std::string message;
    try {
      Run(area, row.existing ? k600 : nullptr, std::move(answer));
      ADD_FAILURE() << "filed";
    } catch (const EConvertError& e) {
      message = e.what();
    }
    // The message has to name the field in the user's words, not by the control's name:
    // "ed_Cislo_" is reported as "Jiný kód katastru".
    EXPECT_NE(message.find(row.field), std::string::npos) << message;
    EXPECT_EQ(dialog->Result, kResultStorno);
    // Had the filing got part of the way, territory 800 or owner 55 would show up here.
    EXPECT_EQ(Snapshot(), before);
    if (row.existing) {
      // The snapshot only counts areas, so the geometry itself is compared as well.
      EXPECT_EQ(k600->GetGeometry(), area);
    }
  }
}

TEST_F(KUPTest, WithoutAParcelModelNothingIsFiled) {
  data->SetElementToRemove(parcels);
  // Once out of "DATA" the model is no longer freed with the world, so its handle joins the list
  // that TearDown frees.
  loose.push_back(HandleOf(parcels));
  TAreaElement* area = NewArea(0, 300, 10, 310);
  // 5 is a valid number, so the exception comes from the absent model and not from reading the
  // text.
  EXPECT_THROW(Run(area, nullptr, DialogAnswer().SetText("ed_KU", "5").Click("b_OK")), EConvertError);
  EXPECT_EQ(dialog->Result, kResultStorno);
  // The area was not attached to anything before the refusal, so it still belongs to the fixture.
  EXPECT_EQ(area->GetOwnersCount(), 0);
  EXPECT_TRUE(dialog->GetOutput() == nullptr);
}

TEST_F(KUPTest, LookUpsNeverCreateTerritories) {
  // Even with the model set to create what it is asked for.
  parcels->AutoCreate = true;
  const std::string before = Snapshot();
  std::vector<std::string> afterChoices;
  Run(NewArea(0, 300, 10, 310), nullptr, DialogAnswer().Do([&](IForm& f) {
    // A choice by name fills in the number, and the later choice by number fills in the name. In
    // between, the number 999 is typed, which no territory has, to see that the look-up does not
    // make one.
    Choose(f, "c_Nazev", "Šafov");
    afterChoices.push_back(f.FindControl("ed_KU")->Caption());
    f.FindControl("ed_KU")->SetCaption("999");
    f.FindControl("ed_Nazev")->SetCaption("Nové");
    Choose(f, "c_KU", "600");
    afterChoices.push_back(f.FindControl("ed_Nazev")->Caption());
  }).Click("b_Storno"));
  EXPECT_EQ(afterChoices, (std::vector<std::string>{"700", "Vranov"}));
  EXPECT_EQ(parcels->FindKatastr(999), nullptr);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(dialog->Result, kResultStorno);
}

TEST_F(KUPTest, ChoosingTheCurrentTerritoryAgainKeepsWhatWasTyped) {
  std::string name, number, vlastnik;
  Run(static_cast<TAreaElement*>(k600->GetGeometry()), k600, DialogAnswer().Do([&](IForm& f) {
    f.FindControl("ed_Nazev")->SetCaption("Vranov nad Dyjí");
    f.FindControl("ed_Vlastnik")->SetCaption("1052");
    // The list still offers "Vranov", because the typed name has not been filed. Choosing the
    // territory that is already current must not load its stored values over the edits.
    Choose(f, "c_Nazev", "Vranov");
    name = f.FindControl("ed_Nazev")->Caption();
    vlastnik = f.FindControl("ed_Vlastnik")->Caption();
    // A different territory does replace the edits, so the check above does not pass merely
    // because choices have no effect.
    Choose(f, "c_KU", "700");
    number = f.FindControl("ed_KU")->Caption();
  }).Click("b_Storno"));
  EXPECT_EQ(name, "Vranov nad Dyjí");
  EXPECT_EQ(vlastnik, "1052");
  EXPECT_EQ(number, "700");
}

TEST_F(KUPTest, DeleteAndStornoChangeNothing) {
  for (const char* button : {"BitBtn1", "b_Storno"}) {
    SCOPED_TRACE(button);
    const std::string before = Snapshot();
    // Typing 700 makes an unwanted filing visible: the area of 600 would move and both counts in
    // the snapshot would change.
    Run(static_cast<TAreaElement*>(k600->GetGeometry()), k600,
        DialogAnswer().SetText("ed_KU", "700").Click(button));
    // The delete button only ends the run with result 3. Territory 600 is still in the model
    // afterwards, so removing it is left to whoever reads the result.
    EXPECT_EQ(dialog->Result, std::string(button) == "BitBtn1" ? 3 : kResultStorno);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(KUPTest, AWrongInputOrOutputIsRefused) {
  TAreaElement* area = NewArea(0, 300, 10, 310);
  // Set to OK beforehand, so that the Storno found afterwards must have been written by the
  // refused run itself.
  dialog->Result = kResultOK;
  EXPECT_THROW(Run(nullptr, nullptr, DialogAnswer().Click("b_OK")), EInvalidCast);
  EXPECT_EQ(dialog->Result, kResultStorno);
  dialog->Result = kResultOK;
  // The area is a valid input here, so the refusal is due to the output: the owner list is an
  // element, but not a territory.
  EXPECT_THROW(Run(area, owners, DialogAnswer().Click("b_OK")), EInvalidCast);
  EXPECT_EQ(dialog->Result, kResultStorno);
}

TEST_F(KUPTest, ScriptsSetItsPropertiesByName) {
  for (auto [name, value] : {std::pair{"Comment", " (KÚ)"}, std::pair{"NewObjectText", "Nové"},
                             std::pair{"OldObjectText", "Staré"}, std::pair{"Color", "7"}})
    dialog->SetPropertyText(name, value);
  // An element is passed as the decimal text of its handle, and the dialog turns it back into the
  // object that GetFrame returns.
  dialog->SetPropertyText("Frame", IntToStr(HandleOf(k600)));
  EXPECT_EQ(dialog->Comment, " (KÚ)");
  EXPECT_EQ(dialog->NewObjectText, "Nové");
  EXPECT_EQ(dialog->OldObjectText, "Staré");
  // The territory's colour on OK, not the form's.
  EXPECT_EQ(dialog->Color, 7);
  EXPECT_EQ(dialog->GetFrame(), k600);
  // A real filing shows that the colour set as text reaches the territory: Barva becomes 7 and not
  // the fixture's 12.
  Run(NewArea(0, 300, 10, 310), nullptr, DialogAnswer().SetText("ed_KU", "600").Click("b_OK"));
  EXPECT_EQ(k600->Barva, 7);
}

}  // namespace
}  // namespace sulka::testing
