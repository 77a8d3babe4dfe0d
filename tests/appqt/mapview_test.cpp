// The sample block's map in the main window: drawn through the standard
// interpret script into a bitmap and shown in the window's map view.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>

#include "app/qt/blockmap.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "core/base/paths.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/coordinate.h"
#include "geometry/rectentity.h"
#include "geometry/wcs.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "support/platform/headlessservices.h"
#include "source_data.h"

namespace sulka {
namespace {

using testing::kSourceData;

QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// How many pixels of the picture inside the rectangle have the colour.
int Count(const QImage& image, QRgb colour, const QRect& inside) {
  int n = 0;
  const QRect r = inside.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

// Keeps the picture where SULKA_SAVE_IMAGES points, for looking at it.
void SaveForViewing(const QImage& image, const std::string& name) {
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name));
}

class MapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWCSWorld();
    main = new TTechnology();
    world->SetMainTool(main);
    savedService = ServiceDirectory();
    savedData = DataFolder();
    SetServiceDirectory(kSourceData.string());
    SetDataFolder((kSourceData / "fonts").string());
    CreateDefaultPalette();
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
    services.pump.ProcessMessages();
    GlobalPalette()->Free();
    SetServiceDirectory(savedService);
    SetDataFolder(savedData);
  }
  TElement* SampleMap() {
    TElement* map = ReadBlockMap((kSourceData / "samples" / "VRANOV.BLK").string()).release();
    world->GetObjectModel()->SetNextElement(map);
    return map;
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TTechnology* main = nullptr;
  std::string savedService, savedData;
};

TRectEntity* Box(double minX, double minY, double maxX, double maxY) {
  auto* r = new TRectEntity();
  r->SetMinX(minX);
  r->SetMinY(minY);
  r->SetMaxX(maxX);
  r->SetMaxY(maxY);
  return r;
}

TEST_F(MapViewTest, TheExtentIsTheUnionOfWhatTheElementHolds) {
  struct Row {
    const char* name;
    TElement* element;
    bool found;
    TRectRec box;
  };
  auto* nested = new TOwnerEntity();
  auto* inner = new TOwnerEntity();
  inner->SetNextElement(Box(-5, 2, 0, 3));
  nested->SetNextElement(Box(0, 0, 10, 10));
  nested->SetNextElement(inner);
  // A container that holds itself is looked at once.
  inner->SetNextElement(nested);
  auto* empty = new TOwnerEntity();
  TRectEntity* own = Box(1, 2, 3, 4);
  own->SetNextElement(Box(100, 100, 200, 200));
  const Row rows[] = {
      {"nested containers", nested, true, {-5, 0, 10, 10}},
      {"a rectangle entity's own box wins", own, true, {1, 2, 3, 4}},
      {"nothing with a box", empty, false, {}},
      {"no element", nullptr, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TRectRec box;
    EXPECT_EQ(MapExtent(row.element, box), row.found);
    if (!row.found) continue;
    EXPECT_DOUBLE_EQ(box.MinX, row.box.MinX);
    EXPECT_DOUBLE_EQ(box.MinY, row.box.MinY);
    EXPECT_DOUBLE_EQ(box.MaxX, row.box.MaxX);
    EXPECT_DOUBLE_EQ(box.MaxY, row.box.MaxY);
  }
  inner->SetElementToRemove(nested);
  nested->Free();
  empty->Free();
  own->Free();
}

TEST_F(MapViewTest, NothingToDrawGivesNoPicture) {
  TElement* map = SampleMap();
  auto* empty = new TOwnerEntity();
  struct Row {
    const char* name;
    TElement* element;
    int width, height;
  };
  const Row rows[] = {
      {"no element", nullptr, 100, 100},
      {"an element without a box", empty, 100, 100},
      {"no width", map, 0, 100},
      {"no height", map, 100, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(DrawMapPicture(row.element, row.width, row.height).isNull());
  }
  empty->Free();
}

TEST_F(MapViewTest, TheSampleBlockIsDrawnThroughTheStandardScript) {
  TElement* map = SampleMap();
  const QImage picture = DrawMapPicture(map, 700, 400);
  ASSERT_FALSE(picture.isNull());
  SaveForViewing(picture, "vranov_map.png");
  EXPECT_EQ(picture.size(), QSize(700, 400));
  const QRect all = picture.rect();
  // The lines in their symbols' colours: the boundaries are the longest
  // lines, the stream and the road cross the map, the paper stays white
  // around it.
  EXPECT_GT(Count(picture, Rgb(ColorCodeToColor(13)), all), 1500);
  EXPECT_GT(Count(picture, Rgb(ColorCodeToColor(8)), all), 200);
  EXPECT_GT(Count(picture, Rgb(ColorCodeToColor(6)), all), 200);
  EXPECT_GT(Count(picture, qRgb(255, 255, 255), all), 700 * 400 / 2);
  // The map fills the picture with a margin: the edge rows are paper.
  EXPECT_EQ(Count(picture, qRgb(255, 255, 255), QRect(0, 0, 700, 4)), 700 * 4);
  EXPECT_EQ(Count(picture, qRgb(255, 255, 255), QRect(0, 396, 700, 4)), 700 * 4);
}

TEST_F(MapViewTest, TheMainWindowShowsTheSampleMap) {
  TElement* map = SampleMap();
  TMainForm form({main, ""});
  form.resize(1100, 720);
  form.SetStatusText("Inicializace O.K.");
  form.show();
  form.ShowMap(map);
  EXPECT_EQ(form.MapView()->Input(), map);
  QElapsedTimer clock;
  clock.start();
  while (form.MapView()->Picture().isNull() && clock.elapsed() < 10000) QApplication::processEvents();
  ASSERT_FALSE(form.MapView()->Picture().isNull());
  QApplication::processEvents();

  const QImage shot = form.grab().toImage();
  SaveForViewing(shot, "mainform_vranov.png");
  // The map fills the view beside the panel of the transfer procedures.
  const QRect view(form.MapView()->mapTo(&form, QPoint(0, 0)), form.MapView()->size());
  EXPECT_EQ(form.MapView()->Picture().size(), form.MapView()->size());
  // The boundaries are drawn black by their symbols; the road's colour is
  // the map's own.
  EXPECT_GT(Count(shot, Rgb(ColorCodeToColor(13)), view), 1000);
  EXPECT_EQ(Count(shot, Rgb(ColorCodeToColor(6)), QRect(0, 0, view.left(), shot.height())), 0)
      << "the map stays inside its view";

  // A map freed elsewhere empties the view on its next drawing.
  map->Free();
  form.MapView()->Redraw();
  EXPECT_TRUE(form.MapView()->Picture().isNull());
  EXPECT_EQ(form.MapView()->Input(), nullptr);
}

TEST_F(MapViewTest, WhatADrawingMissesIsToldOnceAView) {
  TElement* map = SampleMap();
  // No fonts, symbols or styles at all.
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("sulka-mapview-empty-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty);
  SetServiceDirectory(empty.string());
  SetDataFolder(empty.string());
  TMapView view;
  view.resize(400, 300);
  view.SetInput(map);
  struct Row {
    const char* name;
    size_t boxes;
  };
  const Row rows[] = {{"first drawing", 1}, {"the view drawn again", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view.Redraw();
    EXPECT_FALSE(view.Picture().isNull());
    EXPECT_EQ(services.ui.shown.size(), row.boxes) << ::testing::PrintToString(services.ui.Texts());
  }
  // Another view loads what it needs anew, and tells it anew.
  EXPECT_FALSE(DrawMapPicture(map, 200, 100).isNull());
  EXPECT_EQ(services.ui.shown.size(), 2u);
  std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace sulka
