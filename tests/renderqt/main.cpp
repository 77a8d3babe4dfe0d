#include <gtest/gtest.h>

#include <QApplication>

#include "core/registration.h"
#include "exchange/registration.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/registration.h"
#include "render/registration.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  // The layer import and the model builder ask the readers exchange registers.
  sulka::RegisterExchangeClasses();
  sulka::RegisterRenderClasses();
  sulka::Services().Install(sulka::QtBitmapServices());
  return RUN_ALL_TESTS();
}
