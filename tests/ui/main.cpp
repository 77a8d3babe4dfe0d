/*
 * Runs the UI tests under one offscreen QApplication, after registering the program's classes and
 * then the tests' own.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "render/registration.h"
#include "ui/registration.h"
#include "ui_fixture.h"

int main(int argc, char** argv) {
  // Qt chooses its platform plugin while QApplication is constructed, so this must come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::RegisterUiClasses();
  sulka::testing::RegisterUiTestClasses();
  return RUN_ALL_TESTS();
}
