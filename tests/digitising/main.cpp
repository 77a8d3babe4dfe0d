/*
 * Starts the digitising tests: sets up an offscreen Qt application, registers the classes and
 * modules they use, and hands over to GoogleTest.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "digitising/tabletmanager.h"
#include "exchange/registration.h"
#include "exchange/serial/serialport.h"
#include "exchange/serial/tablet.h"
#include "geometry/registration.h"
#include "geometry/transformation.h"
#include "render/registration.h"
#include "shell/registration.h"

int main(int argc, char** argv) {
  // Qt reads this while the application object is built, so it must be set before; no display is
  // needed then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::RegisterShellClasses();
  sulka::RegisterTransformationModule();
  sulka::RegisterSerialPortModule();
  sulka::RegisterTabletModule();
  sulka::RegisterTabletManagerModule();
  return RUN_ALL_TESTS();
}
