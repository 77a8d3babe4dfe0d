// The spin edit of the widget layer: a whole number kept inside its range,
// the same on the headless controls and on Qt's.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "support/platform/headlessservices.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"
#include "widget_layer.h"

namespace sulka {
namespace {

using testing::WidgetLayer;

class SpinEditTest : public ::testing::TestWithParam<WidgetLayer> {
 protected:
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  // Members are initialised in the order declared, so the services and the dialog driver are in
  // place before the factory is asked for.
  IWidgetFactory& wf = GetParam().factory();
};

TEST_P(SpinEditTest, KeepsItsNumberInsideTheRange) {
  struct Case {
    const char* what;
    std::function<void(IControl&)> change;
    int32_t value;
    int32_t minValue;
    int32_t maxValue;
    int changes;
  };
  // Each case starts from a spin edit of 0 to 10 holding 5.
  const Case cases[] = {
      {"inside", [](IControl& c) { c.SetValue(7); }, 7, 0, 10, 1},
      {"same", [](IControl& c) { c.SetValue(5); }, 5, 0, 10, 0},
      {"above", [](IControl& c) { c.SetValue(11); }, 10, 0, 10, 1},
      {"below", [](IControl& c) { c.SetValue(-1); }, 0, 0, 10, 1},
      {"text", [](IControl& c) { c.SetCaption(" 8 "); }, 8, 0, 10, 1},
      {"text above", [](IControl& c) { c.SetCaption("100000"); }, 10, 0, 10, 1},
      {"no number", [](IControl& c) { c.SetCaption("abc"); }, 5, 0, 10, 0},
      {"range moved past", [](IControl& c) { c.SetRange(6, 100000); }, 6, 6, 100000, 1},
      {"range below", [](IControl& c) { c.SetRange(-3, 2); }, 2, -3, 2, 1},
      {"range upside down", [](IControl& c) { c.SetRange(3, 1); }, 3, 1, 3, 1},
  };
  IForm* form = wf.CreateForm("F");
  // The clamping cases go to the nearer end: 11 becomes 10, and a new range of 6 to 100000 lifts 5
  // to 6. A range given as 3, 1 is turned into 1 to 3, which brings 5 down to 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IControl* spin = wf.CreateControl(ControlKind::SpinEdit, "Spin", form);
    ASSERT_NE(spin, nullptr);
    spin->SetRange(0, 10);
    spin->SetValue(5);
    int changes = 0;
    // Attached only after the range and the 5 are set, so the count covers the case's own change
    // alone.
    spin->OnChange = [&] { ++changes; };
    c.change(*spin);
    EXPECT_EQ(spin->Value(), c.value);
    // The caption follows the number, not the text typed: " 8 " reads back as "8", and "abc" as
    // the old "5".
    EXPECT_EQ(spin->Caption(), std::to_string(c.value));
    EXPECT_EQ(spin->MinValue(), c.minValue);
    EXPECT_EQ(spin->MaxValue(), c.maxValue);
    // A range change that also moves the number tells of it once; setting the number already held
    // tells nothing.
    EXPECT_EQ(changes, c.changes);
    // Each case gets a new control, so no range or handler carries over.
    spin->Destroy();
  }
  form->Destroy();
}

TEST_P(SpinEditTest, ANewOneHoldsZeroAndTakesAnyNumber) {
  IControl* spin = wf.CreateControl(ControlKind::SpinEdit, "Spin", nullptr);
  EXPECT_EQ(spin->Value(), 0);
  EXPECT_EQ(spin->Caption(), "0");
  EXPECT_EQ(spin->MinValue(), INT32_MIN);
  EXPECT_EQ(spin->MaxValue(), INT32_MAX);
  // A negative number shows that the range of a new control really reaches below zero.
  spin->SetValue(-2000000);
  EXPECT_EQ(spin->Value(), -2000000);
  spin->Destroy();
  // Other kinds hold no number.
  IControl* edit = wf.CreateControl(ControlKind::Edit, "Edit", nullptr);
  edit->SetRange(1, 2);
  edit->SetValue(2);
  // Both calls leave an edit untouched: the value stays 0 although the range asked for was 1 to 2.
  EXPECT_EQ(edit->Value(), 0);
  EXPECT_EQ(edit->Caption(), "");
  edit->Destroy();
}

// The dialog driver types into a spin edit as into an edit.
TEST_P(SpinEditTest, TheDriverTypesTheNumber) {
  IForm* form = wf.CreateForm("Dlg");
  IControl* spin = wf.CreateControl(ControlKind::SpinEdit, "Znacka", form);
  spin->SetRange(0, 100000);
  // The script is queued before ShowModal, which returns only with a result. The typed 250000 is
  // held to the maximum of 100000.
  driver->Queue().SetText("Znacka", "250000").Result(1);
  EXPECT_EQ(form->ShowModal(), 1);
  EXPECT_EQ(spin->Value(), 100000);
  form->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Layers, SpinEditTest,
                         ::testing::Values(WidgetLayer{"Headless", &HeadlessWidgetFactory}, WidgetLayer{"Qt", &QtWidgetFactory}),
                         [](const ::testing::TestParamInfo<WidgetLayer>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sulka
