// Placing a raster by hand on the sample's map through the real map window
// with Qt's events: "Rastry" on the bar "Rastry" loads the sample's picture
// into the layer RASTRY that the sample script made, a TIFF dropped on the
// window becomes a raster of the layer, a click picks it, "Posun" in its dialog starts the
// move, two points and a confirming click move it. The map then shows the
// raster at its new place, and the copy's world file beside it holds the
// shifted origin.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "core/tools/world.h"
#include "editing/editors/rasterdialog.h"
#include "editing/editors/rastermanipulator.h"
#include "exchange/raster/rasters.h"
#include "exchange/raster/rastershift.h"
#include "exchange/raster/rasterstore.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using testing::MapJourney;
using testing::RunUntil;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Grey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) < 250; }

// The share of grey pixels in the 20 x 20 pixels from the corner: the
// dropped raster is grey, the sample's picture green, the map's lines may
// cross either.
double GreyShare(const QImage& image, QPoint corner) {
  int grey = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) grey += Grey(image.pixel(corner + QPoint(x, y))) ? 1 : 0;
  return grey / 400.0;
}

class RasterJourney : public MapJourney {
 protected:
  RasterJourney() : MapJourney("rasterjourney") {}

  // Files dropped on the map window as a file manager drops them.
  static void DropFiles(const std::vector<fs::path>& files) {
    QWidget* window = WidgetOf(Map()->GetForm());
    ASSERT_NE(window, nullptr);
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f.string())));
    data.setUrls(urls);
    const QPoint at(window->width() / 2, window->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    Settle();
  }

  // "Zmenšit" on the bar "Zobrazeni", twice.
  static bool ZoomOut() { return Press("Zobrazeni", "Zmenšit") && Press("Zobrazeni", "Zmenšit"); }

  ScopedDialogDriver driver;
};

TEST_F(RasterJourney, ADroppedTiffIsMovedByTwoPoints) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Rastry", "Rastry"));
  TEntity* layer = DataLayer("RASTRY");
  ASSERT_NE(layer, nullptr) << Boxes();
  EXPECT_EQ(layer->GetCount(), 0);
  ASSERT_TRUE(Press("Rastry", "Rastry"));
  auto* tool = ActiveTool<TRasterManipulator>();
  ASSERT_NE(tool, nullptr) << Boxes();
  // The right button opens the dialog of all rasters, whose folder is the
  // sample's: "Z adresáře načíst rastry" puts the sample's picture in.
  std::string folderShown;
  driver->Queue()
      .Expect("TRasterDialog_Form")
      .Do([&](IForm& f) { folderShown = f.FindControl("ed_Directory")->Caption(); })
      .Click("b_Load");
  Click(QPoint(5, 5), Qt::RightButton);
  EXPECT_EQ(folderShown, "samples\\rastry");
  ASSERT_EQ(layer->GetCount(), 1) << Boxes();
  EXPECT_EQ(layer->GetElement(0)->GetName(), "vranov_snimek.tif");

  // The sample's stands are filled and cover the raster layer beneath
  // them: the view is made smaller, so that white map lies around them.
  ASSERT_TRUE(ZoomOut());
  // A grey TIFF placed on the white map at the lower left, named with
  // Czech letters and a space.
  const QSize size = Image()->size();
  const QPoint corner(10, size.height() - 90);
  // Where the move brings it: 100 pixels to the right and 230 up, to the
  // white map at the upper left.
  const QPoint shift(100, -230);
  const TPointRec upperLeft = ModelAt(corner), lowerRight = ModelAt(corner + QPoint(80, 80));
  const fs::path folder = base_ / "přetažené";
  fs::create_directories(folder);
  const fs::path tiff = folder / "šedý snímek.tif";
  fs::copy_file(fs::path(SULKA_SOURCE_DIR) / "tests/data/raster/shift_inconsistent_georef.tif", tiff);
  WorldFile world;
  world.A = (lowerRight.X - upperLeft.X) / 20;
  world.E = -(upperLeft.Y - lowerRight.Y) / 20;
  world.C = upperLeft.X + world.A / 2;
  world.F = upperLeft.Y + world.E / 2;
  std::ofstream(WorldFileNameFor(tiff.string()), std::ios::binary) << WorldFileText(world);

  DropFiles({tiff});
  ASSERT_TRUE(RunUntil([&] { return layer->GetCount() == 2; })) << Boxes();
  auto* raster = layer->GetElement(1)->As<TRaster>();
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->GetFileName(), tiff.string());
  const QImage dropped = Shot("1_dropped");
  const QPoint inside = corner + QPoint(40, 40);
  EXPECT_GT(GreyShare(dropped, corner + QPoint(30, 30)), 0.8);
  const double greyBefore = GreyShare(dropped, corner + shift + QPoint(30, 30));
  EXPECT_LT(greyBefore, 0.5);

  // A click on the raster, "Posun" in its dialog.
  std::string shownFile;
  driver->Queue()
      .Expect("TRasterDialog_Form")
      .Do([&](IForm& f) { shownFile = f.FindControl("l_File")->Caption(); })
      .Click("b_Posun");
  Click(inside);
  EXPECT_EQ(shownFile, tiff.string());
  ASSERT_EQ(tool->Step(), 1) << Boxes();
  const QPoint from = corner + QPoint(10, 10), to = from + shift;
  Click(from);
  Click(to);
  EXPECT_EQ(tool->Step(), 3);
  Shot("2_two_points");
  const TPointRec a = ModelAt(from), b = ModelAt(to);
  Click(to + QPoint(5, 5));
  EXPECT_EQ(tool->Step(), 0);

  const fs::path copy = folder / "shcit_šedý snímek.tif";
  ASSERT_TRUE(RunUntil([&] { return raster->GetFileName() == copy.string(); })) << Boxes();
  ASSERT_TRUE(fs::exists(copy));
  WorldFile moved;
  std::string error;
  ASSERT_TRUE(ParseWorldFile(ReadText(folder / "shcit_šedý snímek.tfw"), moved, error)) << error;
  EXPECT_NEAR(moved.C, world.C + (b.X - a.X), 1e-6);
  EXPECT_NEAR(moved.F, world.F + (b.Y - a.Y), 1e-6);
  EXPECT_DOUBLE_EQ(moved.A, world.A);
  // The tags of the copy agree with its world file.
  GeoTiffTags tags;
  ASSERT_TRUE(ReadGeoTiffTags(copy.string(), tags));
  ASSERT_EQ(tags.Tiepoints.size(), 6u);
  EXPECT_NEAR(tags.Tiepoints[3], moved.C - moved.A / 2, 1e-6);

  const QImage after = Shot("3_moved");
  EXPECT_GT(GreyShare(after, corner + shift + QPoint(30, 30)), 0.8) << greyBefore;
  // Where the raster was, the white map shows again.
  EXPECT_LT(GreyShare(after, corner + QPoint(30, 30)), 0.5);
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(Boxes(), "");

  // A save keeps the layer with the moved raster on its copy.
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  TEntity* kept = DataLayer("RASTRY");
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->GetCount(), 2);
  EXPECT_EQ(kept->GetElement(1)->As<TRaster>()->GetFileName(), copy.string());
  ASSERT_TRUE(ZoomOut());
  auto* reopenedRaster = kept->GetElement(1)->As<TRaster>();
  const QPoint centre = PixelAt(reopenedRaster->GetCenterX(), reopenedRaster->GetCenterY());
  const QImage reopened = Shot("4_reopened");
  EXPECT_GT(GreyShare(reopened, centre - QPoint(10, 10)), 0.8);
}

}  // namespace
}  // namespace sulka
