// The sixteen-colour picker, answered by the dialog driver on the headless
// widgets and on Qt's (offscreen).

#include <gtest/gtest.h>

#include <string>

#include "forestui/colordialog.h"
#include "forestui/formfocus.h"
#include "forestui/qt/forestuiqt.h"
#include "render/drawing/colorpalette.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {
namespace {

// Runs each test twice, with false on the headless widgets and with true on Qt's, whose services
// SetUp installs over the headless ones. The default palette is created before each test, since
// the panels are compared with it. Answers are queued on the driver first and carried out inside
// ShowModal.
class ColorDialogTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
    CreateDefaultPalette();
  }
  ScopedHeadlessServices headless;
  ScopedDialogDriver driver;
};

TEST_P(ColorDialogTest, ShowsTheSixteenColoursOfThePalette) {
  TSimpleColordialog dialog;
  IForm* form = dialog.Form();
  EXPECT_EQ(form->Caption(), "Barvy");
  for (int k = 1; k <= 16; ++k) {
    IControl* panel = form->FindControl("Panel" + std::to_string(k));
    ASSERT_NE(panel, nullptr) << k;
    // Panels count from 1 and colours from 0, so Panel1 reads "0" and Panel16 reads "15".
    EXPECT_EQ(panel->Caption(), std::to_string(k - 1));
  }
  std::vector<int32_t> colours;
  driver->Queue().Do([&](IForm& f) {
    for (int k = 1; k <= 16; ++k) colours.push_back(f.FindControl("Panel" + std::to_string(k))->Color());
  }).Result(2);
  dialog.ShowModal();
  ASSERT_EQ(colours.size(), 16u);
  for (int k = 1; k <= 16; ++k)
    EXPECT_EQ(colours[size_t(k - 1)], int32_t(ColorCodeToColor(TColorCode(k - 1)))) << "Panel" << k;
}

TEST_P(ColorDialogTest, AClickChoosesThePanelsNumber) {
  struct Case {
    // A preset from 0 to 15 focuses the panel one higher, 3 giving Panel4. Outside that range, as
    // with 20 or -1, no panel has the focus, and closing without a choice leaves the preset as it
    // was.
    int32_t preset;
    const char* focused;  // nullptr: no panel
    const char* click;    // nullptr: closed without a choice
    int32_t result;
    int32_t chosen;
  } cases[] = {
      {3, "Panel4", "Panel8", 1, 7},
      {0, "Panel1", "Panel16", 1, 15},
      {15, "Panel16", "Cislo1", 1, 0},  // the number over the panel passes the click on
      {7, "Panel8", nullptr, 2, 7},
      {20, nullptr, "Panel3", 1, 2},
      {-1, nullptr, nullptr, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    TSimpleColordialog dialog;
    dialog.SetColorIndex(c.preset);
    std::string focused;
    DialogAnswer& answer = driver->Queue().Do([&](IForm& f) {
      IControl* focus = FormFocus().Focused(&f);
      focused = focus ? focus->Name() : "";
    });
    if (c.click) answer.Click(c.click);
    // Queued in every row but decisive only without a click: a clicked panel has already ended the
    // dialog with 1.
    answer.Result(2);
    EXPECT_EQ(dialog.ShowModal(), c.result);
    EXPECT_EQ(focused, c.focused ? c.focused : "");
    EXPECT_EQ(dialog.ColorIndex(), c.chosen);
  }
}

// The generator ends the test names in Headless or Qt instead of an index.
INSTANTIATE_TEST_SUITE_P(Layers, ColorDialogTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Qt" : "Headless"; });

}  // namespace
}  // namespace sulka::testing
