// An interpret table applied before drawing: the sample script
// data/samples/barvy_drevin.zof colours the stands of the sample block by
// species and age through the table barvy_drevin.txt, and the map is drawn
// with those colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <QImage>

#include "app/qt/blockmap.h"
#include "app/qt/mapview.h"
#include "core/base/paths.h"
#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/wcs.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "support/platform/headlessservices.h"
#include "source_data.h"

namespace sulka {
namespace {

using testing::kSourceData;

QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

int Count(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST(InterpretTableMap, TheSampleScriptColoursTheStandsBeforeDrawing) {
  ScopedHeadlessServices services;
  const std::string savedService = ServiceDirectory(), savedData = DataFolder();
  SetServiceDirectory(kSourceData.string());
  SetDataFolder((kSourceData / "fonts").string());
  CreateDefaultPalette();
  auto* world = new TWCSWorld();
  world->SetMainTool(new TTechnology());
  // A copy: reading the attribute tables leaves index files beside them.
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() / ("sulka_itable_map_" + std::to_string(::getpid()));
  std::filesystem::remove_all(copy);
  std::filesystem::create_directories(copy);
  std::filesystem::copy(kSourceData / "samples" / "VRANOV.BLK", copy / "VRANOV.BLK");
  TElement* map = ReadBlockMap((copy / "VRANOV.BLK").string()).release();
  world->GetObjectModel()->SetNextElement(map);

  const QImage before = DrawMapPicture(map, 700, 400);
  Owned<TCommandLine> script = MakeOwned<TCommandLine>();
  script->SetActualDirectory((kSourceData / "samples").string());
  script->SetFileName("barvy_drevin.zof");
  script->DoIt();
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown[0].text;

  // Area number: the colour code the table gives for its species and age,
  // and the fill the simple table gives for its kind.
  struct Look {
    int colour, fill;
  };
  const std::map<int, Look> expected = {
      {1, {4, 0}}, {2, {4, 0}},  // compartments keep their colour, unfilled
      {11, {2, 1}},              // smrk ztepilý
      {12, {14, 1}},             // buk lesní
      {13, {11, 1}},             // borovice lesní, 110 years
      {14, {9, 1}},              // modřín opadavý, 25 years
      {15, {15, 1}},             // holina
  };
  auto* areas = map->AsEntity()->FindElementByClass<TAreaCollection>();
  ASSERT_NE(areas, nullptr);
  int seen = 0;
  for (TElement* e : areas->Children()) {
    auto* area = e->As<TMavelAreaElement>();
    if (!area) continue;
    SCOPED_TRACE(area->Cislo);
    ASSERT_TRUE(expected.contains(area->Cislo));
    EXPECT_EQ(area->Barva, expected.at(area->Cislo).colour);
    EXPECT_EQ(area->Znacka, expected.at(area->Cislo).fill);
    ++seen;
  }
  EXPECT_EQ(seen, 7);

  const QImage after = DrawMapPicture(map, 700, 400);
  ASSERT_FALSE(after.isNull());
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES")) {
    before.save(QString::fromStdString(std::string(dir) + "/vranov_before_table.png"));
    after.save(QString::fromStdString(std::string(dir) + "/vranov_table_colours.png"));
  }
  // The stands are filled with the colours the table chose.
  for (int code : {2, 14, 11, 9, 15}) {
    SCOPED_TRACE(code);
    EXPECT_GT(Count(after, Rgb(ColorCodeToColor(code))), Count(before, Rgb(ColorCodeToColor(code))) + 500);
  }

  script.reset();
  services.pump.ProcessMessages();
  world->Free();
  services.pump.ProcessMessages();
  // The world may have taken the palette with it.
  if (TColorPalette* palette = GlobalPalette()) palette->Free();
  SetServiceDirectory(savedService);
  SetDataFolder(savedData);
  std::filesystem::remove_all(copy);
}

}  // namespace
}  // namespace sulka
