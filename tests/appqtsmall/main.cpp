/*
 * Runs the GoogleTest cases inside a QApplication whose screen comes from a temporary JSON file,
 * so the file and the platform variable must exist before the application object is built.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>

#include "app/registerall.h"
#include "geometry/qt/qtcanvas.h"

// The program's windows on the smallest screen planners work on: the
// offscreen platform given one screen of 800 × 700 pixels.
int main(int argc, char** argv) {
  const std::filesystem::path screens =
      std::filesystem::temp_directory_path() / ("sulka-smallscreen-" + std::to_string(::getpid()) + ".json");
  std::ofstream(screens) << R"({"screens": [{"name": "Maly", "x": 0, "y": 0, "width": 800, "height": 700,)"
                         << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(screens.string()));
  // Kept outside the block so that the application is destroyed before main returns the tests'
  // result.
  int result = 0;
  {
    QApplication app(argc, argv);
    // The file is needed only while the application starts up.
    std::filesystem::remove(screens);
    ::testing::InitGoogleTest(&argc, argv);
    sulka::RegisterAllClasses();
    sulka::Services().Install(sulka::QtBitmapServices());
    result = RUN_ALL_TESTS();
  }
  return result;
}
