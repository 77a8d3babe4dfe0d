/*
 * Runs the Qt tests offscreen, choosing the platform before QApplication starts and registering
 * classes and services before the tests.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/registerall.h"
#include "geometry/qt/qtcanvas.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  sulka::RegisterAllClasses();
  sulka::Services().Install(sulka::QtBitmapServices());
  return RUN_ALL_TESTS();
}
