/*
 * Runs the tests under a Qt application; the offscreen platform must be set before that
 * application is constructed.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "core/registration.h"
#include "geometry/registration.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterCoreClasses();
  sulka::RegisterGeometryClasses();
  return RUN_ALL_TESTS();
}
