// The block point's dialog through the dialog driver: the point kinds it
// offers and in what order, what it writes into the point per result, the
// colour picker, the attribute grid and the kinds whose points may turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/propertytext.h"
#include "editing/editors/mavelpointdialog.h"
#include "geometry/features.h"
#include "linedialog_fixture.h"
#include "render/drawing/colorpalette.h"

namespace sulka::testing {
namespace {

// Fixture that builds what a row needs: the table of point kinds, the dialog with its two code
// lists, and an input that is either a bare point or a block point. The tests then run the dialog
// with a scripted answer and read the result back from its output. Every element made by Bare and
// BlockPoint is entered in loose by its handle.
class PointDialogTest : public LineDialogTest {
 protected:
  // Besides the fixture's point kind 12 "Kámen" (colour 6, symbol 44): 14
  // "Strom" (2, 55) and 16 "Pata" (9, 66), in this order.
  void AddPointKinds() {
    // AddKinds supplies the table and the first point kind; the two kinds below are appended
    // behind it, which gives the table order 12, 14, 16.
    TMavelDruhy* kinds = AddKinds();
    struct K {
      const char* name;
      int32_t code, colour, symbol;
    };
    for (const K& k : {K{"Strom", 14, 2, 55}, K{"Pata", 16, 9, 66}}) {
      auto* kind = new TMavelDruh();
      kind->SetName(k.name);
      kind->KOD = k.code;
      kind->Barva = k.colour;
      kind->Znacka = k.symbol;
      kind->Typ = 'B';
      kinds->GetB()->SetNextElement(kind);
    }
  }

  // A point geometry with no block point around it. Rows with druh 0 pass it in to see the dialog
  // make the block point itself.
  TPointElement* Bare() {
    auto* g = new TPointElement();
    g->SetMinX(10);
    g->SetMinY(20);
    loose.push_back(HandleOf(g));
    return g;
  }

  // A block point of the kind, colour 3, symbol 5, origin 4.
  TMavelPointElement* BlockPoint(int16_t druh) {
    // Colour 3 and symbol 5 belong to none of the kinds in the table (6/44, 2/55, 9/66), so
    // Describe shows whether a value came from the point or from a kind.
    auto* p = new TMavelPointElement();
    p->SetGeometry(Bare());
    p->Druh = druh;
    p->Barva = 3;
    p->Znacka = 5;
    p->Presnost = 4;
    loose.push_back(HandleOf(p));
    return p;
  }

  // The default angleCodes is an empty list, so a test that cares about turning has to name its
  // codes, as Dialog("12,16", "16") does.
  TMavelPointDialog* Dialog(const std::string& codes, const std::string& angleCodes = "") {
    auto* d = NewDialog<TMavelPointDialog>();
    d->SetDruhyList(codes);
    d->SetDruhyListAngle(angleCodes);
    return d;
  }

  // "Druh/Barva/Znacka".
  static std::string Describe(const TMavelPointElement* p) {
    return std::to_string(p->Druh) + "/" + std::to_string(p->Barva) + "/" + std::to_string(p->Znacka);
  }
};

// Collects the names by index, so the result keeps the order in which the properties are published
// and a test can compare positions.
std::vector<std::string> DialogPropNames(const TElement* e) {
  std::vector<std::string> out;
  for (int i = 0; i < GetPropCount(e); ++i) out.push_back(GetPropNameByIndex(e, i));
  return out;
}

TEST_F(PointDialogTest, PublishesItsPropertiesAfterThoseOfThePointDialog) {
  auto* dialog = NewDialog<TMavelPointDialog>();
  const std::vector<std::string> names = DialogPropNames(dialog);
  const std::vector<std::string> added{"DruhyList", "DruhyListAngle", "ActiveDruhIndex", "NewDruh", "DynamicProps"};
  // Must stop the test here: with fewer than five names, the iterator arithmetic below would step
  // in front of begin().
  ASSERT_GE(names.size(), added.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(added.size()), names.end()), added);
  EXPECT_NE(std::find(names.begin(), names.end(), "AngleCHange"), names.end());
  EXPECT_NE(FindElementClass("TMavelPointDialog"), nullptr);
  // Reading the list back gives its normal form: the blank after the comma goes and the entry x,
  // which is no number, is dropped.
  dialog->SetDruhyList("16, 12,x");
  EXPECT_EQ(dialog->GetPropertyText("DruhyList"), "16,12");
  dialog->SetPropertyText("DruhyListAngle", "14");
  EXPECT_EQ(dialog->GetDruhyListAngle(), "14");
}

TEST_F(PointDialogTest, OffersTheListedPointKindsInTheirOrder) {
  struct Row {
    const char* name;
    const char* codes;
    int16_t druh;  // 0: a bare point
    std::vector<std::string> entries;
    int32_t selected;
  };
  // The entries don't follow the order of the codes: "16,12" shows 12 before 16. A point's own
  // kind that isn't listed goes to the end, so 14 lands at index 2 behind 12 and 16, although the
  // table has it between them.
  const std::vector<Row> rows = {
      {"a new point takes the first", "16,12", 0, {"Kámen[12]", "Pata[16]"}, 0},
      {"the point's own kind", "16,12", 16, {"Kámen[12]", "Pata[16]"}, 1},
      {"a kind not listed is added", "16,12", 14, {"Kámen[12]", "Pata[16]", "Strom[14]"}, 2},
      {"line kinds are not offered", "5,12", 12, {"Kámen[12]"}, 0},
      {"nothing listed", "", 12, {"Kámen[12]"}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AddPointKinds();
    TMavelPointDialog* dialog = Dialog(r.codes);
    std::vector<std::string> shown;
    // Starts at -2 so that a callback that never ran can't pass for an index of -1, which means no
    // selection.
    int32_t selected = -2;
    TElement* input = r.druh ? static_cast<TElement*>(BlockPoint(r.druh)) : Bare();
    // The list is read while the form is open, then result 2 closes it as Storno. The active index
    // checked afterwards therefore has to survive a cancelled dialog.
    Run(dialog, input, DialogAnswer().Do([&](IForm& f) {
      shown = f.FindControl("ComboDruh")->Items();
      selected = f.FindControl("ComboDruh")->ItemIndex();
    }).Result(2));
    EXPECT_EQ(shown, r.entries);
    EXPECT_EQ(selected, r.selected);
    EXPECT_EQ(dialog->GetActiveDruhIndex(), r.selected);
    // Each row calls AddPointKinds again, so the table is removed here and the next row starts
    // with one of its own.
    script.world->GetObjectModel()->FindElementByName("Znacky_DBF")->Free();
  }
}

TEST_F(PointDialogTest, WritesThePointOnlyOnOkOrWithoutTheForm) {
  struct Row {
    const char* name;
    int16_t druh;  // 0: a bare point
    bool dontShow;
    int32_t choose;  // entry chosen in the form; -1 none
    int32_t symbol;  // typed into "Značka:"; -1 none
    int32_t result;
    const char* expected;
    bool angle;
  };
  // Expected values are kind/colour/symbol. Typing 70 changes only the symbol, 16/3/5 to 16/3/70,
  // while choosing entry 0 takes all three from kind 12. The control accepts 100000, but the point
  // ends up with 32767, the largest 16-bit value. The angle flag is true for kind 16 only, the one
  // code in the angle list.
  const std::vector<Row> rows = {
      {"a new point without the form takes the first kind", 0, true, -1, -1, 1, "12/6/44", false},
      {"OK writes the typed symbol", 16, false, -1, 70, 1, "16/3/70", true},
      {"the largest symbol", 16, false, -1, 100000, 1, "16/3/32767", true},
      {"a chosen kind brings its colour and symbol", 16, false, 0, -1, 1, "12/6/44", false},
      {"Storno writes nothing, a kind chosen goes back", 16, false, 0, 70, 2, "16/3/5", false},
      {"deleting writes nothing", 16, false, 0, 70, 3, "16/3/5", false},
      {"turning writes nothing", 16, false, 0, 70, 4, "16/3/5", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AddPointKinds();
    TMavelPointDialog* dialog = Dialog("12,16", "16");
    dialog->DontShowForm = r.dontShow;
    TElement* input = r.druh ? static_cast<TElement*>(BlockPoint(r.druh)) : Bare();
    DialogAnswer answer;
    // The kind is chosen before the symbol is typed, because choosing a kind brings its own symbol
    // and would replace a typed one.
    if (r.choose >= 0) answer.SetItemIndex("ComboDruh", r.choose);
    if (r.symbol >= 0) answer.Do([&](IForm& f) { f.FindControl("ed_Znacka")->SetValue(r.symbol); });
    answer.Result(r.result);
    // Counted before and after, so the row without the form proves that no form was opened, not
    // merely that the values came out right.
    const size_t runsBefore = DialogDriver::Instance().Runs().size();
    Run(dialog, input, answer);
    EXPECT_EQ(DialogDriver::Instance().Runs().size() - runsBefore, r.dontShow ? 0u : 1u);
    EXPECT_EQ(dialog->Result, r.result);
    auto* point = dialog->GetOutput() ? dialog->GetOutput()->As<TMavelPointElement>() : nullptr;
    ASSERT_NE(point, nullptr);
    // A block point is edited in place and comes back as the output. A bare point becomes the
    // geometry of a new block point instead.
    EXPECT_EQ(r.druh ? static_cast<TElement*>(point) : point->GetGeometry(), input);
    EXPECT_EQ(Describe(point), r.expected);
    // The flag is compared only after OK; for the other results the row's angle column has no
    // meaning.
    if (r.result == 1) {
      EXPECT_EQ(dialog->AngleCHange, r.angle);
    }
    EXPECT_EQ(point->Presnost, r.druh ? 4 : 0);
    DialogDriver::Instance().Reset();
    script.world->GetObjectModel()->FindElementByName("Znacky_DBF")->Free();
  }
}

// A point of a kind the table lacks keeps its kind, colour and symbol until
// the user picks another: the list shows the kind by its number, whether the
// dialog is fresh or came from a point of a listed kind.
TEST_F(PointDialogTest, AKindTheTableLacksIsKeptAndShownByItsNumber) {
  struct Row {
    const char* name;
    int16_t before;  // kind of a point the dialog showed first; 0 none
    bool dontShow;
    int32_t choose;  // entry chosen in the form; -1 none
    int32_t result;
    const char* expected;
  };
  // Kind 99 is in neither the table nor the list, so 99/3/5 means that nothing was touched. The
  // rows with before set to 16 catch a dialog that carries the previous point's selection over to
  // this one. Only the last row picks a kind, entry 0, and gets 12/6/44.
  const std::vector<Row> rows = {
      {"a fresh dialog without the form", 0, true, -1, 1, "99/3/5"},
      {"a used dialog without the form", 16, true, -1, 1, "99/3/5"},
      {"a fresh dialog, OK", 0, false, -1, 1, "99/3/5"},
      {"a used dialog, OK", 16, false, -1, 1, "99/3/5"},
      {"a used dialog, Storno", 16, false, -1, 2, "99/3/5"},
      {"another kind chosen", 16, false, 0, 1, "12/6/44"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AddPointKinds();
    TMavelPointDialog* dialog = Dialog("12,16");
    // A complete run with a point of a listed kind leaves the dialog with a selection behind it.
    // The driver is reset so that only the second run counts below.
    if (r.before) {
      Run(dialog, BlockPoint(r.before), DialogAnswer().Result(1));
      DialogDriver::Instance().Reset();
    }
    dialog->DontShowForm = r.dontShow;
    TMavelPointElement* point = BlockPoint(99);
    std::string shown;
    DialogAnswer answer;
    answer.Do([&](IForm& f) {
      IControl* box = f.FindControl("ComboDruh");
      // With no selection shown stays empty, and the comparison with "99" then fails instead of
      // indexing the items with -1.
      if (box->ItemIndex() >= 0) shown = box->Items()[static_cast<size_t>(box->ItemIndex())];
    });
    if (r.choose >= 0) answer.SetItemIndex("ComboDruh", r.choose);
    answer.Result(r.result);
    Run(dialog, point, answer);
    if (!r.dontShow) {
      EXPECT_EQ(shown, "99");
    }
    EXPECT_EQ(Describe(point), r.expected);
    DialogDriver::Instance().Reset();
    script.world->GetObjectModel()->FindElementByName("Znacky_DBF")->Free();
  }
}

TEST_F(PointDialogTest, WorksWithoutKinds) {
  // No kinds are added here, so the codes 12 and 16 have nothing to refer to. The angle list holds
  // 0 because that is the kind the new point ends up with, which is why AngleCHange is expected to
  // be true.
  TMavelPointDialog* dialog = Dialog("12,16", "0");
  dialog->DontShowForm = true;
  TPointElement* bare = Bare();
  Run(dialog, bare, DialogAnswer());
  EXPECT_EQ(dialog->Result, kResultOK);
  auto* point = dialog->GetOutput()->As<TMavelPointElement>();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(Describe(point), "0/0/0");
  EXPECT_TRUE(dialog->AngleCHange);
  EXPECT_TRUE(dialog->FindFormControl("ComboDruh")->Items().empty());
  // Anything but a point is left alone.
  auto* other = NewDialog<TMavelPointDialog>();
  TPolyLineElement* line = Polyline({{0, 0}, {1, 1}});
  loose.push_back(HandleOf(line));
  Run(other, line, DialogAnswer());
  EXPECT_EQ(other->GetOutput(), nullptr);
  EXPECT_EQ(other->Result, kResultStorno);
}

TEST_F(PointDialogTest, TheColourPanelOpensThePickerBesideTheForm) {
  TMavelPointDialog* dialog = Dialog("");
  TMavelPointElement* point = BlockPoint(16);
  int32_t formRight = 0, formTop = 0, pickerLeft = -1, pickerTop = -1;
  std::string shown;
  // Two answers are queued before DoIt, since the picker opens while the first answer is still
  // being played: the click on ColorPanel opens it, the second answer serves it, and only then
  // does b_OK close the dialog. The form's position is taken before that click.
  DialogDriver::Instance().Queue(DialogAnswer().Do([&](IForm& f) {
    formRight = f.Left() + f.Width();
    formTop = f.Top();
    shown = f.FindControl("ColorPanel")->Caption();
  }).Click("ColorPanel").Click("b_OK"));
  DialogDriver::Instance().Queue(DialogAnswer().Expect("Barvy").Do([&](IForm& f) {
    pickerLeft = f.Left();
    pickerTop = f.Top();
  }).Click("Panel8"));
  dialog->SetInput(point);
  dialog->DoIt();
  EXPECT_EQ(shown, "3");
  EXPECT_EQ(pickerLeft, formRight + 1);
  EXPECT_EQ(pickerTop, formTop);
  EXPECT_EQ(dialog->Result, kResultOK);
  // Only the colour moves, from 3 to the 7 that Panel8 stands for; kind 16 and symbol 5 stay as
  // they were.
  EXPECT_EQ(Describe(point), "16/7/5");
  EXPECT_EQ(dialog->FindFormControl("ColorPanel")->Color(), int32_t(ColorCodeToColor(7)));
}

TEST_F(PointDialogTest, TheGridWritesTheNamedAttributes) {
  struct Row {
    const char* name;
    const char* props;
    std::vector<std::string> typed;
    int32_t result;
    bool gridShown;
    std::vector<std::pair<std::string, std::string>> expected;  // empty: no record
  };
  // Each typed row is a name and a value split by a tab. A name given in props but not typed, such
  // as POZN in the third row, reads back as empty text. In the Storno row the grid is shown, yet
  // the point must stay without a record.
  const std::vector<Row> rows = {
      {"no names: no grid, no record", "", {}, 1, false, {}},
      {"names the point lacks are made", "VYSKA, POZN", {"VYSKA\t12", "POZN\tdub"}, 1, true,
       {{"VYSKA", "12"}, {"POZN", "dub"}}},
      {"a name without a row is empty", "VYSKA,POZN", {"VYSKA\t3"}, 1, true, {{"VYSKA", "3"}, {"POZN", ""}}},
      {"Storno writes none", "VYSKA", {"VYSKA\t12"}, 2, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TMavelPointDialog* dialog = Dialog("");
    dialog->DynamicProps = r.props;
    TMavelPointElement* point = BlockPoint(16);
    // Starts as the opposite of what is expected, so the check fails if the callback never runs.
    bool gridShown = !r.gridShown;
    std::vector<std::string> names;
    Run(dialog, point, DialogAnswer().Do([&](IForm& f) {
      gridShown = f.FindControl("PanelDynamic")->Visible();
      // Takes the part before the tab, the name column, before SetItems replaces the rows with the
      // typed ones.
      for (const std::string& row : f.FindControl("SG")->Items()) names.push_back(row.substr(0, row.find('\t')));
    }).SetItems("SG", r.typed).Result(r.result));
    EXPECT_EQ(gridShown, r.gridShown);
    if (r.gridShown) {
      // The Storno row expects no record and so has no expected pairs to count; its grid still has
      // one line, for VYSKA.
      EXPECT_EQ(names.size(), r.expected.empty() ? 1u : r.expected.size());
    }
    if (r.expected.empty()) {
      EXPECT_TRUE(point->HasNoProperties());
      continue;
    }
    ASSERT_FALSE(point->HasNoProperties());
    for (const auto& [name, value] : r.expected) EXPECT_EQ(point->GetProperties()->GetPropertyText(name), value) << name;
  }
}

TEST_F(PointDialogTest, TheOriginAttributeIsNeitherFilledNorRead) {
  TMavelPointDialog* dialog = Dialog("");
  TMavelPointElement* point = BlockPoint(16);
  // The point carries origin 4, yet the control shows 0, and the 9 set in the form doesn't reach
  // the point either. The start value -1 lies outside the control's range of 0 to 10.
  int32_t shown = -1;
  Run(dialog, point, DialogAnswer().Do([&](IForm& f) {
    IControl* origin = f.FindControl("ed_AtrPuv");
    shown = origin->Value();
    EXPECT_EQ(origin->MinValue(), 0);
    EXPECT_EQ(origin->MaxValue(), 10);
    EXPECT_EQ(f.FindControl("ed_Znacka")->MaxValue(), 100000);
    origin->SetValue(9);
  }).Result(1));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(point->Presnost, 4);
}

TEST_F(PointDialogTest, NewDruhGivesTheOutputItsKindAtOnce) {
  AddPointKinds();
  TMavelPointDialog* dialog = Dialog("12,14");
  // Without an output nothing happens.
  dialog->SetPropertyText("NewDruh", "14");
  TMavelPointElement* point = BlockPoint(16);
  dialog->SetOutput(point);
  // Index 1 of the offered kinds 12 and 14 is kind 14, and choosing it by index brings colour 2
  // and symbol 55. NewDruh below changes the kind alone, so 12 keeps the 2/55 of kind 14.
  dialog->SetActiveDruhIndex(1);
  EXPECT_EQ(Describe(point), "14/2/55");
  dialog->SetPropertyText("NewDruh", "12");
  EXPECT_EQ(Describe(point), "12/2/55");
  // The point is also held through loose, so the dialog lets go of it before the fixture is torn
  // down.
  dialog->SetOutput(nullptr);
}

}  // namespace
}  // namespace sulka::testing
