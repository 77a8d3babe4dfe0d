// The stand dialog filing areas into the forest model on OK: tables of what
// the user types -> what the model holds afterwards; refused filings change
// nothing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/files/objectfile.h"
#include "core/elements/attributes.h"
#include "lhcp_fixture.h"

namespace sulka::testing {
namespace {

// The whole model as text: every unit's path, its geometry's part count
// and its hatching, the taxators with their units, the area's fixed area.
std::string Snapshot(Tgis_ForestModel* forest, Tgis_Taxator_Collection* taxators, TAreaElement* area,
                     TLHCPDialog* dialog) {
  // Tests compare two of these texts for equality, so a change shows up only if it alters
  // something written here. Attributes such as KATS or LVS are not included.
  std::string out;
  // A std::function rather than auto, because the lambda has to call itself through its own
  // captured name.
  std::function<void(TElement*, int)> walk = [&](TElement* e, int depth) {
    // Testing e here covers a null collection as well, so the recursive call below can pass
    // GetItems() without checking it.
    for (int i = 0; e && i < static_cast<TEntity*>(e)->GetCount(); ++i) {
      TElement* c = static_cast<TEntity*>(e)->GetElement(i);
      // Null children and children that are not forest units are skipped together with whatever
      // lies below them.
      if (auto* u = c ? c->As<Tgis_ForestUnit>() : nullptr) {
        TElement* g = u->GetGeometry();
        // One line per unit, indented by one space per level. The part count is 0 without
        // geometry, the number of members for a multi-area and 1 for anything else, so a group of
        // two areas reads "geo=2".
        out += std::string(static_cast<size_t>(depth), ' ') + u->GetName() + " geo=" +
               (g ? std::to_string(g->Is<TMultiAreaElement>() ? static_cast<TEntity*>(g)->GetCount() : 1) : "0") +
               " z=" + std::to_string(u->Znacka) + "\n";
        // Lower units sit in the collection GetItems() returns, so the walk goes through that. A
        // unit that is not a Tgis_ItemsForestUnit ends its branch.
        if (auto* items = u->As<Tgis_ItemsForestUnit>()) walk(items->GetItems(), depth + 1);
      }
    }
  };
  walk(forest, 0);
  // A taxator created along the way would add a line here, which is how a half-done filing would
  // be noticed.
  for (TElement* t : taxators->Children()) out += "tax " + t->GetName() + "\n";
  out += "fixed=" + std::to_string(area->GetFixedArea()) + " tx=" + dialog->txLHC + "\n";
  return out;
}

// One row of the table: which area is opened, what is typed and what must hold after OK. Each row
// runs as its own test with a newly built fixture, so rows may change the model freely without
// affecting each other.
struct StandFilingCase {
  const char* name;
  bool det;
  const char* feature;  // "" new area, else the group (stand) holding the area
  // Applied in the order given. Since a code box empties the boxes below it, higher levels must
  // come first.
  std::vector<std::pair<const char*, const char*>> texts;
  bool areaOnly;
  const char* outputPath;  // PathOf the output
  // Extra checks after the path comparison; null when the path says enough.
  std::function<void(LHCPTest&, TLHCPDialog&, TAreaElement*)> check;
};

class LHCPFilingTest : public LHCPTest, public ::testing::WithParamInterface<StandFilingCase> {};

TEST_P(LHCPFilingTest, FilesTheAreaAsTyped) {
  const StandFilingCase& c = GetParam();
  // Must be set before Run, which starts the dialog at once.
  dialog->DET = c.det;
  TAreaElement* area = nullptr;
  TElement* feature = nullptr;
  // Copied into a std::string so that the comparisons below go by content and not by pointer.
  const std::string which = c.feature;
  if (which.empty()) {
    area = NewArea(10, 10, 20, 20);
  } else if (which == "1a+") {
    // A group of two areas: the second one is picked.
    area = NewArea(10, 110, 20, 120);
    // The fixture already gave 1a one square, so this makes two parts. The area passed to the
    // dialog is the second one, not the whole geometry.
    g1a->SetNextGeometry(area);
    feature = g1a;
  } else if (which == "stand") {
    // The fixture gives geometry only to the groups, so the stand gets its own area here, at
    // 400..500, clear of all three groups.
    Tgis_Porost* stand = g1a->Get_Porost();
    area = NewArea(400, 0, 500, 100);
    stand->SetGeometry(area);
    feature = stand;
  } else {
    // Any name other than "1a" and "2b" ends up at g3, so a mistyped feature in a new row would
    // silently test group 3.
    Tgis_ForestUnit* f = which == "1a" ? g1a : which == "2b" ? g2b : g3;
    // The cast holds because the fixture gave each of these groups one single square. A group with
    // several parts needs a branch of its own, as "1a+" has.
    area = static_cast<TAreaElement*>(f->GetGeometry());
    feature = f;
  }
  DialogAnswer answer;
  // Only the boxes named in the row are touched; the others keep what the dialog read from the
  // feature. That is how a row can leave out ed_Skupina and still expect the old group name.
  for (const auto& [control, text] : c.texts) answer.SetText(control, text);
  if (c.areaOnly) answer.SetChecked("cb_AreaOnly", true);
  answer.Click("b_OK");
  Run(area, feature, std::move(answer));
  // Fatal, because the output and the model say nothing about filing unless the run ended with OK.
  ASSERT_EQ(dialog->Result, kResultOK);
  auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<Tgis_ForestUnit>() : nullptr;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(PathOf(out), c.outputPath);
  // Calling an empty std::function throws, so rows with a null check are skipped here.
  if (c.check) c.check(*this, *dialog, area);
}

// Texts of the five code boxes.
std::vector<std::pair<const char*, const char*>> Codes(const char* lhc, const char* ls, const char* odd,
                                                       const char* dil, const char* por,
                                                       std::vector<std::pair<const char*, const char*>> more) {
  // Listed from the top level down and followed by the extra texts, so typing ed_Skupina after
  // these five is not undone by the emptying of lower boxes. One extra pair gives six in all.
  std::vector<std::pair<const char*, const char*>> out{
      {"ed_LHC", lhc}, {"ed_LS", ls}, {"ed_Oddeleni", odd}, {"ed_Dilec", dil}, {"ed_Porost", por}};
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

// Counts as Snapshot does: 0 for a null unit or one without geometry, the member count for a
// multi-area, otherwise 1.
int Parts(Tgis_ForestUnit* u) {
  TElement* g = u ? u->GetGeometry() : nullptr;
  if (!g) return 0;
  return g->Is<TMultiAreaElement>() ? static_cast<TEntity*>(g)->GetCount() : 1;
}

// The row's name becomes part of the test's name, so it must be unique and made of letters and
// digits. Expected paths also show how codes are normalised: typing "b" and "C" for the
// sub-compartment and the stand must give "B" and "c", hence "1/2/7/B/c/5".
INSTANTIATE_TEST_SUITE_P(
    Table, LHCPFilingTest,
    ::testing::Values(
        StandFilingCase{"NewAreaJoinsTheGroupNamed", true, "", Codes("1", "2", "3", "A", "a", {{"ed_Skupina", "1a"}}),
                   false, "1/2/3/A/a/1a",
                   [](LHCPTest& t, TLHCPDialog&, TAreaElement*) { EXPECT_EQ(Parts(t.g1a), 2); }},
        StandFilingCase{"NewAreaWithANewNameMakesAGroup", true, "", Codes("1", "2", "3", "A", "a", {{"ed_Skupina", "4c"}}),
                   false, "1/2/3/A/a/4c",
                   [](LHCPTest& t, TLHCPDialog&, TAreaElement* area) {
                     // Compares pointers: the new group must take the very area that was passed
                     // in, not a copy.
                     EXPECT_EQ(t.Group(1, 2, 3, "A", "a", "4c")->GetGeometry(), area);
                     // The new area at 10..20 lies inside 1a's square of 0..100, yet 1a must not
                     // gain it, because the typed name decides and not the position.
                     EXPECT_EQ(Parts(t.g1a), 1);
                   }},
        StandFilingCase{"NewPathIsCreatedOnOK", true, "", Codes("1", "2", "7", "b", "C", {{"ed_Skupina", "5"}}), false,
                   "1/2/7/B/c/5", nullptr},
        StandFilingCase{"RenamingAWholeGroupMergesItIntoTheOther", true, "2b",
                   Codes("1", "2", "3", "A", "a", {{"ed_Skupina", "1a"}}), false, "1/2/3/A/a/1a",
                   [](LHCPTest& t, TLHCPDialog&, TAreaElement*) {
                     // One part of its own plus the one from 2b. The emptied 2b is read through
                     // the fixture's pointer next, so this row relies on the group object
                     // outliving the merge.
                     EXPECT_EQ(Parts(t.g1a), 2);
                     EXPECT_EQ(t.g2b->GetGeometry(), nullptr);
                   }},
        StandFilingCase{"NewStandCodeMovesTheGroupUnderIt", true, "2b", Codes("1", "2", "3", "A", "b", {}), false,
                   "1/2/3/A/b/2b",
                   [](LHCPTest& t, TLHCPDialog&, TAreaElement*) {
                     // The group has to vanish from its old stand, not just appear in the new one.
                     // The same object is then checked through g2b, with its single part intact.
                     EXPECT_EQ(t.Group(1, 2, 3, "A", "a", "2b"), nullptr);
                     EXPECT_EQ(Parts(t.g2b), 1);
                   }},
        StandFilingCase{"AreaOnlyMovesThePickedPartAlone", true, "1a+",
                   Codes("1", "2", "3", "A", "a", {{"ed_Skupina", "2b"}}), true, "1/2/3/A/a/2b",
                   [](LHCPTest& t, TLHCPDialog&, TAreaElement*) {
                     // The two parts of 1a become one and the single part of 2b becomes two.
                     // Without the check box the whole group would be the thing renamed.
                     EXPECT_EQ(Parts(t.g1a), 1);
                     EXPECT_EQ(Parts(t.g2b), 2);
                   }},
        StandFilingCase{"AnEmptyLevelLeavesANewAreaOutsideTheModel", true, "",
                   Codes("1", "2", "3", "A", "", {{"ed_Skupina", "9"}}), false, "-/-/-/-/-/9",
                   [](LHCPTest& t, TLHCPDialog& d, TAreaElement* area) {
                     // With the stand box empty the output is a group with no units above it,
                     // hence the dashes in the path, but it still holds the area. Run notes its
                     // handle in loose for the cleanup.
                     EXPECT_EQ(static_cast<Tgis_ForestUnit*>(d.GetOutput()->As<Tgis_ForestUnit>())->GetGeometry(),
                               area);
                     EXPECT_EQ(t.Group(1, 2, 3, "A", "a", "9"), nullptr);
                   }},
        StandFilingCase{"HatchingsOf999AndAboveStay", true, "1a", Codes("1", "2", "3", "A", "a", {{"ed_Srafa", "1000"}}),
                   false, "1/2/3/A/a/1a", [](LHCPTest& t, TLHCPDialog&, TAreaElement*) { EXPECT_EQ(t.g1a->Znacka, 1000); }},
        StandFilingCase{"HatchingsBelow999BecomePlain", true, "1a", Codes("1", "2", "3", "A", "a", {{"ed_Srafa", "5"}}),
                   false, "1/2/3/A/a/1a", [](LHCPTest& t, TLHCPDialog&, TAreaElement*) { EXPECT_EQ(t.g1a->Znacka, 1); }},
        StandFilingCase{"AttributesAndCadastreAreWritten", true, "1a",
                   Codes("1", "2", "3", "A", "a",
                         {{"ed_KATS", "20,10"}, {"ed_ZVL_STATUT", "Z1"}, {"ed_KAT_Poznamka", "pozn"}, {"ed_LVS", "4"},
                          {"ed_Vymera", "0,25"}}),
                   false, "1/2/3/A/a/1a",
                   [](LHCPTest& t, TLHCPDialog& d, TAreaElement* area) {
                     // Kept in the order typed, although the dialog's KATSList is "10,20".
                     EXPECT_EQ(t.g1a->GetKATS(), "20,10");
                     EXPECT_EQ(t.g1a->GetZVL_STATUT(), "Z1");
                     EXPECT_EQ(t.g1a->GetKAT_Poznamka(), "pozn");
                     EXPECT_EQ(t.g1a->LVS, 4);
                     // The link is found by position: 1a covers 0..100 and the parcel's part
                     // covers 0..200, which belongs to parcel group 12.
                     EXPECT_EQ(t.g1a->GetSkupinaParcel(), t.skp);
                     // The text was typed with a decimal comma, "0,25".
                     EXPECT_DOUBLE_EQ(area->GetFixedArea(), 0.25);
                     // After OK the dialog keeps the filed codes in its tx fields.
                     EXPECT_EQ(d.txLHC, "1");
                     EXPECT_EQ(d.txPorost, "a");
                   }},
        StandFilingCase{"AFirstTaxatorNameCreatesTheTaxator", true, "1a",
                   Codes("1", "2", "3", "A", "a", {{"combo_Taxator", " Jan Novák "}, {"Combo_TaxPro", "DIL"}}), false,
                   "1/2/3/A/a/1a",
                   [](LHCPTest& t, TLHCPDialog& d, TAreaElement*) {
                     // The fixture's list starts empty, so a count of 1 means this name was added.
                     // It is fatal because element 0 is read next.
                     ASSERT_EQ(t.taxators->GetCount(), 1);
                     // "DIL" puts the taxator on the sub-compartment, so it is looked up there and
                     // not on the group.
                     EXPECT_EQ(t.g1a->Get_Dilec()->OwnTaxator(), t.taxators->GetElement(0));
                     EXPECT_EQ(d.txTaxPro, "DIL");
                     // The spaces around the typed name are trimmed.
                     EXPECT_EQ(d.txTaxator, "Jan Novák");
                   }},
        StandFilingCase{"StandModeMakesAStandOfTheFirstLetter", false, "", Codes("1", "2", "3", "A", "x", {}), false,
                   "1/2/3/A/x",
                   [](LHCPTest& t, TLHCPDialog&, TAreaElement* area) {
                     // In stand mode the output is the stand itself, and the area becomes its
                     // geometry directly with no group in between.
                     auto* s = t.dialog->GetOutput()->As<Tgis_Porost>();
                     EXPECT_EQ(s->GetGeometry(), area);
                     EXPECT_EQ(s->Znacka, 1);
                   }},
        StandFilingCase{"StandModeMovesAStandToAnotherSubCompartment", false, "stand",
                   Codes("1", "2", "3", "B", "a", {}), false, "1/2/3/B/a", nullptr}),
    [](const ::testing::TestParamInfo<StandFilingCase>& info) { return std::string(info.param.name); });

// A filing that cannot be done is refused whole: nothing in the model, the
// area or the dialog's codes changes, and the message names the field.
TEST_F(LHCPTest, RefusedFilingChangesNothing) {
  struct Row {
    const char* control;
    const char* text;
    const char* field;
  };
  // Three ways for a numeric code to fail: a trailing letter, a decimal fraction and a word. All
  // passes share one fixture, so the snapshot is taken anew in each.
  for (const Row& row : {Row{"ed_LHC", "1x", "LHC"}, Row{"ed_LS", "2.5", "LS"}, Row{"ed_Oddeleni", "tři", "Oddělení"}}) {
    SCOPED_TRACE(row.control);
    TAreaElement* area = NewArea(10, 10, 20, 20);
    // Set before the snapshot and different from the 9 typed below, so a fixed area written ahead
    // of the refusal would show.
    area->SetFixedArea(0.5);
    const std::string before = Snapshot(forest, taxators, area, dialog);
    DialogAnswer answer;
    // Typed top down: a code box empties the boxes below it.
    for (const auto& [control, text] :
         Codes("1", "2", "3", "Z", "q", {{"ed_Skupina", "7"}, {"combo_Taxator", "Nový"}, {"ed_Vymera", "9"}}))
      answer.SetText(control, std::string(control) == row.control ? row.text : text);
    answer.Click("b_OK");
    try {
      Run(area, nullptr, std::move(answer));
      // Reached only when DoIt returned normally. A refusal leaves Run by exception, past its last
      // line, so no output is recorded in loose.
      ADD_FAILURE() << "no refusal";
    } catch (const EConvertError& e) {
      // The message must name both the field and the rejected text, so the user can find what to
      // correct.
      EXPECT_NE(std::string(e.what()).find(row.field), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(row.text), std::string::npos) << e.what();
    }
    EXPECT_EQ(dialog->Result, kResultStorno);
    EXPECT_EQ(Snapshot(forest, taxators, area, dialog), before);
    EXPECT_EQ(dialog->GetOutput(), nullptr);
  }
}

// A hatching the user did not touch is filed as it was read, whatever
// other fields changed; one the user typed follows the plain-code rule.
TEST_F(LHCPTest, UntouchedHatchingStaysAsRead) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> texts;
    int32_t expected;
  };
  // The starting value 110 is below 999, so it would become 1 if the rule for typed codes were
  // applied to it. Typing 120 does give 1, while 1200 is high enough to stay.
  const std::vector<Row> rows = {
      {"OtherFieldsOnly", Codes("1", "2", "3", "A", "a", {{"ed_KATS", "20"}, {"ed_LVS", "3"}}), 110},
      {"NothingChanged", Codes("1", "2", "3", "A", "a", {}), 110},
      {"HatchingTyped", Codes("1", "2", "3", "A", "a", {{"ed_Srafa", "120"}}), 1},
      {"HatchingOfItsOwnTyped", Codes("1", "2", "3", "A", "a", {{"ed_Srafa", "1200"}}), 1200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialog->DET = true;
    // Reset in each pass, because an earlier row may have left 1 or 1200, and done before Run so
    // that the dialog reads it.
    g1a->Znacka = 110;
    DialogAnswer answer;
    for (const auto& [control, text] : row.texts) answer.SetText(control, text);
    answer.Click("b_OK");
    Run(static_cast<TAreaElement*>(g1a->GetGeometry()), g1a, std::move(answer));
    ASSERT_EQ(dialog->Result, kResultOK);
    EXPECT_EQ(g1a->Znacka, row.expected);
  }
}

TEST_F(LHCPTest, StornoFilesNothingButKeepsTheLimitAndTheIferChoice) {
  TAreaElement* area = NewArea(10, 10, 20, 20);
  const std::string before = Snapshot(forest, taxators, area, dialog);
  Run(area, nullptr,
      DialogAnswer()
          .SetText("ed_Skupina", "9")
          .SetText("ed_MezBezlesi", "80")
          .SetChecked("cb_Ifer", true)
          .Click("b_Storno"));
  EXPECT_EQ(dialog->Result, kResultStorno);
  EXPECT_EQ(Snapshot(forest, taxators, area, dialog), before);
  // These two are settings of the dialog and not of the model, so they survive Storno while the
  // typed group "9" does not.
  EXPECT_EQ(dialog->MezBezlesi, 80);
  EXPECT_TRUE(dialog->Ifer);
  // The limit was 80 before this run, so getting 100 shows that unreadable text falls back to the
  // default and not to the last value.
  Run(area, nullptr, DialogAnswer().SetText("ed_MezBezlesi", "sto").Click("b_Storno"));
  EXPECT_EQ(dialog->MezBezlesi, 100);
}

// A run that changes nothing leaves the model as it was, byte for byte in
// its saved form: looking units up moves no cursor that is saved with it.
TEST_F(LHCPTest, ARunThatChangesNothingLeavesTheSavedModelAsItWas) {
  struct Row {
    const char* name;
    bool det;
    bool newArea;
    const char* button;
  };
  const std::vector<Row> rows = {
      {"Storno on a stand group", true, false, "b_Storno"},
      {"an untouched OK on a stand group", true, false, "b_OK"},
      {"Storno on a new area", true, true, "b_Storno"},
      {"Storno on a stand", false, false, "b_Storno"},
  };
  // The process id keeps test processes running side by side from overwriting each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lhcp_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Saves the forest to a file and returns its bytes. The check inside is EXPECT and not ASSERT,
  // because a fatal assertion cannot be used in a function that returns a value.
  auto saved = [&](const char* name) {
    const std::string path = (dir / name).string();
    Owned<TSave> save(new TSave());
    save->FileName = path;
    save->SetInput(forest);
    save->DoIt();
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, bytes));
    return bytes;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialog->DET = row.det;
    // The cast gives both branches of the conditional a common type.
    Tgis_ForestUnit* feature = row.det ? static_cast<Tgis_ForestUnit*>(g1a) : g1a->Get_Porost();
    auto* area = row.newArea ? NewArea(10, 10, 20, 20) : static_cast<TAreaElement*>(feature->GetGeometry());
    // The stand has no geometry from the fixture. It gets one before the first save, so that both
    // files contain it.
    if (!area) {
      area = NewArea(400, 0, 500, 100);
      feature->SetGeometry(area);
    }
    // Starts each pass from a cleared position, which the check after the run expects to find
    // cleared again.
    forest->SetActualLHC(nullptr);
    const std::string before = saved("before.fnr");
    Run(area, row.newArea ? nullptr : feature, DialogAnswer().Click(row.button));
    EXPECT_EQ(saved("after.fnr"), before);
    EXPECT_EQ(forest->GetActualLHC(), nullptr);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(LHCPTest, DeleteButtonGivesThree) {
  Run(NewArea(10, 10, 20, 20), nullptr, DialogAnswer().Click("BitBtn1"));
  EXPECT_EQ(dialog->Result, kResultDeleteArea);
}

// Look-ups never create units, whatever the model's AutoCreate says: a
// district typed into the box is created only on OK.
TEST_F(LHCPTest, LookUpsNeverCreateUnits) {
  forest->AutoCreate = true;
  TAreaElement* area = NewArea(10, 10, 20, 20);
  // Filled beforehand so that an empty list proves the step inside the dialog really ran and
  // replaced it.
  std::vector<std::string> compartments{"x"};
  Run(area, nullptr,
      DialogAnswer()
          .SetText("ed_LHC", "1")
          .SetText("ed_LS", "9")
          .SetText("ed_Oddeleni", "4")
          .SetText("ed_Dilec", "D")
          .SetText("ed_Porost", "e")
          .SetText("ed_Skupina", "1")
          .Do([&](IForm& f) { compartments = f.FindControl("ed_Oddeleni")->Items(); })
          .Click("b_Storno"));
  // District 9 does not exist, so it has no compartments to offer.
  EXPECT_TRUE(compartments.empty());
  // Still only district 2. Finding unit 1 here also sets the level in which the next line looks
  // for district 9.
  EXPECT_EQ(forest->FindLHC(1)->ItemCount(), 1);
  EXPECT_EQ(forest->FindLS(9), nullptr);

  // The same texts with OK instead of Storno, to show that the missing levels are then created in
  // one go.
  Run(area, nullptr,
      DialogAnswer()
          .SetText("ed_LHC", "1")
          .SetText("ed_LS", "9")
          .SetText("ed_Oddeleni", "4")
          .SetText("ed_Dilec", "D")
          .SetText("ed_Porost", "e")
          .SetText("ed_Skupina", "1")
          .Click("b_OK"));
  EXPECT_EQ(PathOf(dialog->GetOutput()->As<Tgis_ForestUnit>()), "1/9/4/D/e/1");
}

TEST_F(LHCPTest, ExtraAttributesGoToTheFeaturesRecord) {
  // Each name in this list becomes a row of the grid as name, tab, value; the value is empty while
  // the feature has none.
  dialog->DynamicProps = "Vlastni,Druhy";
  std::vector<std::string> rows;
  Run(static_cast<TAreaElement*>(g1a->GetGeometry()), g1a,
      DialogAnswer()
          .Do([&](IForm& f) { rows = f.FindControl("SG")->Items(); })
          .SetItems("SG", {"Vlastni\tano", "Druhy\tdva"})
          .Click("b_OK"));
  EXPECT_EQ(rows, (std::vector<std::string>{"Vlastni\t", "Druhy\t"}));
  ASSERT_NE(g1a->GetProperties(), nullptr);
  EXPECT_EQ(g1a->GetPropertyText("Vlastni"), "ano");
  EXPECT_EQ(g1a->GetPropertyText("Druhy"), "dva");
}

TEST_F(LHCPTest, DontShowFormFilesThePresetValues) {
  // DoIt is called directly and not through Run, because with no form shown there is nothing to
  // use up a queued answer.
  dialog->DontShowForm = true;
  g1a->SetKATS("10");
  dialog->SetInput(g1a->GetGeometry());
  dialog->SetOutput(g1a);
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, kResultOK);
  EXPECT_EQ(dialog->GetOutput(), g1a);
  // The codes come from the feature itself, so filing without a form must leave the group where it
  // was and keep the preset KATS.
  EXPECT_EQ(PathOf(g1a), "1/2/3/A/a/1a");
  EXPECT_EQ(g1a->GetKATS(), "10");
  EXPECT_EQ(dialog->txLHC, "1");
}

}  // namespace
}  // namespace sulka::testing
