// The block line's dialog under Qt on the offscreen platform: shown with
// its kinds, its attribute grid and all its buttons, and grabbed to a PNG
// as the user would see it.

#include <gtest/gtest.h>

#include <algorithm>
#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <string>

#include "platform/services.h"
#include "forestui/qt/forestuiqt.h"
#include "linedialog_fixture.h"
#include "shell/qt/shellqt.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

TEST_F(LineDialogTest, ShowsThePlainFormAtItsSizeUnderQt) {
  Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  auto* dialog = NewDialog<TLineDialog>();
  int width = 0, height = 0, titleWidth = 0;
  Run(dialog, BlockLine(), DialogAnswer().Do([&](IForm& form) {
    width = WidgetOf(&form)->width();
    height = WidgetOf(&form)->height();
    titleWidth = WidthForTitle(WidgetOf(&form)->windowTitle());
  }).Click("b_Storno"));
  // Its designed width, or what its title needs.
  EXPECT_EQ(width, std::max(118, titleWidth));
  EXPECT_EQ(height, 327);
}

TEST_F(LineDialogTest, ShowsTheBlockLineFormUnderQt) {
  Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  AddKinds();
  auto* dialog = NewDialog<TMavelLineDialog>();
  dialog->SetFreeToDelete(true);
  dialog->SetFreeToChangeGeometry(true);
  dialog->SetDruhyList("5,7,9");
  dialog->DynamicProps = "MAJITEL,POZN";
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_mavellinedialog.png").string();
  bool grabbed = false;
  int width = 0, titleWidth = 0;
  Run(dialog, BlockLine(7), DialogAnswer().Do([&](IForm& form) {
    grabbed = form.GrabToFile(png);
    width = WidgetOf(&form)->width();
    titleWidth = WidthForTitle(WidgetOf(&form)->windowTitle());
  }).Click("b_Storno"));
  ASSERT_TRUE(grabbed);
  EXPECT_EQ(width, std::max(118, titleWidth));
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
  EXPECT_EQ(dialog->Result, kResultStorno);
}

}  // namespace
}  // namespace sulka::testing
