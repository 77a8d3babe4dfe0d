// The felling and hatching area dialog and the point dialog under Qt on the
// offscreen platform: each shown at its designed size and grabbed to a PNG;
// the hatch pictures reach the combo box's items.

#include <gtest/gtest.h>

#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

#include "forestui/qt/forestuiqt.h"
#include "shell/qt/shellqt.h"
#include "tez_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

class TezDialogQtTest : public TezDialogTest {
 protected:
  void SetUp() override {
    TezDialogTest::SetUp();
    Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  }
  static std::string Png(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("sulka_" + name + ".png")).string();
  }
};

TEST_F(TezDialogQtTest, ShowsTheDialogsWithTheHatchPictures) {
  auto* tez = NewDialog<TTezPDialog>();
  tez->SRFPictures = true;
  tez->BordToSluAllow = true;
  TTEZPlocha* felling = Felling(2, 5, 1003, 1.2346);
  int width = 0, height = 0, icons = 0;
  bool grabbed = false, popup = false;
  RunTez(tez, felling, DialogAnswer().Do([&](IForm& form) {
    grabbed = form.GrabToFile(Png("tezpdialog"));
    QWidget* w = WidgetOf(&form);
    width = w->width();
    height = w->height();
    auto* combo = qobject_cast<QComboBox*>(WidgetOf(form.FindControl("ComboSRF")));
    if (!combo) return;
    for (int i = 0; i < combo->count(); ++i)
      if (!combo->itemIcon(i).isNull()) ++icons;
    // The open list, as the user picks a hatch from it.
    combo->showPopup();
    QApplication::processEvents();
    popup = combo->view()->window()->grab().save(QString::fromStdString(Png("tezpdialog_list")));
    combo->hidePopup();
  }).Click("b_Storno"));
  ASSERT_TRUE(grabbed);
  EXPECT_EQ(width, 235);
  EXPECT_EQ(height, 212);
  EXPECT_EQ(icons, 10);
  EXPECT_TRUE(popup);
  EXPECT_EQ(tez->Result, kResultStorno);

  auto* point = NewDialog<TSimplePointDialog>();
  int titleWidth = 0;
  RunTez(point, Loose(new TTEZBod()), DialogAnswer().Do([&](IForm& form) {
    grabbed = form.GrabToFile(Png("simplepointdialog"));
    QWidget* w = WidgetOf(&form);
    width = w->width();
    height = w->height();
    titleWidth = WidthForTitle(w->windowTitle());
  }).Click("b_Storno"));
  ASSERT_TRUE(grabbed);
  // Its designed width, or what its title needs.
  EXPECT_EQ(width, std::max(118, titleWidth));
  EXPECT_EQ(height, 175);
}

}  // namespace
}  // namespace sulka::testing
