// The stand dialog under Qt on the offscreen platform: shown at its default
// size and grabbed to a PNG as the user would see it; the Enter key of a
// field moves the cursor instead of closing the dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <string>

#include "forestui/formfocus.h"
#include "forestui/qt/forestuiqt.h"
#include "lhcp_fixture.h"
#include "shell/qt/shellqt.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

class LHCPQtTest : public LHCPTest {
 protected:
  void SetUp() override {
    LHCPTest::SetUp();
    Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  }
  static std::string Png(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("sulka_" + name + ".png")).string();
  }
};

TEST_F(LHCPQtTest, ShowsEveryPanelAtItsDefaultSize) {
  struct Row {
    const char* name;
    bool det;
    const char* dynamicProps;
    int height;  // the client height: the visible panels stacked
  };
  // Panels: 57 + 184 (+ 153 groups) (+ grid: rows x 21 + 6) + 27 (two areas) + 36.
  for (const Row& row : {Row{"lhcpdialog-groups", true, "Vlastni,Poznamka", 57 + 184 + 153 + 48 + 27 + 36},
                         Row{"lhcpdialog-stands", false, "", 57 + 184 + 27 + 36}}) {
    SCOPED_TRACE(row.name);
    dialog->DET = row.det;
    dialog->DynamicProps = row.dynamicProps;
    dialog->Comment = " – porost 1/2/3/A/a";
    dialog->OldObjectText = "Plocha porostu";
    Tgis_ForestUnit* f = row.det ? static_cast<Tgis_ForestUnit*>(g1a) : g1a->Get_Porost();
    // The group's second area lies on the parcel group, the stand's off it.
    TAreaElement* area = row.det ? NewArea(20, 20, 70, 60) : NewArea(20, 200, 70, 260);
    if (!row.det) f->SetGeometry(Square(0, 0, 100, 100));
    f->SetNextGeometry(area);
    g1a->SetKATS("10,20");
    bool grabbed = false;
    int width = 0, height = 0;
    Run(area, f, DialogAnswer().Do([&](IForm& form) {
      grabbed = form.GrabToFile(Png(row.name));
      QWidget* w = WidgetOf(&form);
      width = w->width();
      height = w->height();
    }).Click("b_Storno"));
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(width, 250);
    EXPECT_EQ(height, row.height);
    QImage img(QString::fromStdString(Png(row.name)));
    EXPECT_FALSE(img.isNull());
  }
}

TEST_F(LHCPQtTest, EnterInAFieldMovesTheCursor) {
  std::string focused;
  int32_t ended = -1;
  bool okRan = true;
  Run(NewArea(510, 10, 520, 20), nullptr,
      DialogAnswer()
          .SetItems("combo_PKD", {"ed_LHC", "ed_Skupina"})
          .Do([&](IForm& form) {
            QWidget* window = WidgetOf(&form);
            window->activateWindow();
            QApplication::setActiveWindow(window);
            QWidget* box = WidgetOf(form.FindControl("ed_LHC"));
            box->setFocus();
            QApplication::processEvents();
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::processEvents();
            focused = dialog->FocusedName();
            ended = form.DrivenResult();
            okRan = false;
          })
          .Click("b_Storno"));
  EXPECT_FALSE(okRan);
  EXPECT_EQ(ended, 0);  // the Enter key did not close the dialog
  EXPECT_EQ(focused, "ed_Skupina");
  EXPECT_EQ(dialog->Result, kResultStorno);
}

}  // namespace
}  // namespace sulka::testing
