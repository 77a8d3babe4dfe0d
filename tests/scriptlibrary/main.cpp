/*
 * Starts Qt without a display, registers the classes and runs the tests.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "exchange/registration.h"
#include "geometry/registration.h"
#include "render/registration.h"
#include "script/library/registration.h"
#include "script/registration.h"
#include "ui/registration.h"

int main(int argc, char** argv) {
  // Set before QApplication is built, because that is when Qt picks its platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Registered before the tests, which make tools by class name.
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::RegisterScriptClasses();
  sulka::RegisterScriptToolClasses();
  sulka::RegisterUiClasses();
  sulka::RegisterScriptLibraryClasses();
  return RUN_ALL_TESTS();
}
