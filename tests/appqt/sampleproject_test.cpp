// What a user sees first: the program started on the sample project, its
// main window showing the project's map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "app/maintool/mainwindow.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"
#include "source_data.h"

namespace sulka {
namespace {

using testing::kSourceData;

TEST(SampleProjectWindow, ShowsTheProjectsMap) {
  // Declared first, so it is destroyed last: the clean-up at the end still uses its pump.
  ScopedHeadlessServices services;
  // Both folders are process-wide settings, kept here so that the end of the test can put them
  // back for later tests.
  const std::string savedData = DataFolder();
  const std::string savedService = ServiceDirectory();
  // The program's folder as the build lays it out: data/ with the stroke
  // fonts beside the program.
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("sulka-sampleproject-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::copy(kSourceData, base, fs::copy_options::recursive);
  // The recursive copy leaves the fonts in fonts/, so they are copied again to the top of the
  // folder. copy_file throws when the target exists, so a font must not share its name with a file
  // there.
  for (const auto& font : fs::directory_iterator(kSourceData / "fonts"))
    if (font.is_regular_file()) fs::copy_file(font.path(), base / font.path().filename());
  SetDataFolder(base.string());
  SetProgramArguments({(base / "samples/VRANOV.FPR").string(), (base / "Start.Zof").string()});
  // Only the main window and shell services come from Qt. The user interface stays headless, which
  // is why messages can be checked in services.ui.shown.
  Services().Install(ServiceSet().With(QtMainWindowServices()).With(QtShellServices()));
  auto* tool = new TMainTool();
  ASSERT_EQ(World() ? World()->GetMainTool() : nullptr, tool);
  tool->DoIt();
  services.pump.ProcessMessages();
  auto* form = dynamic_cast<TMainForm*>(tool->MainWindow());
  // From here on the checks are EXPECT with an if, not ASSERT, so a failure still reaches the
  // clean-up at the end.
  EXPECT_NE(form, nullptr);
  if (form) {
    EXPECT_NE(tool->GetProject(), nullptr);
    form->resize(1100, 720);
    QElapsedTimer clock;
    clock.start();
    // The picture is not there at once, so both the program's pump and Qt's events are run until
    // it appears, for at most 10 seconds.
    while (form->MapView()->Picture().isNull() && clock.elapsed() < 10000) {
      services.pump.ProcessMessages();
      QApplication::processEvents();
    }
    EXPECT_FALSE(form->MapView()->Picture().isNull());
    QApplication::processEvents();
    const QImage shot = form->grab().toImage();
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      shot.save(QString::fromStdString(std::string(dir) + "/sample_project_window.png"));
    // Something other than the background is drawn in the map view.
    const QImage picture = form->MapView()->Picture();
    // Counts pixels whose colour differs from the top left one, taken as background. The mask
    // drops alpha, so 0xFFFFFFFF and 0x00FFFFFF count as equal. A null picture has no rows,
    // leaving the count at 0 and failing the check below.
    int drawn = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if ((picture.pixel(x, y) & 0xFFFFFF) != (picture.pixel(0, 0) & 0xFFFFFF)) ++drawn;
    EXPECT_GT(drawn, 1000);
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    // The start script also opens the map window with its tool bars on the
    // project's data.
    auto* window = dynamic_cast<TGraphicForm*>(World()->FindElementByName("MAPA"));
    EXPECT_NE(window, nullptr);
    if (window && window->GetForm()) {
      // Handling one event can post another, so a single round might leave the window unfinished.
      for (int i = 0; i < 20; ++i) {
        services.pump.ProcessMessages();
        QApplication::processEvents();
      }
      // The null test comes first because a std::string must not be built from a null pointer.
      const std::string dir = std::getenv("SULKA_SAVE_IMAGES") ? std::getenv("SULKA_SAVE_IMAGES") : "";
      if (!dir.empty()) {
        EXPECT_TRUE(window->GetForm()->GrabToFile(dir + "/sample_project_mapwindow.png"));
      }
    }
  }
  // The world goes while the data folder still points at the copy; the pump then handles what is
  // left queued, and the files are deleted last.
  if (TWorld* w = World()) w->Free();
  services.pump.ProcessMessages();
  SetProgramArguments({});
  SetDataFolder(savedData);
  SetServiceDirectory(savedService);
  if (GlobalPalette()) GlobalPalette()->Free();
  fs::remove_all(base);
}

}  // namespace
}  // namespace sulka
