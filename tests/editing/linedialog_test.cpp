// The line dialogs through the dialog driver: what the plain dialog shows
// and which buttons it offers, the snap tool's switches, and the block
// line's kind, colour, symbol, origin and attributes written per result.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/propertytext.h"
#include "geometry/features.h"
#include "geometry/spatial/snaptools.h"
#include "linedialog_fixture.h"

namespace sulka::testing {
namespace {

// Names in index order, the order in which the class publishes them. The list may hold more than a
// test names, so it is searched with InOrder and not compared whole.
std::vector<std::string> PropNames(const TElement* e) {
  std::vector<std::string> out;
  for (int i = 0; i < GetPropCount(e); ++i) out.push_back(GetPropNameByIndex(e, i));
  return out;
}

// Whether the names follow one another in the list.
bool InOrder(const std::vector<std::string>& all, const std::vector<std::string>& wanted) {
  // The sum is on the left because subtracting unsigned sizes would wrap when the wanted list is
  // the longer one. In that case the loop does not run and the answer is false. An empty wanted
  // list is found at once.
  for (size_t i = 0; i + wanted.size() <= all.size(); ++i)
    if (std::equal(wanted.begin(), wanted.end(), all.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

// Collects captions, not control names, so a wrong label fails the test as well as a wrong
// visibility. A button that is missing from the form is treated like a hidden one.
std::set<std::string> VisibleButtons(IForm& form) {
  std::set<std::string> out;
  for (const char* n : {"b_OK", "b_Storno", "b_DeleteLine", "b_DeletePoint", "b_Close", "b_Continue",
                        "b_CreateCopy", "BitBtn1", "b_Swap"})
    if (IControl* c = form.FindControl(n); c && c->Visible()) out.insert(c->Caption());
  return out;
}

// The block line's dialog must publish the four properties of the plain one and its own six
// straight after them, as one unbroken run of ten.
TEST_F(LineDialogTest, PublishesItsPropertiesInOrder) {
  auto* plain = NewDialog<TLineDialog>();
  auto* mavel = NewDialog<TMavelLineDialog>();
  const std::vector<std::string> line{"SnapTool", "FreeToDelete", "FreeToChangeGeometry", "AllowSwapDirection"};
  EXPECT_TRUE(InOrder(PropNames(plain), line));
  std::vector<std::string> both = line;
  for (const char* n : {"DruhyList", "ActiveDruhIndex", "ActiveDruh", "ActiveDruhText", "Presnost", "DynamicProps"})
    both.push_back(n);
  EXPECT_TRUE(InOrder(PropNames(mavel), both));
  EXPECT_NE(FindElementClass("TLineDialog"), nullptr);
  EXPECT_NE(FindElementClass("TMavelLineDialog"), nullptr);
}

// The labels are read while the form is up. A line without length gives a text instead of a
// number, but its vertices are still counted: two equal points give "2".
TEST_F(LineDialogTest, ShowsLengthAndVertexCount) {
  struct Row {
    const char* name;
    std::vector<std::pair<double, double>> points;
    bool asFeature;
    char separator;  // the program's decimal separator
    const char* length;
    const char* count;
  };
  // The separator belongs to the whole program, so it is put back at the end for the tests that
  // follow.
  const char savedSeparator = DecimalSeparator();
  // The two legs measure 5 and 10.125 - 4 = 6.125, together 11.125. In the last row 1234.5678 is
  // rounded to three places and shown without a thousands separator.
  for (const Row& row : {Row{"zero", {{1, 1}, {1, 1}}, false, ',', "Neni co měřit", "2"},
                         Row{"one leg", {{0, 0}, {3, 4}}, true, ',', "5,000", "2"},
                         Row{"two legs", {{0, 0}, {3, 4}, {3, 10.125}}, false, '.', "11.125", "3"},
                         Row{"one vertex", {{2, 2}}, false, ',', "Neni co měřit", "1"},
                         Row{"thousands", {{0, 0}, {1234.5678, 0}}, false, ',', "1234,568", "2"}}) {
    SCOPED_TRACE(row.name);
    SetDecimalSeparator(row.separator);
    auto* dialog = NewDialog<TLineDialog>();
    auto* g = new TPolyLineElement();
    for (auto [x, y] : row.points) g->AddXY(x, y);
    TElement* input = g;
    // The dialog takes a bare geometry or a feature that holds one. Just the outer element is
    // noted for the clean-up, since the feature holds the geometry.
    if (row.asFeature) {
      auto* f = new TGeometryElement();
      f->SetGeometry(g);
      input = f;
    }
    loose.push_back(HandleOf(input));
    std::string length, count;
    Run(dialog, input, DialogAnswer().Do([&](IForm& form) {
      length = form.FindControl("l_length")->Caption();
      count = form.FindControl("l_Count")->Caption();
    }).Click("b_OK"));
    EXPECT_EQ(dialog->Result, kResultOK);
    EXPECT_EQ(length, row.length);
    EXPECT_EQ(count, row.count);
  }
  SetDecimalSeparator(savedSeparator);
}

// Three buttons are there in each case and the two permissions add the rest. The copy button is
// offered when the line may be deleted but its geometry may not be changed, so it is missing when
// both are allowed.
TEST_F(LineDialogTest, OffersTheButtonsTheLineAllows) {
  struct Row {
    bool mayDelete, mayChange;
    std::set<std::string> shown;
  };
  const std::set<std::string> always{"&Ukončit linii", "&Storno", "&Další"};
  auto with = [&](std::initializer_list<const char*> more) {
    std::set<std::string> s = always;
    s.insert(more.begin(), more.end());
    return s;
  };
  for (const Row& row :
       {Row{false, false, with({})}, Row{true, false, with({"Zrušit linii", "vytvořit kopii linie"})},
        Row{false, true, with({"Zrušit &bod", "U&zavřít", "&Pokračovat", "O&točit"})},
        Row{true, true, with({"Zrušit linii", "Zrušit &bod", "U&zavřít", "&Pokračovat", "O&točit"})}}) {
    SCOPED_TRACE(std::to_string(row.mayDelete) + "/" + std::to_string(row.mayChange));
    auto* dialog = NewDialog<TLineDialog>();
    // Set as property text, the way a script would do it, so the published properties are tried
    // along with the buttons.
    dialog->SetPropertyText("FreeToDelete", row.mayDelete ? "True" : "False");
    dialog->SetPropertyText("FreeToChangeGeometry", row.mayChange ? "True" : "False");
    std::set<std::string> shown;
    Run(dialog, Polyline({{0, 0}, {1, 0}}), DialogAnswer().Do([&](IForm& form) { shown = VisibleButtons(form); }));
    // Run notes the output but not the input, so this bare polyline has to be added for TearDown.
    // A handle noted twice does no harm, because it finds nothing once the element is freed.
    loose.push_back(HandleOf(dialog->GetInput()));
    EXPECT_EQ(shown, row.shown);
  }
}

// Both permissions are given so that the buttons in the table are on offer. Result 7 is missing
// from the table because its button needs a line whose geometry may not be changed.
TEST_F(LineDialogTest, EveryButtonEndsWithItsResult) {
  struct Row {
    const char* button;
    int32_t result;
  };
  for (const Row& row : {Row{"b_OK", 1}, Row{"b_Storno", 2}, Row{"b_DeleteLine", 3}, Row{"b_DeletePoint", 4},
                         Row{"b_Close", 5}, Row{"b_Continue", 6}, Row{"BitBtn1", 8}, Row{"b_Swap", 9}}) {
    SCOPED_TRACE(row.button);
    auto* dialog = NewDialog<TLineDialog>();
    dialog->SetFreeToDelete(true);
    dialog->SetFreeToChangeGeometry(true);
    Run(dialog, BlockLine(), DialogAnswer().Click(row.button));
    EXPECT_EQ(dialog->Result, row.result);
  }
  // The copy button gets a dialog of its own, with deleting allowed and changing geometry left
  // off.
  auto* dialog = NewDialog<TLineDialog>();
  dialog->SetFreeToDelete(true);
  Run(dialog, BlockLine(), DialogAnswer().Click("b_CreateCopy"));
  EXPECT_EQ(dialog->Result, 7);
}

// The dialog edits the tool's settings and not the line, so they are stored on Storno as well as
// on OK. A distance that cannot be taken is reported and the old one stays, while the switches are
// still stored.
TEST_F(LineDialogTest, SnapSwitchesGoBackToTheToolWhateverTheResult) {
  struct Row {
    const char* name;
    bool clickSnap;  // toggles "Chytání"
    const char* distance;
    const char* button;
    bool enabledAfterClick;
    const char* stored;  // line/point/body
    double storedDistance;
    const char* refused;  // the text the report quotes; nil when taken
  };
  const std::string kept = "Vzdálenost chytání \"%\" není nezáporné číslo, zůstává 5 m.";
  // Puts the typed text in place of the percent sign. It works on a copy, so the pattern can be
  // used again for the next row.
  auto keptReport = [&](const char* typed) {
    std::string text = kept;
    return text.replace(text.find('%'), 1, typed);
  };
  // Blanks around the number and a decimal comma are accepted, so " 2,5 " is stored as 2.5, and
  // zero is a valid distance. Text, nothing at all, a negative number and 1e400, which is beyond
  // the range of a double, leave the 5 set below.
  for (const Row& row : {Row{"unchecked, Storno", true, "7.5", "b_Storno", false, "0/1/0", 7.5, nullptr},
                         Row{"kept, OK", false, "3", "b_OK", true, "1/1/0", 3, nullptr},
                         Row{"comma", false, " 2,5 ", "b_OK", true, "1/1/0", 2.5, nullptr},
                         Row{"zero", false, "0", "b_OK", true, "1/1/0", 0, nullptr},
                         Row{"no number", false, "dva", "b_OK", true, "1/1/0", 5, "dva"},
                         Row{"empty", false, "", "b_Storno", true, "1/1/0", 5, ""},
                         Row{"negative", true, "-1", "b_OK", false, "0/1/0", 5, "-1"},
                         Row{"overflow", false, "1e400", "b_OK", true, "1/1/0", 5, "1e400"}}) {
    SCOPED_TRACE(row.name);
    services.ui.Clear();
    auto* tool = NewDialog<TPointLineSnapTool>();
    tool->SnapToLine = true;
    tool->SnapToLinePoint = true;
    tool->SnapDistance = 5;
    auto* dialog = NewDialog<TLineDialog>();
    dialog->SetSnapTool(tool);
    std::string shownDistance;
    std::vector<bool> enabled;
    // The order matters: the shown distance is read before it is typed over, and the new one is
    // typed before the click that disables its edit.
    Run(dialog, BlockLine(), DialogAnswer()
                                 .Do([&](IForm& form) { shownDistance = form.FindControl("ed_SnapDistance")->Caption(); })
                                 .SetText("ed_SnapDistance", row.distance)
                                 .Do([&](IForm& form) {
                                   if (row.clickSnap) form.FindControl("cb_SnapToLine")->Click();
                                   for (const char* n : {"cb_SnapToLinePoint", "cb_SnapToLineBody", "ed_SnapDistance"})
                                     enabled.push_back(form.FindControl(n)->Enabled());
                                 })
                                 .Click(row.button));
    EXPECT_EQ(shownDistance, "5");
    // The vertex switch, the body switch and the distance edit follow the main switch together, so
    // one expected value serves all three.
    EXPECT_EQ(enabled, std::vector<bool>(3, row.enabledAfterClick));
    // Each flag prints as 1 or 0. Turning the main switch off disables the vertex switch but does
    // not clear it, which is why "0/1/0" keeps its middle 1.
    const std::string stored = std::to_string(tool->SnapToLine) + "/" + std::to_string(tool->SnapToLinePoint) + "/" +
                               std::to_string(tool->SnapToLineBody);
    EXPECT_EQ(stored, row.stored);
    EXPECT_DOUBLE_EQ(tool->SnapDistance, row.storedDistance);
    // The test is on the pointer, not on the text: an empty string is a refused distance too, and
    // its report quotes nothing between the marks.
    EXPECT_EQ(services.ui.Texts(), row.refused ? std::vector<std::string>{keptReport(row.refused)}
                                               : std::vector<std::string>{});
  }
}

// Both dialogs get a point and then no input at all. Result starts at 42, which none of the
// buttons gives, so finding it again shows that DoIt left it alone.
TEST_F(LineDialogTest, AnInputThatIsNoLineShowsNothing) {
  auto* point = new TPointElement();
  loose.push_back(HandleOf(point));
  for (TFenraDialog* dialog : {static_cast<TFenraDialog*>(NewDialog<TLineDialog>()),
                               static_cast<TFenraDialog*>(NewDialog<TMavelLineDialog>())}) {
    dialog->Result = 42;
    for (TElement* input : {static_cast<TElement*>(point), static_cast<TElement*>(nullptr)}) {
      dialog->SetInput(input);
      dialog->DoIt();
      EXPECT_EQ(dialog->Result, 42);
    }
  }
  EXPECT_TRUE(DialogDriver::Instance().Runs().empty());
}

// Goes through the results 1 to 9 with the same edits on a new line. Results 1 and 3 to 6 write
// them into the line; 2 and 7 to 9 leave it as it was.
TEST_F(LineDialogTest, WritesTheBlockLineOnlyForTheEditingResults) {
  AddKinds();
  for (int32_t result = 1; result <= 9; ++result) {
    SCOPED_TRACE(result);
    auto* dialog = NewDialog<TMavelLineDialog>();
    dialog->SetDruhyList("5,7");
    TMavelLineElement* line = BlockLine();
    // "Cesta" brings its colour 2 and symbol 22; the symbol is then typed.
    Run(dialog, line,
        DialogAnswer().SetItemIndex("cb_Druh", 1).SetText("se_Znacka", "77").SetText("se_Presnost", "3").Result(result));
    EXPECT_EQ(dialog->Result, result);
    const bool writes = result == 1 || (result >= 3 && result <= 6);
    // Entry 1 of "5,7" is kind 7 with colour 2 and symbol 22. The typed 77 then replaces the
    // symbol and the origin becomes 3, which gives 7/2/77/3.
    EXPECT_EQ(Describe(line), writes ? "7/2/77/3" : "5/4/11/2");
    // Modified and the dialog's own Presnost go the same way as the line: a result that does not
    // write leaves the origin at 0, whatever was typed.
    EXPECT_EQ(dialog->Modified, writes);
    EXPECT_EQ(dialog->Presnost, writes ? 3 : 0);
  }
}

// The entries follow the order of the kind list in the object model, not that of DruhyList, so "9,
// 5" still shows Hranice first. Text that is no number is dropped from the property. The unknown
// 40 stays in it but gets no entry, and neither does 12, which is a point kind.
TEST_F(LineDialogTest, OffersTheListedLineKindsInTheListsOrder) {
  AddKinds();
  struct Row {
    const char* list;
    const char* readBack;
    std::vector<std::string> entries;
  };
  for (const Row& row : {Row{"5,9", "5,9", {"Hranice[5]", "Potok[9]"}},
                         Row{"9, 5", "9,5", {"Hranice[5]", "Potok[9]"}},
                         Row{"7,x,40", "7,40", {"Cesta[7]"}},
                         Row{"12", "12", {}},
                         Row{"", "", {}}}) {
    SCOPED_TRACE(row.list);
    auto* dialog = NewDialog<TMavelLineDialog>();
    dialog->SetPropertyText("DruhyList", row.list);
    EXPECT_EQ(dialog->GetPropertyText("DruhyList"), row.readBack);
    // The entries are read without running the dialog, so setting the property must fill the box
    // at once.
    EXPECT_EQ(dialog->FindFormControl("cb_Druh")->Items(), row.entries);
  }
}

// Kind 7 is not among "5,9" but the kind list knows its name, so it is shown as "Cesta[7]". Kind
// 40 has no name and shows its bare number. Without a kind list nothing is shown and the active
// kind is 0, yet OK must leave 40 in the line. Colour 4 also stays: showing a kind the line
// already has does not bring in that kind's colour.
TEST_F(LineDialogTest, AKindOutsideTheListGetsItsOwnEntry) {
  struct Row {
    const char* name;
    bool kinds;
    int16_t druh;
    const char* text;
    int32_t active;
    const char* written;
  };
  for (const Row& row : {Row{"known kind", true, 7, "Cesta[7]", 7, "7/4/11/2"},
                         Row{"unknown kind", true, 40, "40", 40, "40/4/11/2"},
                         Row{"no kind list", false, 40, "", 0, "40/4/11/2"}}) {
    SCOPED_TRACE(row.name);
    TMavelDruhy* kinds = row.kinds ? AddKinds() : nullptr;
    auto* dialog = NewDialog<TMavelLineDialog>();
    dialog->SetDruhyList("5,9");
    TMavelLineElement* line = BlockLine(row.druh);
    Run(dialog, line, DialogAnswer().Click("b_OK"));
    EXPECT_EQ(dialog->GetActiveDruhText(), row.text);
    EXPECT_EQ(dialog->GetPropertyText("ActiveDruh"), std::to_string(row.active));
    EXPECT_EQ(Describe(line), row.written);
    EXPECT_FALSE(dialog->Modified);
    // The kind list is taken out after its row, because the last row has to run without one.
    if (kinds) script.world->GetObjectModel()->FreeElement(kinds);
  }
}

// A typed value beyond the range is moved to the nearest end: 100001 becomes 100000 and -4 becomes
// 0.
TEST_F(LineDialogTest, SpinEditsKeepTheirRanges) {
  AddKinds();
  struct Row {
    const char* control;
    const char* typed;
    int32_t value;
  };
  for (const Row& row : {Row{"se_Znacka", "100000", 100000}, Row{"se_Znacka", "100001", 100000},
                         Row{"se_Znacka", "-1", 0}, Row{"se_Presnost", "10", 10}, Row{"se_Presnost", "11", 10},
                         Row{"se_Presnost", "-4", 0}}) {
    SCOPED_TRACE(std::string(row.control) + " " + row.typed);
    auto* dialog = NewDialog<TMavelLineDialog>();
    // Lies outside both ranges, so a form that was never read cannot pass for a right answer.
    int32_t value = -99;
    Run(dialog, BlockLine(), DialogAnswer().SetText(row.control, row.typed).Do([&](IForm& form) {
      value = form.FindControl(row.control)->Value();
    }).Click("b_Storno"));
    EXPECT_EQ(value, row.value);
  }
  // The line's symbol field holds less than the edit offers.
  auto* dialog = NewDialog<TMavelLineDialog>();
  TMavelLineElement* line = BlockLine();
  Run(dialog, line, DialogAnswer().SetText("se_Znacka", "100000").Click("b_OK"));
  // The value stops at the largest 16-bit number. A plain narrowing of 100000 would wrap to -31072
  // instead.
  EXPECT_EQ(line->Znacka, INT16_MAX);
}

// A grid row is the name, a tab and the value. OK writes the values and makes the bag if the line
// has none. Storno makes no bag, and neither does OK when no attributes were named.
TEST_F(LineDialogTest, TheGridsAttributesGoIntoTheLinesBag) {
  struct Row {
    const char* name;
    const char* props;
    bool filled;  // the line has MAJITEL before
    const char* button;
    const char* shownFirst;
    const char* after;  // MAJITEL/POZN, "-" without a bag
  };
  for (const Row& row : {Row{"new bag", "MAJITEL,POZN", false, "b_OK", "MAJITEL\t", "Lesy ČR/stará cesta"},
                         Row{"existing value", "MAJITEL, POZN", true, "b_OK", "MAJITEL\tobec", "Lesy ČR/stará cesta"},
                         Row{"cancelled", "MAJITEL,POZN", false, "b_Storno", "MAJITEL\t", "-"},
                         Row{"no names", "", false, "b_OK", "", "-"}}) {
    SCOPED_TRACE(row.name);
    auto* dialog = NewDialog<TMavelLineDialog>();
    dialog->DynamicProps = row.props;
    TMavelLineElement* line = BlockLine();
    if (row.filled) {
      line->SetProperties(new TDynamicProperties());
      line->GetProperties()->SetPropertyText("MAJITEL", "obec");
    }
    std::vector<std::string> shown;
    bool gridVisible = false;
    Run(dialog, line, DialogAnswer().Do([&](IForm& form) {
      shown = form.FindControl("sg_Props")->Items();
      gridVisible = form.FindControl("p_Grid")->Visible();
    }).SetItems("sg_Props", {"MAJITEL\tLesy ČR", "POZN\tstará cesta"}).Click(row.button));
    // With no attribute names there is nothing to fill in, so the whole grid panel is hidden.
    EXPECT_EQ(gridVisible, row.props[0] != 0);
    EXPECT_EQ(shown.empty() ? "" : shown.front(), row.shownFirst);
    std::string after = "-";
    if (row.filled || line->GetProperties())
      after = line->GetPropertyText("MAJITEL") + "/" + line->GetPropertyText("POZN");
    if (row.filled && std::string(row.button) == "b_OK") {
      // Asks the bag itself, while the text compared below was read through the line. Both ways
      // must give the new value.
      EXPECT_EQ(line->GetProperties()->GetPropertyText("MAJITEL"), "Lesy ČR");
    }
    EXPECT_EQ(after, row.after);
  }
}

// A bare geometry has no block line to write to, so the dialog makes one and hands it over as its
// output, with the same geometry object inside. The origin comes from the dialog's Presnost, set
// to 3 before the run.
TEST_F(LineDialogTest, ACapturedGeometryBecomesANewBlockLine) {
  AddKinds();
  auto* dialog = NewDialog<TMavelLineDialog>();
  dialog->SetDruhyList("9,5");
  dialog->Presnost = 3;
  TPolyLineElement* g = Polyline({{0, 0}, {0, 2}});
  int32_t shownOrigin = -1;
  std::string shownColour;
  Run(dialog, g, DialogAnswer().Do([&](IForm& form) {
    shownOrigin = form.FindControl("se_Presnost")->Value();
    shownColour = form.FindControl("p_Color")->Caption();
  }).Click("b_OK"));
  auto* line = dialog->GetOutput()->As<TMavelLineElement>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetGeometry(), g);
  EXPECT_EQ(shownOrigin, 3);
  // The first entry is chosen and brings its colour and symbol.
  EXPECT_EQ(shownColour, "4");
  // Although DruhyList says "9,5", the first entry is kind 5, because the kind list's order
  // decides. It brings colour 4 and symbol 11.
  EXPECT_EQ(Describe(line), "5/4/11/3");
  EXPECT_TRUE(dialog->Modified);
}

TEST_F(LineDialogTest, TheColourPanelOpensThePicker) {
  auto* dialog = NewDialog<TMavelLineDialog>();
  TMavelLineElement* line = BlockLine();
  // Two answers are queued in the order the forms open: the first is for the line dialog, whose
  // click on the colour panel opens the picker, and the second is for the picker. Run takes a
  // single answer, so the dialog is started by hand here.
  DialogDriver::Instance().Queue(DialogAnswer().Click("p_Color").Click("b_OK"));
  DialogDriver::Instance().Queue(DialogAnswer().Expect("Barvy").Click("Panel10"));
  dialog->SetInput(line);
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, kResultOK);
  // Just the colour changes, from 4 to 9; kind, symbol and origin keep what the line had.
  EXPECT_EQ(Describe(line), "5/9/11/2");
  EXPECT_EQ(dialog->FindFormControl("p_Color")->Caption(), "9");
}

// The whole round through script text: make the dialog, set it up, run it and read the results.
// The line starts with kind 9, and choosing entry 0 turns it into kind 5.
TEST_F(LineDialogTest, AScriptRunsTheDialogOnALine) {
  AddKinds();
  TMavelLineElement* line = BlockLine(9);
  line->SetName("L1");
  script.data->SetNextElement(line);
  DialogDriver::Instance().Queue(DialogAnswer().SetItemIndex("cb_Druh", 0).Click("b_OK"));
  // An empty answer pointer marks a step whose reply is not compared. The order is fixed, since
  // the input has to be set before DOIT and the results are read after it.
  struct Step {
    const char* line;
    const char* answer;
  };
  for (const Step& s : {Step{"CREATEELEMENT(TMavelLineDialog, D)", nullptr},
                        Step{"FINDELEMENTBYNAME(D).DruhyList = '5,9'", nullptr},
                        Step{"FINDELEMENTBYNAME(D).DynamicProps = 'POZN'", nullptr},
                        Step{"FINDELEMENTBYNAME(D).Input = FINDELEMENTBYNAME(L1)", nullptr},
                        Step{"FINDELEMENTBYNAME(D).DOIT()", nullptr},
                        Step{"FINDELEMENTBYNAME(D).Result", "1"},
                        Step{"FINDELEMENTBYNAME(D).ActiveDruh", "5"},
                        Step{"FINDELEMENTBYNAME(D).ActiveDruhText", "Hranice[5]"},
                        Step{"FINDELEMENTBYNAME(L1).Druh", "5"}}) {
    const std::string got = script.One(s.line);
    if (s.answer) {
      EXPECT_EQ(got, s.answer) << s.line;
    }
  }
  // Setting and reading the properties must not open a form, so DOIT accounts for the single run.
  EXPECT_EQ(DialogDriver::Instance().Runs().size(), 1u);
}

}  // namespace
}  // namespace sulka::testing
