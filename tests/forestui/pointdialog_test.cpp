// The point dialog through the dialog driver: the value in and out, the
// kind, symbol and colour written with it, a bare point wrapped into a new
// feature, and what Storno and the other buttons leave alone.

#include <gtest/gtest.h>

#include <string>

#include "core/base/exceptions.h"
#include "tez_fixture.h"

namespace sulka::testing {
namespace {

// Runs the dialog on points whose kind, symbol and colour start as 1, 2 and 3, while the dialog
// itself holds 7, 21 and a colour list, so a written property can be told from an untouched one.
// Point builds such an input, RunTez or a direct DoIt takes it through the dialog with the queued
// answers, and Describe joins the four properties into one string to compare. The tests share the
// dialog prepared in SetUp, so its settings must be in place before a run starts.
class PointDialogTest : public TezDialogTest {
 public:
  void SetUp() override {
    TezDialogTest::SetUp();
    dialog = NewDialog<TSimplePointDialog>();
    dialog->Druh = 7;
    dialog->Symbol = 21;
    dialog->SetColorList("12,14,10");
  }
  TTEZBod* Point(int32_t value) {
    auto* p = Loose(new TTEZBod());
    auto* g = new TPointElement();
    g->SetAbsRefX(10);
    g->SetAbsRefY(20);
    p->SetGeometry(g);
    p->Nalehavost = value;
    p->Druh = 1;
    p->Znacka = 2;
    p->Barva = 3;
    return p;
  }
  // "Nalehavost/DRUH/Znacka/Barva".
  static std::string Describe(TElement* e) {
    // The order of the names fixes the order in the expected strings. A null element gives
    // "-/-/-/-", so a missing output shows as a failed comparison.
    std::string out;
    for (const char* n : {"Nalehavost", "DRUH", "Znacka", "Barva"})
      out += (out.empty() ? "" : "/") + (e ? e->GetPropertyText(n) : std::string("-"));
    return out;
  }

  TSimplePointDialog* dialog = nullptr;
};

TEST_F(PointDialogTest, WritesValueKindSymbolAndColour) {
  struct Row {
    const char* typed;
    const char* written;
  };
  // The colour is the value's place in the list; past its end 0. A typed
  // value beyond the spin edit's bounds stops at them.
  for (const Row& row : {Row{"1", "1/7/21/14"}, Row{"0", "0/7/21/12"}, Row{"3", "3/7/21/0"},
                         Row{"9", "4/7/21/0"}, Row{" 2 ", "2/7/21/10"}, Row{"-5", "0/7/21/12"}}) {
    SCOPED_TRACE(row.typed);
    // A fresh point for each row, since OK overwrites it. It starts at 2, so the row " 2 " keeps
    // its value and still shows the other three being written.
    TTEZBod* p = Point(2);
    std::string shown;
    RunTez(dialog, p, DialogAnswer().Do([&](IForm& form) {
      shown = form.FindControl("ed_Value")->Caption();
    }).SetText("ed_Value", row.typed).Click("b_OK"));
    EXPECT_EQ(shown, "2");
    EXPECT_EQ(dialog->Result, kResultOK);
    EXPECT_EQ(dialog->GetOutput(), p);
    EXPECT_EQ(Describe(p), row.written);
  }
}

TEST_F(PointDialogTest, OtherButtonsLeaveThePointAsItWas) {
  // The row for b_Angle needs this, as the button is enabled only when the angle may change.
  dialog->SetAllowAngleChange(true);
  for (auto [button, result] : {std::pair{"b_Storno", kResultStorno}, std::pair{"b_Delete", 3},
                                std::pair{"b_Angle", 4}}) {
    SCOPED_TRACE(button);
    TTEZBod* p = Point(2);
    RunTez(dialog, p, DialogAnswer().SetText("ed_Value", "1").Click(button));
    EXPECT_EQ(dialog->Result, result);
    EXPECT_EQ(dialog->GetOutput(), p);
    EXPECT_EQ(Describe(p), "2/1/2/3");
  }
}

TEST_F(PointDialogTest, AngleButtonFollowsAllowAngleChange) {
  for (bool allow : {false, true}) {
    dialog->SetPropertyText("AllowAngleChange", allow ? "TRUE" : "FALSE");
    // Starts as the opposite of what is expected, so the test fails if the step reading the button
    // does not run.
    bool enabled = !allow;
    RunTez(dialog, Point(0), DialogAnswer().Do([&](IForm& form) {
      enabled = form.FindControl("b_Angle")->Enabled();
    }).Click("b_Storno"));
    EXPECT_EQ(enabled, allow);
  }
}

TEST_F(PointDialogTest, DontShowFormWritesTheCurrentValueBack) {
  dialog->DontShowForm = true;
  TTEZBod* p = Point(2);
  // No answer is queued here: the value 2 comes from the point itself and picks the third colour,
  // 10.
  dialog->SetInput(p);
  dialog->DoIt();
  EXPECT_EQ(dialog->Result, kResultOK);
  EXPECT_EQ(Describe(p), "2/7/21/10");
}

TEST_F(PointDialogTest, BarePointBecomesAFeatureOfTheClass) {
  dialog->SetElementClassName("TTEZBod");
  EXPECT_EQ(dialog->GetElementClassName(), "TTEZBod");
  auto* point = Loose(new TPointElement());
  RunTez(dialog, point, DialogAnswer().SetText("ed_Value", "1").Click("b_OK"));
  auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<TTEZBod>() : nullptr;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetGeometry(), point);
  EXPECT_EQ(Describe(out), "1/7/21/14");
}

TEST_F(PointDialogTest, UnknownClassNeitherWrapsNorOpens) {
  dialog->SetElementClassName("TNoSuchPoint");
  EXPECT_EQ(dialog->GetElementClassName(), "");
  auto* point = Loose(new TPointElement());
  // A preset other than Storno, so the result expected below has to be set by this run.
  dialog->Result = 3;
  RunTez(dialog, point, DialogAnswer().Click("b_OK"));
  EXPECT_EQ(dialog->Result, kResultStorno);
  EXPECT_EQ(dialog->GetOutput(), nullptr);
  // The queued answer was not used: no form opened.
  EXPECT_EQ(DialogDriver::Instance().Pending(), 1u);
}

TEST_F(PointDialogTest, ColorListKeepsTheIntegers) {
  dialog->SetPropertyText("ColorList", "5, x,7,,9");
  EXPECT_EQ(dialog->GetPropertyText("ColorList"), "5,7,9");
  // The entries "x" and the empty one are dropped before places are counted, so 9 moves from the
  // fifth place to index 2.
  dialog->Value_ = 2;
  EXPECT_EQ(dialog->GetPropertyText("Color"), "9");
  ASSERT_NE(dialog->FindElementByName("COLORS"), nullptr);
}

TEST_F(PointDialogTest, RefusedValueChangesNothing) {
  TTEZBod* p = Point(2);
  // The text is no number, so the conversion error leaves through RunTez. The point must still
  // read 2/1/2/3, which shows that no property was written before the conversion failed.
  EXPECT_THROW(RunTez(dialog, p, DialogAnswer().SetText("ed_Value", "dva").Click("b_OK")), EConvertError);
  EXPECT_EQ(dialog->Result, kResultStorno);
  EXPECT_EQ(Describe(p), "2/1/2/3");
}

}  // namespace
}  // namespace sulka::testing
