/*
 * Writes two small TIFFs with world files, draws them through the raster interpret into a bitmap
 * and reads the result back pixel by pixel. The device is scaled and its page painted green first;
 * the interpret then takes the colour raster before the ink. The checks turn model coordinates
 * into page ones with the device's own projection, so it has to be set before the drawing starts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "core/elements/owned.h"
#include "exchange/raster_fixture.h"
#include "exchange/raster/rasters.h"
#include "geometry/qt/qtcanvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/rasterinterpret.h"
#include "support/platform/headlessservices.h"
#include "bitmap_pixel.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using testing::PixelAt;

// Rasters drawn through the Qt canvas into a window-system bitmap: a
// colour raster over a green page, and a two-colour raster whose ink is
// drawn in blue on top of it.
TEST(RasterImage, ColourAndTwoColourRastersOnAQtBitmap) {
  ScopedHeadlessServices services;
  const fs::path root = fs::temp_directory_path() / ("sulka-rasterqt-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  const std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080};
  // 3 × 2 pixels of 10 units from (1000, 2000); the ink a chequer of the
  // same pixel size from (1000, 1980).
  testing::WriteTiff((root / "colour.tif").string(), 3, 2, colours);
  // The last two numbers are the centre of the upper left pixel, so three columns of 10 units run
  // from x 1000 to 1030 and two rows from y 2020 down to 2000.
  testing::WriteText((root / "colour.tfw").string(), "10\n0\n0\n-10\n1005\n2015\n");
  testing::WriteTiff((root / "ink.tif").string(), 3, 2, {1, 0, 1, 0, 1, 0}, true);
  testing::WriteText((root / "ink.tfw").string(), "10\n0\n0\n-10\n1005\n1995\n");

  auto* device = new TBitmapDevice();
  device->SetOwnsBitmap(true);
  // release() gives up the owning pointer, so the device is told beforehand that the bitmap is its
  // own.
  device->SetBitmap(CreateBitmap(120, 120).release());
  ASSERT_NE(device->GetBitmap(), nullptr);
  // Two pixels a model unit.
  device->GetProjection()->Recalculate({1015, 1995}, device->GetPage(), device->GetPage()->HRes / 2);
  const TColor kGreenPage = 0x40A040, kInk = 0xC00000;
  TBitmap& bitmap = *device->GetBitmap();
  device->BeginDrawing();
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      // The low and the high byte are both 0x40, so the page is the same green whichever end of
      // the pixel holds red.
      p[0] = kGreenPage & 0xFF, p[1] = (kGreenPage >> 8) & 0xFF, p[2] = kGreenPage >> 16;
    }
  Owned<TRaster> colour(OpenRasterFile((root / "colour.tif").string()));
  Owned<TRaster> ink(OpenRasterFile((root / "ink.tif").string()));
  ASSERT_TRUE(colour && ink);
  ink->Color = int32_t(kInk);
  Owned<TRasterInterpret> interpret(new TRasterInterpret());
  interpret->Start(device);
  interpret->Process(colour.get());
  interpret->Process(ink.get());
  device->EndDrawing();
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    if (auto* qt = dynamic_cast<TQtBitmap*>(&bitmap)) qt->Image().save(QString::fromStdString(std::string(dir) + "/rasters.png"));

  const TPageProjection* p = device->GetProjection();
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(::testing::Message() << "colour pixel " << i << "," << j);
      // Column 2 of row 1 is the centre (1025, 2005) and colours[5], the grey; reading at centres
      // keeps rounding at the pixel edges out of the comparison.
      EXPECT_EQ(PixelAt(bitmap, p->ModelXToPage(1005 + 10 * i), p->ModelYToPage(2015 - 10 * j)),
                colours[size_t(3 * j + i)]);
      SCOPED_TRACE("ink");
      // Unset ink pixels must let the green page through, not paint a background.
      const bool inked = (i + j) % 2 == 0;
      EXPECT_EQ(PixelAt(bitmap, p->ModelXToPage(1005 + 10 * i), p->ModelYToPage(1995 - 10 * j)),
                inked ? kInk : kGreenPage);
    }
  // The page around stays as it was.
  EXPECT_EQ(PixelAt(bitmap, p->ModelXToPage(1035), p->ModelYToPage(2015)), kGreenPage);
  EXPECT_EQ(PixelAt(bitmap, p->ModelXToPage(995), p->ModelYToPage(2005)), kGreenPage);
  interpret.reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace sulka
