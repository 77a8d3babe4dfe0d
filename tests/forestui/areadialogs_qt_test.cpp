// The three area dialogs under Qt on the offscreen platform: each shown at
// its default size and grabbed to a PNG as the user would see it; the
// Enter key in the change note does not break it.

#include <gtest/gtest.h>

#include <algorithm>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "area_fixture.h"
#include "core/elements/attributes.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/features.h"
#include "forestui/qt/forestuiqt.h"
#include "shell/qt/shellqt.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

// Runs the three area dialogs on real Qt widgets, one test for size and picture and one for the
// Enter key. The base fixture builds the world and holds the headless services, and the Qt
// services are then installed over them. Each case goes through Run, which queues the answer
// before DoIt shows the form. The queued steps work on the live form and copy what they see into
// locals, which the test checks once the dialog has ended.
class AreaDialogQtTest : public AreaDialogTest {
 protected:
  void SetUp() override {
    AreaDialogTest::SetUp();
    Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  }
  static std::string Png(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("sulka_" + name + ".png")).string();
  }
};

TEST_F(AreaDialogQtTest, ShowsEachDialogAtItsDefaultSize) {
  struct Row {
    const char* name;
    std::function<TFenraDialog*()> dialog;
    std::function<TElement*()> feature;
    int width, height;  // the client area
  };
  auto* lt = Loose(new Tgis_LT());
  // 123.25 by 40 gives 4930, or 0.493 after division by 10000, which agrees with the 0.49 set as
  // the area below.
  lt->SetGeometry(Square(0, 0, 123.25, 40));
  lt->LT = "3B1";
  lt->LES_OBL = 40;
  lt->LO_CAST = "a";
  lt->Udrzba = 2;
  lt->TVL = "T1";
  lt->SetVymera(0.49);
  lt->Zmena = "Změna hranice po těžbě v roce 2024, upřesněno pochůzkou.";
  auto* water = Loose(new TMavelAreaElement());
  water->SetGeometry(Square(0, 0, 123.25, 40));
  water->SetProperties(new TDynamicProperties());
  water->GetProperties()->SetPropertyText("NAZEV", "Rybník Žabák");
  // The rows hold functions, so a dialog is made only when its row runs, after the services are in
  // place.
  for (const Row& row :
       {Row{"typpdialog",
            [&] {
              auto* d = NewDialog<TTypPDialog>();
              d->OldObjectText = "Typologie";
              d->Comment = " – plocha 1";
              return d;
            },
            [&] { return lt; }, 229, 215},
        Row{"revpdialog",
            [&] {
              auto* d = NewDialog<TRevPDialog>();
              d->OldObjectText = "Revír";
              return d;
            },
            [&] { return d1; }, 187, 122},
        Row{"vodpdialog",
            [&] {
              auto* d = NewDialog<TVodPDialog>();
              d->OldObjectText = "Vodní plocha";
              d->DynamicProp = "NAZEV";
              return d;
            },
            [&] { return water; }, 238, 99}}) {
    SCOPED_TRACE(row.name);
    TFenraDialog* dialog = row.dialog();
    auto* feature = row.feature()->As<TGeometryElement>();
    bool grabbed = false;
    int width = 0, height = 0, titleWidth = 0;
    // The form is measured while it is still up; b_Storno closes it only after the grab and the
    // readings.
    Run(dialog, feature->GetGeometry(), feature, DialogAnswer().Do([&](IForm& form) {
      grabbed = form.GrabToFile(Png(row.name));
      QWidget* w = WidgetOf(&form);
      width = w->width();
      height = w->height();
      titleWidth = WidthForTitle(w->windowTitle());
    }).Click("b_Storno"));
    ASSERT_TRUE(grabbed);
    // Its designed width, or what its title needs.
    EXPECT_EQ(width, std::max(row.width, titleWidth));
    EXPECT_EQ(height, row.height);
    // Reading the file back shows that a loadable picture was written, beyond the grab reporting
    // success.
    EXPECT_FALSE(QImage(QString::fromStdString(Png(row.name))).isNull());
    EXPECT_EQ(dialog->Result, kResultStorno);
  }
}

TEST_F(AreaDialogQtTest, EnterDoesNotBreakTheNote) {
  auto* dialog = NewDialog<TTypPDialog>();
  std::string note;
  // Starts at -1 so that the check for 0 fails if the queued step never runs.
  int32_t ended = -1;
  Run(dialog, NewArea(0, 0, 10, 10), nullptr, DialogAnswer().SetText("ed_Zmena", "ab").Do([&](IForm& form) {
    QWidget* window = WidgetOf(&form);
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* memo = WidgetOf(form.FindControl("ed_Zmena"));
    memo->setFocus();
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to whichever widget really has the focus, as a typed one would; the memo stands
    // in when no widget has it.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : memo, &press);
    QApplication::processEvents();
    note = form.FindControl("ed_Zmena")->Caption();
    ended = form.DrivenResult();
  }).Click("b_Storno"));
  EXPECT_EQ(note, "ab");
  // 0 means that the form had no result yet, so Enter neither closed the dialog nor added a line
  // to the note.
  EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace sulka::testing
