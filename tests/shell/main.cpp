/*
 * Starts the shell tests: it sets up Qt without a screen, hands the command line to GoogleTest,
 * registers the classes and modules the tests create by name or read from files, and returns the
 * test result as the exit code.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "exchange/block/mavelkinds.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "render/drawing/cadastralsheetinterpret.h"
#include "render/registration.h"
#include "shell/mapspaces.h"
#include "shell/patternmonitor.h"
#include "shell/registration.h"
#include "shell/taskform.h"
#include "shell/txtblkdialog.h"

int main(int argc, char** argv) {
  // Must come before the application object, because Qt picks its platform plugin while
  // constructing it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::RegisterShellClasses();
  sulka::RegisterTxtBlkDialogModule();
  sulka::RegisterPatternMonitorModule();
  sulka::RegisterMavelKindModule();
  // The sheet grids (their files are read by class name) and the overlay tool.
  sulka::RegisterCadastralSheetsModule();
  sulka::RegisterMapSpacesModule();
  sulka::RegisterThematicClasses();
  sulka::RegisterTaskFormModule();
  sulka::RegisterScriptControlClasses();
  return RUN_ALL_TESTS();
}
