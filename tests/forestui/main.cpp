#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "editing/editors/selectors.h"
#include "exchange/registration.h"
#include "forestui/exportlhcdialog.h"
#include "forestui/registration.h"
#include "geometry/registration.h"
#include "geometry/spatial/registration.h"
#include "render/registration.h"
#include "script/registration.h"
#include "shell/frameselection.h"
#include "shell/patternmonitor.h"
#include "shell/registration.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterSpatialClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::RegisterScriptClasses();
  sulka::RegisterShellClasses();
  sulka::RegisterFrameSelectionModule();
  sulka::RegisterForestUiClasses();
  sulka::RegisterPatternMonitorModule();
  // The line selector of the sample map window's bar "Editace".
  sulka::RegisterGraphicSelectorModule();
  sulka::RegisterExportLHCDialogModule();
  return RUN_ALL_TESTS();
}
