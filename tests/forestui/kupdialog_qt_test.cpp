// The territory dialog under Qt on the offscreen platform: shown at its
// default size and grabbed to a PNG as the user would see it, and filed
// through the Qt widgets as through the headless ones.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

#include "forestui/qt/forestuiqt.h"
#include "kup_fixture.h"
#include "shell/qt/shellqt.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

class KUPQtTest : public KUPTest {
 protected:
  void SetUp() override {
    KUPTest::SetUp();
    Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  }
  static std::string Png(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("sulka_" + name + ".png")).string();
  }
};

TEST_F(KUPQtTest, ShowsEveryPanelAtItsDefaultSize) {
  struct Row {
    const char* name;
    bool twoAreas;  // territory 700's second area, else a new area
    int height;     // the client height: the visible panels stacked
  };
  dialog->NewObjectText = "Nové katastrální území";
  dialog->OldObjectText = "Katastrální území ";
  dialog->Comment = "– úprava";
  for (const Row& row : {Row{"kupdialog-two-areas", true, 42 + 123 + 27 + 38},
                         Row{"kupdialog-new-area", false, 42 + 123 + 38}}) {
    SCOPED_TRACE(row.name);
    TAreaElement* area = row.twoAreas ? SecondArea(k700) : NewArea(0, 200, 60, 260);
    bool grabbed = false;
    int width = 0, height = 0;
    Run(area, row.twoAreas ? k700 : nullptr, DialogAnswer().Do([&](IForm& form) {
      grabbed = form.GrabToFile(Png(row.name));
      QWidget* w = WidgetOf(&form);
      width = w->width();
      height = w->height();
    }).Click("b_Storno"));
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(width, 345);
    EXPECT_EQ(height, row.height);
    EXPECT_FALSE(QImage(QString::fromStdString(Png(row.name))).isNull());
  }
}

TEST_F(KUPQtTest, TheQtFormFilesAChoiceAndWhatWasTyped) {
  Run(NewArea(0, 200, 60, 260), nullptr, DialogAnswer().Do([&](IForm& f) {
    Choose(f, "c_Nazev", "Vranov");
  }).SetText("ed_Kraj_Nazev", "Kraj Vysočina").Click("b_OK"));
  ASSERT_EQ(dialog->Result, kResultOK);
  EXPECT_EQ(dialog->GetOutput(), k600);
  EXPECT_EQ(AreaCount(k600), 2);
  EXPECT_EQ(k600->Kraj_Nazev, "Kraj Vysočina");
  EXPECT_EQ(k600->Nazev, "Vranov");
  EXPECT_EQ(k600->GetVlastnik(), "41234");
}

}  // namespace
}  // namespace sulka::testing
