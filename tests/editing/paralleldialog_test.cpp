// The dialog of the parallel line editor through the dialog driver: its
// captions, the two kind boxes kept at one position, the arc step's
// switch, the values written back per result, and OK refused while the
// distance or the arc step is no number.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/propertytext.h"
#include "editing/editors/paralleldialog.h"
#include "linedialog_fixture.h"

namespace sulka::testing {
namespace {

// Runs the dialog without a user: a test sets properties on a new dialog, hands it a line and a
// queue of scripted answers, and afterwards compares the public fields with what the script typed.
// Code inside Do runs while the form is up, so it copies what it sees into locals and the
// expectations follow once the run is over. Tests that need kinds in the boxes call AddKinds
// before they fill the lists, since a code without a known kind is not offered. The starting
// values come from one helper and differ from the typed ones, which tells a kept value from a
// written one.
class ParallelDialogTest : public LineDialogTest {
 protected:
  // The numbers differ from one another, so a value landing in the wrong field shows up in the
  // comparisons. Codes 5 and 9 are among the kinds AddKinds provides; the write-back test moves
  // both to 7, which neither field starts with.
  TMultiParalelLineDialog* Dialog() {
    auto* d = NewDialog<TMultiParalelLineDialog>();
    d->CentralLineGroup = 5;
    d->CentralLineColor = 4;
    d->CentralLineSymbol = 11;
    d->SatelitLineGroup = 9;
    d->SatelitLineColor = 1;
    d->SatelitLineSymbol = 33;
    d->Distance = 2.5;
    d->ArcStep = 20;
    d->UseArcStep = true;
    d->AtrPuv = 3;
    return d;
  }
  // Code/colour/symbol of the axis, then of the lines beside.
  static std::string Kinds(const TMultiParalelLineDialog* d) {
    // With the values set by Dialog this gives "5/4/11 9/1/33", so one comparison covers six
    // fields.
    return std::to_string(d->CentralLineGroup) + "/" + std::to_string(d->CentralLineColor) + "/" +
           std::to_string(d->CentralLineSymbol) + " " + std::to_string(d->SatelitLineGroup) + "/" +
           std::to_string(d->SatelitLineColor) + "/" + std::to_string(d->SatelitLineSymbol);
  }
};

TEST_F(ParallelDialogTest, PublishesItsPropertiesInOrder) {
  auto* d = NewDialog<TMultiParalelLineDialog>();
  std::vector<std::string> names;
  for (int i = 0; i < GetPropCount(d); ++i) names.push_back(GetPropNameByIndex(d, i));
  const std::vector<std::string> own{"DruhyList",        "Druhy1List",       "Distance",          "CentralLineGroup",
                                     "CentralLineColor", "CentralLineSymbol", "SatelitLineGroup", "SatelitLineColor",
                                     "SatelitLineSymbol", "AtrPuv",           "ArcStep",          "UseArcStep"};
  // Guards the iterator arithmetic below: with fewer than twelve names, end() minus 12 would lie
  // before begin().
  ASSERT_GE(names.size(), own.size());
  // Compares the tail of the list, so properties published ahead of these may change freely, while
  // the order of the twelve may not.
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(own.size()), names.end()), own);
  EXPECT_NE(FindElementClass("TMultiParalelLineDialog"), nullptr);
}

TEST_F(ParallelDialogTest, ShowsItsPanels) {
  auto* d = Dialog();
  struct Row {
    const char* control;
    const char* caption;
    const char* hint;
  };
  // A null caption is not compared, apart from that of ed_Distance, whose text is worked out below
  // from 2.5.
  const std::vector<Row> rows = {
      {"l_1", "Osová linie:", ""},
      {"l_2", "Satelitní linie:", ""},
      {"ComboDruh", nullptr, "Druh linie"},
      {"ComboDruh1", nullptr, "Druh linie"},
      {"Label4", "Atr.původu:", ""},
      {"ed_AtrPuv", nullptr, "Atribut původu (přesnost) linie"},
      {"Label5", "Vzdálenost", ""},
      {"Label6", "paralelky(m)", ""},
      {"ed_Distance", nullptr, ""},
      {"l_ArcStep1", "Krok oblouku", ""},
      {"ed_ArcStep", "20", ""},
      {"l_ArcStep2", "v % vzd. linií", ""},
  };
  std::vector<std::string> captions, hints;
  bool continueShown = false;
  // No valid answer is -1, so the check for 3 also fails if the scripted step never ran.
  int32_t atrPuv = -1;
  Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer().Do([&](IForm& f) {
    for (const Row& r : rows) {
      // A control that is not found gives "(none)" in both lists. No row expects that as a hint,
      // so a missing control fails the test even where its caption is not compared.
      IControl* c = f.FindControl(r.control);
      captions.push_back(c ? c->Caption() : "(none)");
      hints.push_back(c ? c->Hint() : "(none)");
    }
    continueShown = f.FindControl("b_Continue")->Visible();
    atrPuv = f.FindControl("ed_AtrPuv")->Value();
  }).Result(2));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].control);
    // The distance in the program's decimal form.
    const std::string caption = std::string(rows[i].control) == "ed_Distance" ? FloatToStr(2.5)
                                : rows[i].caption                           ? rows[i].caption
                                                                            : captions[i];
    EXPECT_EQ(captions[i], caption);
    EXPECT_EQ(hints[i], rows[i].hint);
  }
  EXPECT_TRUE(continueShown);
  EXPECT_EQ(atrPuv, 3);
  // A form never run shows the arc step of 5.
  EXPECT_EQ(NewDialog<TMultiParalelLineDialog>()->FindFormControl("ed_ArcStep")->Caption(), "5");
}

TEST_F(ParallelDialogTest, OffersTheKindsOfTheListsInTheirOrder) {
  AddKinds();
  struct Row {
    const char* list;
    std::vector<std::string> items;
    const char* text;
  };
  // The boxes follow the order of the list, not of the codes: "9,5" puts Potok first. Codes 77 and
  // 12 have no kind, so they get no item, yet they stay in the property's text; the blanks around
  // the numbers are dropped.
  for (const Row& r : {Row{"9,5", {"Potok[9]", "Hranice[5]"}, "9,5"},
                       Row{"7, 77 ,12,5", {"Cesta[7]", "Hranice[5]"}, "7,77,12,5"}, Row{"", {}, ""}}) {
    SCOPED_TRACE(r.list);
    auto* d = NewDialog<TMultiParalelLineDialog>();
    for (const char* name : {"DruhyList", "Druhy1List"}) {
      d->SetPropertyText(name, r.list);
      EXPECT_EQ(d->GetPropertyText(name), r.text);
    }
    EXPECT_EQ(d->FindFormControl("ComboDruh")->Items(), r.items);
    EXPECT_EQ(d->FindFormControl("ComboDruh1")->Items(), r.items);
  }
}

// Neither list holds the kind its own field asks for. The dialog has axis kind 5 and side kind 9
// while both lists say "7", so the missing kind is appended to its box and selected there, at
// index 1.
TEST_F(ParallelDialogTest, AddsTheAxisKindMissingFromTheBoxes) {
  AddKinds();
  auto* d = Dialog();
  d->SetDruhyList("7");
  d->SetDruhy1List("7");
  std::vector<std::string> axis, edges;
  int32_t axisIndex = -1, edgeIndex = -1;
  Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer().Do([&](IForm& f) {
    axis = f.FindControl("ComboDruh")->Items();
    edges = f.FindControl("ComboDruh1")->Items();
    axisIndex = f.FindControl("ComboDruh")->ItemIndex();
    edgeIndex = f.FindControl("ComboDruh1")->ItemIndex();
  }).Result(2));
  EXPECT_EQ(axis, (std::vector<std::string>{"Cesta[7]", "Hranice[5]"}));
  EXPECT_EQ(edges, (std::vector<std::string>{"Cesta[7]", "Potok[9]"}));
  EXPECT_EQ(axisIndex, 1);
  EXPECT_EQ(edgeIndex, 1);
}

// The lists run in opposite orders to show that the position is shared and not the kind: index 2
// is kind 9 in the first box and kind 5 in the second. Choosing in either box moves the other.
TEST_F(ParallelDialogTest, KeepsTheTwoBoxesAtOnePosition) {
  AddKinds();
  struct Row {
    const char* box;
    int32_t index;
    int32_t axis, edges;
  };
  for (const Row& r : {Row{"ComboDruh", 2, 2, 2}, Row{"ComboDruh1", 0, 0, 0}, Row{"ComboDruh1", 1, 1, 1}}) {
    SCOPED_TRACE(std::string(r.box) + " " + std::to_string(r.index));
    auto* d = Dialog();
    d->SetDruhyList("5,7,9");
    d->SetDruhy1List("9,7,5");
    Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer().SetItemIndex(r.box, r.index).Click("b_OK"));
    EXPECT_EQ(d->FindFormControl("ComboDruh")->ItemIndex(), r.axis);
    EXPECT_EQ(d->FindFormControl("ComboDruh1")->ItemIndex(), r.edges);
  }
}

TEST_F(ParallelDialogTest, TheArcStepSwitchEnablesItsEdit) {
  for (bool use : {false, true}) {
    SCOPED_TRACE(use);
    auto* d = Dialog();
    d->UseArcStep = use;
    std::vector<bool> before, after;
    auto enabled = [](IForm& f) {
      std::vector<bool> out;
      for (const char* n : {"l_ArcStep1", "ed_ArcStep", "l_ArcStep2"}) out.push_back(f.FindControl(n)->Enabled());
      return out;
    };
    Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer()
                                            .Do([&](IForm& f) { before = enabled(f); })
                                            .Do([&](IForm& f) { f.FindControl("cb_ArcStep")->Click(); })
                                            .Do([&](IForm& f) { after = enabled(f); })
                                            .Click("b_OK"));
    // The three controls switch together, so one vector of three equal flags describes them before
    // and after the click.
    EXPECT_EQ(before, std::vector<bool>(3, use));
    EXPECT_EQ(after, std::vector<bool>(3, !use));
    EXPECT_EQ(d->UseArcStep, !use);
  }
}

// Position 1 is kind 7 in both lists, so choosing it in the first box also turns the second to 7.
// Colour 2 and symbol 22 come with that kind, hence "7/2/22 7/2/22" although no colour or symbol
// was typed.
TEST_F(ParallelDialogTest, WritesBackOnlyForTheEditingResults) {
  AddKinds();
  for (int32_t result = 1; result <= 9; ++result) {
    SCOPED_TRACE(result);
    auto* d = Dialog();
    d->SetDruhyList("5,7");
    d->SetDruhy1List("9,7");
    d->SetFreeToDelete(true);
    d->SetFreeToChangeGeometry(true);
    Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer()
                                            .SetItemIndex("ComboDruh", 1)
                                            .SetText("ed_AtrPuv", "7")
                                            .SetText("ed_Distance", "4.25")
                                            .SetText("ed_ArcStep", "30")
                                            .SetChecked("cb_ArcStep", false)
                                            .Result(result));
    // Results 1 and 3 to 6 write back; 2 and 7 to 9 must leave the fields as Dialog set them. The
    // output is the input line in either case.
    const bool writes = result == 1 || (result >= 3 && result <= 6);
    EXPECT_EQ(Kinds(d), writes ? "7/2/22 7/2/22" : "5/4/11 9/1/33");
    EXPECT_EQ(d->AtrPuv, writes ? 7 : 3);
    EXPECT_DOUBLE_EQ(d->Distance, writes ? 4.25 : 2.5);
    EXPECT_DOUBLE_EQ(d->ArcStep, writes ? 30 : 20);
    EXPECT_EQ(d->UseArcStep, !writes);
    EXPECT_EQ(d->GetOutput(), d->GetInput());
  }
}

TEST_F(ParallelDialogTest, AnInputThatIsNoLineShowsAndWritesNothing) {
  auto* d = Dialog();
  d->Result = kResultOK;
  auto* point = new TPointElement();
  loose.push_back(HandleOf(point));
  // The edit differs from the property on purpose: if a write-back ran without the form being
  // shown, Distance would turn from 2.5 to 9.
  d->FindFormControl("ed_Distance")->SetCaption("9");
  for (TElement* input : {static_cast<TElement*>(point), static_cast<TElement*>(nullptr)}) {
    d->SetInput(input);
    d->DoIt();
    EXPECT_EQ(d->Result, kResultOK);
    EXPECT_DOUBLE_EQ(d->Distance, 2.5);
  }
  EXPECT_TRUE(DialogDriver::Instance().Runs().empty());
}

// AddKinds is not called, so the list "5,7" offers nothing to choose from. OK must then keep the
// kind, colour and symbol of both lines and still store the typed distance.
TEST_F(ParallelDialogTest, WithoutKindsTheKindsStay) {
  auto* d = Dialog();
  d->SetDruhyList("5,7");
  Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer().SetText("ed_Distance", "6").Click("b_OK"));
  EXPECT_EQ(d->Result, 1);
  EXPECT_EQ(Kinds(d), "5/4/11 9/1/33");
  EXPECT_DOUBLE_EQ(d->Distance, 6);
}

TEST_F(ParallelDialogTest, RefusesOKWhileADistanceIsNoNumber) {
  struct Row {
    const char* edit;
    const char* text;
    const char* message;
  };
  for (const Row& r : {Row{"ed_Distance", "dva", "Vzdálenost paralelky není číslo."},
                       Row{"ed_Distance", "", "Vzdálenost paralelky není číslo."},
                       Row{"ed_ArcStep", "5 %", "Krok oblouku není číslo."},
                       Row{"ed_ArcStep", "inf", "Krok oblouku není číslo."}}) {
    SCOPED_TRACE(std::string(r.edit) + " '" + r.text + "'");
    // Drops the messages of the row before, since the check below expects exactly one text.
    services.ui.Clear();
    auto* d = Dialog();
    int32_t endedByRefusedOK = -1;
    // The first OK must leave the form running, seen as a driven result of 0; after the text is
    // corrected to 8 the second OK ends the run with 1. "inf" is refused like plain text, so being
    // readable as a floating-point value is not enough.
    Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer()
                                            .SetText(r.edit, r.text)
                                            .Click("b_OK")
                                            .Do([&](IForm& f) { endedByRefusedOK = f.DrivenResult(); })
                                            .SetText(r.edit, "8")
                                            .Click("b_OK"));
    EXPECT_EQ(endedByRefusedOK, 0);
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{r.message});
    EXPECT_EQ(d->Result, 1);
    EXPECT_DOUBLE_EQ(std::string(r.edit) == "ed_Distance" ? d->Distance : d->ArcStep, 8);
  }
  // A run ended without the button (a script's result) keeps the numbers.
  auto* d = Dialog();
  // Result 1 is one of those that write back, and it comes here without a click on b_OK. The
  // write-back therefore meets the unreadable texts itself and has to skip them.
  Run(d, Polyline({{0, 0}, {10, 0}}), DialogAnswer().SetText("ed_Distance", "x").SetText("ed_ArcStep", "y").Result(1));
  EXPECT_DOUBLE_EQ(d->Distance, 2.5);
  EXPECT_DOUBLE_EQ(d->ArcStep, 20);
}

}  // namespace
}  // namespace sulka::testing
