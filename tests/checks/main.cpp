#include <gtest/gtest.h>

#include <QApplication>

#include "app/registerall.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The checks are registered as the program registers them, so their
  // class numbers and the scripts that name them are the program's own.
  sulka::RegisterAllClasses();
  return RUN_ALL_TESTS();
}
