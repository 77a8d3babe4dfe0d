#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "app/maintool/hooks.h"
#include "app/maintool/mainwindow.h"
#include "app/qt/program.h"
#include "geometry/canvas.h"
#include "geometry/printer.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "core/elements/messagecodes.h"
#include "render/layout/desktopinterprets.h"
#include "render/models/layerimport.h"
#include "render/layout/printdialog.h"
#include "shell/windowing.h"
#include "support/platform/headlessservices.h"
#include "ui/desktop.h"
#include "ui/imagewindow.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

// What the windowed program installs, and what is left of it after the
// reset at its end: every service at its headless default, so nothing the
// Qt side made is reached once the application object is gone.
TEST(ProgramServicesTest, ResetAtExitLeavesOnlyHeadlessDefaults) {
  ScopedHeadlessServices keep;  // the test process's own services come back afterwards
  Services().Install(QtServices());
  const std::vector<std::string_view> installed = Services().Installed();
  for (std::string_view name : {MainWindowService::kName, MainHooksService::kName, WidgetFactoryService::kName,
                                ShellWindowingService::kName, ImageWindowService::kName, PrintSpoolerService::kName,
                                BitmapFactoryService::kName, PictureReaderService::kName, PrintDialogService::kName,
                                ScaleDialogService::kName, LayerImportFormService::kName, DesktopService::kName}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::find(installed.begin(), installed.end(), name), installed.end());
  }
  EXPECT_NE(&WidgetFactory(), &HeadlessWidgetFactory());
  EXPECT_FALSE(PrintSpooler().EnumPrinters().empty());  // at least the PDF printer

  ResetProgramServices();

  EXPECT_EQ(Services().Installed(), std::vector<std::string_view>{});
  EXPECT_NE(dynamic_cast<HeadlessUi*>(&Ui()), nullptr);
  EXPECT_NE(dynamic_cast<HeadlessMessagePump*>(&MessagePump()), nullptr);
  EXPECT_EQ(&WidgetFactory(), &HeadlessWidgetFactory());
  EXPECT_EQ(&Desktop(), &TheHeadlessDesktop());
  EXPECT_TRUE(PrintSpooler().EnumPrinters().empty());
  EXPECT_EQ(CreateBitmap(4, 4), nullptr);
  EXPECT_EQ(CreateMainWindow({}), nullptr);
  EXPECT_FALSE(MainHooks().confirm);
  EXPECT_NE(dynamic_cast<THeadlessImageWindow*>(CreateImageWindow(nullptr).get()), nullptr);
  EXPECT_NE(dynamic_cast<THeadlessLayerImportForm*>(CreateLayerImportForm().get()), nullptr);
  EXPECT_EQ(ReadPictureFile("nikde.png"), nullptr);
}

// Message 87 ("Zobrazení → Editor jazyka ZOF") opens a script editor on
// the element it carries.
TEST(ProgramServicesTest, TheScriptDialogMessageOpensAnEditor) {
  ScopedHeadlessServices keep;
  Services().Install(QtServices());
  ASSERT_TRUE(MainHooks().openWindow);
  auto editors = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == "TCommandLineDlg" && w->isVisible();
    return n;
  };
  const int before = editors();
  MainHooks().openWindow(CodeOf(MessageCode::ScriptDialog), nullptr);
  MainHooks().openWindow(CodeOf(MessageCode::OpenView), nullptr);
  EXPECT_EQ(editors(), before + 1);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TCommandLineDlg") w->close();
  ResetProgramServices();
}

}  // namespace
}  // namespace sulka
