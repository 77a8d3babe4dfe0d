// The sample block drawn through the standard interpret script, on pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "core/base/paths.h"
#include "render/drawing/blockinterprets.h"
#include "exchange/block/blockreader.h"
#include "exchange/registration.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/textinterpret.h"
#include "exchange_fixture.h"
#include "geometry/features.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "exchange/raster_fixture.h"
#include "render/memory_bitmap.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "render/pixel_canvas.h"
#include "render/registration.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/universal.h"

namespace sulka::testing {
namespace {

const std::filesystem::path kDataFolder = std::filesystem::path(SULKA_TEST_DATA_DIR).parent_path().parent_path() / "data";

class StandardPictureTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    RegisterRenderClasses();
    RegisterBlockInterpretClasses();
    RegisterTextInterpretModule();
    RegisterStandardScriptModule();
    CreateDefaultPalette();
    savedService = ServiceDirectory();
    savedData = DataFolder();
    SetServiceDirectory((kDataFolder).string());
    SetDataFolder((kDataFolder / "fonts").string());
  }
  void TearDown() override {
    SetServiceDirectory(savedService);
    SetDataFolder(savedData);
    GlobalPalette()->Free();
    ExchangeTest::TearDown();
  }
  std::string savedService, savedData;
};

TEST_F(StandardPictureTest, TheSampleMapShowsItsColoursAndSymbols) {
  const std::string dir = Folder("VRANOV.BLK");
  std::filesystem::copy(kDataFolder / "samples" / "VRANOV.BLK", dir);
  auto* reader = new TMaveLBlokReader();
  reader->SetBlockName(dir);
  auto* root = new TRectEntity();
  for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                          static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadTexts())})
    if (layer) root->AddElement(layer);
  reader->Free();
  root->ExtendByChildren();

  TPixelCanvas canvas(700, 300);
  auto* device = new TCanvasDevice();
  device->SetCanvas(&canvas);
  device->GetProjection()->SetVirtualScale(10000);
  const TPointRec centre{(root->GetMinX() + root->GetMaxX()) / 2, (root->GetMinY() + root->GetMaxY()) / 2};
  device->GetProjection()->Recalculate(centre, device->GetPage(), 10000);

  auto* creator = new TUniversalMavelScriptCreator();
  creator->DoIt();
  auto* universal = new TUniversalInterpret();
  universal->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  creator->Free();
  universal->Start(device);
  universal->SetInput(root);
  universal->DoIt();
  universal->Finish();
  canvas.SaveIfAsked("vranov_standard");

  // One pixel is one metre and the block's box fills the middle of the
  // picture: file position (Y, X) off the base is pixel (650 - Y, 55 + X).
  const auto near = [&](int px, int py, TColor c) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (canvas.At(px + dx, py + dy) == c) return true;
    return false;
  };
  const auto pixel = [](double fileY, double fileX) { return std::pair<int, int>{int(650 - fileY), int(55 + fileX)}; };
  struct Row {
    const char* name;
    double fileY, fileX;
    int colourCode;
  };
  const Row rows[] = {
      {"outer corner of the forest unit", 0, 0, 13},
      {"far corner of the forest unit", 600, 200, 13},
      {"compartment border in the middle", 300, 100, 13},
      {"corner of the bare-land island", 500, 80, 4},
      {"the road halfway", 300, 105, 6},
      // On a dash of the forest road's symbol.
      {"the road near its far end", 590, 109.5, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto [px, py] = pixel(row.fileY, row.fileX);
    EXPECT_TRUE(near(px, py, ColorCodeToColor(row.colourCode))) << px << "," << py;
  }
  std::map<TColor, int> colours;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) ++colours[canvas.At(x, y)];
  // The lines in the colours of their symbols: the stream crosses the map;
  // the boundaries are the longest lines.
  EXPECT_GT(colours[ColorCodeToColor(8)], 200);
  EXPECT_GT(colours[ColorCodeToColor(13)], 1500);
  // Inside a stand without a fill symbol the paper stays white.
  EXPECT_EQ(canvas.At(pixel(75, 60).first, pixel(75, 60).second), TPixelCanvas::kWhite);

  // Point symbols (3 mm, so 30 pixels high at 1:10000) around their points,
  // and the texts in black right of and above their start points, as tall
  // as their styles say (compartment numbers 5 mm, stand labels 2.5 mm).
  const auto count = [&](int left, int top, int right, int bottom, TColor c) {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += canvas.At(x, y) == c;
    return n;
  };
  struct Mark {
    const char* name;
    double fileY, fileX;
    int left, top, right, bottom;  // pixels around the point
    int colourCode;
    int atLeast;
  };
  const Mark marks[] = {
      {"boundary stone 1001 at the forest edge", 150, 0, -8, -8, 8, 8, 2, 20},
      {"boundary stone 1001 on the far edge", 300, 200, -8, -8, 8, 8, 2, 20},
      {"hunting stand 1005 in stand 2b", 520, 150, -8, -16, 8, 8, 2, 20},
      {"compartment number 1", 140, 180, 0, -50, 25, 0, 13, 30},
      {"compartment number 2", 440, 180, 0, -50, 25, 0, 13, 30},
      {"stand label 1a", 60, 90, 0, -12, 15, 0, 13, 6},
      {"stand label 2b", 560, 40, 0, -12, 15, 0, 13, 6},
      {"name of the stream", 140, 50, 0, -10, 60, 0, 13, 30},
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.name);
    const auto [px, py] = pixel(m.fileY, m.fileX);
    EXPECT_GE(count(px + m.left, py + m.top, px + m.right, py + m.bottom, ColorCodeToColor(m.colourCode)), m.atLeast)
        << px << "," << py;
  }
  // Nothing is drawn in white on the white paper: every element has a colour.
  EXPECT_GT(colours[ColorCodeToColor(13)], 150);
  EXPECT_GT(colours[ColorCodeToColor(2)], 60);

  universal->Free();
  device->Free();
  root->Free();
}

// The main road with a scan under the map: a model script with a raster
// layer and the block's lines, built and drawn through the standard script.
TEST_F(StandardPictureTest, AScanLiesUnderTheSampleMap) {
  const std::string dir = Folder("data");
  std::filesystem::create_directories(dir + "/VRANOV.BLK");
  std::filesystem::copy(kDataFolder / "samples" / "VRANOV.BLK", dir + "/VRANOV.BLK");
  // 64 × 27 pixels of 10 m over the block's box, all pale yellow.
  const TColor kScan = 0x80FFFF;
  WriteTiff(dir + "/scan.tif", 64, 27, std::vector<uint32_t>(64 * 27, kScan));
  WriteText(dir + "/scan.tfw", "10\n0\n0\n-10\n-720615\n-1049965\n");
  auto* scripter = new TModelScriptCreator();
  scripter->DataDirectory = dir;
  for (const char* line : {"RAS=scan.tif", "LIN=VRANOV.BLK"}) scripter->SetNextLayer(line);
  scripter->DoIt();
  auto* builder = new TModelByScriptCreator();
  builder->SetInput(scripter->GetOutput());
  builder->DoIt();
  auto* root = builder->GetOutput()->As<TRectEntity>();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetCount(), 2);

  Services().Set<BitmapFactoryService>(&MakeMemoryBitmap);
  TPixelCanvas canvas(700, 300);
  auto* device = new TCanvasDevice();
  device->SetCanvas(&canvas);
  device->GetProjection()->SetVirtualScale(10000);
  device->GetProjection()->Recalculate({-720300, -1050095}, device->GetPage(), 10000);
  auto* creator = new TUniversalMavelScriptCreator();
  creator->DoIt();
  auto* universal = new TUniversalInterpret();
  universal->SetScript(static_cast<TInterpretScript*>(creator->GetOutput()));
  creator->Free();
  universal->Start(device);
  universal->SetInput(root);
  universal->DoIt();
  universal->Finish();
  canvas.SaveIfAsked("vranov_scan");

  std::map<TColor, int> colours;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) ++colours[canvas.At(x, y)];
  // The scan fills the block's box (640 × 270 pixels) but where the lines
  // lie over it; the paper around it stays white.
  EXPECT_GT(colours[kScan], 640 * 270 - 5000);
  EXPECT_LE(colours[kScan], 640 * 270);
  EXPECT_GT(colours[ColorCodeToColor(13)], 1500);
  EXPECT_EQ(canvas.At(5, 5), TPixelCanvas::kWhite);
  EXPECT_EQ(canvas.At(300, 100), kScan);  // inside a stand

  universal->Free();
  device->Free();
  builder->Free();
  scripter->Free();
}

}  // namespace
}  // namespace sulka::testing
