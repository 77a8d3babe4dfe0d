/*
 * Draws small raster files onto an in-memory page and checks the resulting pixels, the split into
 * bands, and the protocol texts. The fixture writes the files into a directory of its own and
 * swaps in test versions of the bitmap, memory and message services. A test then builds a device,
 * opens or assembles a raster and passes both to the interpret, which draws and queues its
 * messages. Protocol texts end up in one list shared by the whole process, so it has to be emptied
 * before each case that reads it. The free memory reported to the drawing comes from a global that
 * the budget test changes row by row.
 */
#include "render/drawing/rasterinterpret.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "exchange/raster_fixture.h"
#include "exchange/raster/rasters.h"
#include "geometry/canvas.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/memory_bitmap.h"
#include "render/pixel_canvas.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::MakeMemoryBitmap;
using testing::TPixelCanvas;

// Every field reads 2^34 bytes, so free memory doesn't narrow the band budget unless a test
// installs another status function.
TMemoryStatus PlentyOfMemory() {
  TMemoryStatus s;
  s.TotalPhys = s.AvailPhys = s.TotalVirtual = s.AvailVirtual = s.TotalPageFile = s.AvailPageFile = uint64_t(1) << 34;
  return s;
}

// The message handler is a plain function with no object behind it, so the captured texts live in
// a static here. They outlast each test.
std::vector<std::string>& RasterProtocol() {
  static std::vector<std::string> texts;
  return texts;
}
// Returns false for every message, captured or not. The cast guards against a message that carries
// the protocol code but isn't a text message.
bool CaptureProtocolText(TFenraMessage* msg) {
  if (msg->Message == MessageCode::ProtocolText)
    if (auto* t = dynamic_cast<TFenraTextMessage*>(msg)) RasterProtocol().push_back(t->Text);
  return false;
}

// Red, green, blue, white / black, grey, yellow, cyan / three more.
const std::vector<uint32_t> kColours = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080,
                                        0x00FFFF, 0xFFFF00, 0x404080, 0x804040, 0x408040, 0x123456};
// Pixels of 10 units, the upper-left corner at (1000, 2020).
const char* kWorld = "10\n0\n0\n-10\n1005\n2015\n";

// The service scope is a member, so it's in place before SetUp installs its own services and goes
// only after TearDown has run.
class RasterDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files.
    root_ = fs::temp_directory_path() / ("sulka-rasterdraw-" + std::to_string(::getpid()));
    // A run that ended early may have left files under the same process id.
    fs::remove_all(root_);
    fs::create_directories(root_);
    testing::WriteTiff(P("colour.tif"), 4, 3, kColours);
    testing::WriteText(P("colour.tfw"), kWorld);
    Services().Set<BitmapFactoryService>(&MakeMemoryBitmap);
    Services().Set<MemoryStatusService>(&PlentyOfMemory);
    RasterProtocol().clear();
    Services().Set<MessageRouterService>(&CaptureProtocolText);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string P(const std::string& name) const { return (root_ / name).string(); }

  // A page of w × h pixels at one pixel a model unit, centred on (cx, cy).
  // The interpret that draws on it takes it over.
  TCanvasDevice* Device(TCanvas& canvas, int32_t w, int32_t h, double cx, double cy, double scale = 10000) {
    auto* d = new TCanvasDevice();
    d->GetPage()->PageRect = {0, 0, w, h};
    d->GetPage()->SetResolution(10000, 10000);
    // With the page resolution at 10000, a model unit takes 10000 / scale pixels: the default
    // scale gives 1, and a scale of 400 gives 25.
    d->GetProjection()->Recalculate({cx, cy}, d->GetPage(), scale);
    d->SetCanvas(&canvas);
    return d;
  }
  // Start must come first, since it hands over the device that Process draws on. Pumping the
  // messages at the end delivers queued protocol texts before the caller looks at them.
  void Draw(TCanvasDevice* device, TRaster* raster, TRasterInterpret& interpret) {
    interpret.Start(device);
    interpret.Process(raster);
    MessagePump().ProcessMessages();
  }

  fs::path root_;
  ScopedHeadlessServices services_;
};

// The expected counts agree with doubling the bands until one fits the budget, with the band
// height rounded up. For 1000 rows of 1000 bytes and a budget of 300000, one band needs 1000000
// bytes, two need 500000 each and four need 250000 each, so four bands of 250 rows come out. A
// budget of 0 means no limit.
TEST(RasterBands, BandsFitTheBudget) {
  struct Row {
    const char* name;
    int64_t rowBytes;
    int32_t height;
    int64_t budget;
    int32_t bands, bandHeight;
  } rows[] = {
      {"1000 × 3000 colour", 3000, 3000, 8000000, 2, 1500},
      {"fits", 3000, 2000, 8000000, 1, 2000},
      {"no limit", 30000, 30000, 0, 1, 30000},
      {"odd height", 3000, 3001, 8000000, 2, 1501},
      {"four bands, the last one short", 1000, 1000, 300000, 4, 250},
      {"rounding up leaves a band unused", 100, 9, 500, 2, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t bands = 0, bandHeight = 0;
    PlanRasterBands(row.rowBytes, row.height, row.budget, bands, bandHeight);
    EXPECT_EQ(bands, row.bands);
    EXPECT_EQ(bandHeight, row.bandHeight);
    // The bands together must reach the last row. An odd height shows why the division rounds up:
    // 3001 rows in two bands of 1500 would lose one, while two of 1501 cover 3002.
    EXPECT_GE(int64_t(bands) * bandHeight, row.height);
  }
}

// At one pixel a unit the page shows 100 units. Centred on 1020 it spans 970 to 1070 and holds the
// whole raster, 1000 to 1040. Centred on 1060 it starts at 1010, so raster column 0 falls off the
// left edge and the checks begin at column 1.
TEST_F(RasterDrawing, ColourRasterLandsPixelForPixel) {
  struct Row {
    const char* name;
    double centreX;  // page 100 pixels wide
    int firstColumn;  // raster columns cut away on the left
  } rows[] = {
      {"whole", 1020, 0},
      // The visible part starts at 1010: 30 page pixels, rounded to 32 inside.
      {"cut on the left", 1060, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Declared before the interpret, so that it outlives the device, which keeps a pointer to it.
    TPixelCanvas canvas(100, 100);
    TCanvasDevice* device = Device(canvas, 100, 100, row.centreX, 2010);
    Owned<TRaster> raster(OpenRasterFile(P("colour.tif")));
    ASSERT_TRUE(raster);
    Owned<TRasterInterpret> interpret(new TRasterInterpret());
    Draw(device, raster.get(), *interpret);
    // The interpret owns the device by now, so this pointer holds only as long as the interpret
    // lives.
    const TPageProjection* p = device->GetProjection();
    for (int j = 0; j < 3; ++j)
      for (int i = row.firstColumn; i < 4; ++i) {
        SCOPED_TRACE(::testing::Message() << "raster pixel " << i << "," << j);
        // The corner page pixels of the raster pixel: it lands on the page
        // pixels the same coordinates take in vector drawing.
        const int32_t left = p->ModelXToPage(1000 + 10 * i), right = p->ModelXToPage(1010 + 10 * i) - 1;
        // Model Y grows upwards and page Y downwards, so raster row 1 runs from 2010 at its top to
        // 2000 at its bottom. The 1 is taken off because the next raster pixel starts at that
        // edge.
        const int32_t top = p->ModelYToPage(2020 - 10 * j), bottom = p->ModelYToPage(2010 - 10 * j) - 1;
        // Checking all four corners catches a shift or a stretch of a single page pixel, which a
        // check at the centre would miss.
        for (int32_t x : {left, right})
          for (int32_t y : {top, bottom}) EXPECT_EQ(canvas.At(x, y), kColours[size_t(4 * j + i)]);
      }
    // Nothing beside the raster, nothing of the width rounded to 8.
    const int32_t after = p->ModelXToPage(1040);
    for (int32_t x = after; x < after + 8; ++x) EXPECT_EQ(canvas.At(x, p->ModelYToPage(2015)), TPixelCanvas::kWhite);
    // This point lies 5 units above the raster's upper edge at 2020.
    EXPECT_EQ(canvas.At(p->ModelXToPage(1020), p->ModelYToPage(2025)), TPixelCanvas::kWhite);
    EXPECT_EQ(interpret->LastBandCount(), 1);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(RasterProtocol().empty()) << RasterProtocol().front();
  }
}

TEST_F(RasterDrawing, LargeDrawingGoesInBandsThatJoinSeamlessly) {
  // A 4 × 3 raster of tall pixels (10 × 40 units) at 25 page pixels a
  // unit: 1000 × 3000 page pixels, 9,000,000 bytes in one band, so two
  // bands of 1500 rows; the band edge falls inside the raster's middle row.
  testing::WriteTiff(P("tall.tif"), 4, 3, kColours);
  // The first pixel's centre is at 2100 and a pixel is 40 units tall, so the raster reaches from
  // 2120 down to 2000. That is exactly the 120 units the page shows at this scale.
  testing::WriteText(P("tall.tfw"), "10\n0\n0\n-40\n1005\n2100\n");
  TPixelCanvas canvas(1000, 3000);
  TCanvasDevice* device = Device(canvas, 1000, 3000, 1020, 2060, 400);
  Owned<TRaster> raster(OpenRasterFile(P("tall.tif")));
  ASSERT_TRUE(raster);
  Owned<TRasterInterpret> interpret(new TRasterInterpret());
  Draw(device, raster.get(), *interpret);
  EXPECT_EQ(interpret->LastBandCount(), 2);
  EXPECT_EQ(interpret->LastBandHeight(), 1500);
  const TPageProjection* p = device->GetProjection();
  const int32_t x = p->ModelXToPage(1015);  // raster column 1
  // Rows 1499 and 1500 lie on either side of the band edge. Both belong to the middle raster row,
  // so a gap or an overlap with the wrong content would change the colour.
  for (int32_t y : {1490, 1499, 1500, 1510}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(canvas.At(x, y), kColours[5]);
  }
  // Y 2100 is the middle of the top raster row and 2020 that of the bottom one. In column 1 these
  // are colours 4 * 0 + 1 and 4 * 2 + 1.
  EXPECT_EQ(canvas.At(x, p->ModelYToPage(2100)), kColours[1]);
  EXPECT_EQ(canvas.At(x, p->ModelYToPage(2020)), kColours[9]);
}

// The memory service is a plain function, so each row passes it the free memory through this
// global.
uint64_t gAvailable = uint64_t(1) << 34;
TMemoryStatus SomeMemory() {
  TMemoryStatus s = PlentyOfMemory();
  s.AvailVirtual = gAvailable;
  return s;
}

// One band of this drawing takes 1000 * 3 * 3000 = 9000000 bytes. With 3000000 allowed, two bands
// of 4500000 are still too large, so it takes four of 2250000. Free memory caps what the register
// asks for: 4500000 free against 9000000 asked gives two bands. With only 1500000 free the limit
// is dropped, and one full band is drawn with a warning.
TEST_F(RasterDrawing, BudgetComesFromTheSystemRegisterAndTheFreeMemory) {
  testing::WriteTiff(P("tall.tif"), 4, 3, kColours);
  testing::WriteText(P("tall.tfw"), "10\n0\n0\n-40\n1005\n2025\n");
  // The running world, as the program has one. One made here goes with the
  // test: a later test's scripts would find it instead of their own world.
  Owned<TWorld> madeWorld(World() ? nullptr : new TWorld());
  Services().Set<MessageRouterService>(&CaptureProtocolText);  // after the world, which routes its own
  TSystemRegister* reg = World()->GetSystemRegister();
  ASSERT_NE(reg, nullptr);
  auto* settings = new TStringListElement();
  // The drawing finds its budget by this list name and the MEMORY_C entry set in the loop, where 0
  // stands for the default.
  settings->SetName("RASTER");
  reg->SetNextElement(settings);
  Services().Set<MemoryStatusService>(&SomeMemory);
  struct Row {
    const char* name;
    int32_t memoryC;
    uint64_t available;
    int32_t bands, bandHeight;
    // Rows that leave this out get false.
    bool warned;
  } rows[] = {
      {"default budget", 0, uint64_t(1) << 34, 2, 1500},
      {"register asks for less", 3000000, uint64_t(1) << 34, 4, 750},
      {"register asks for more", 9000000, uint64_t(1) << 34, 1, 3000},
      {"little free memory", 9000000, 4500000, 2, 1500},
      {"hardly any free memory: no limit and a warning", 0, 1500000, 1, 3000, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The check below looks at the first text, which must come from this row.
    RasterProtocol().clear();
    settings->SetIntegerByName("MEMORY_C", row.memoryC);
    gAvailable = row.available;
    TPixelCanvas canvas(1000, 3000);
    // 40 × 120 units at 25 page pixels a unit.
    TCanvasDevice* device = Device(canvas, 1000, 3000, 1020, 1985, 400);
    Owned<TRaster> raster(OpenRasterFile(P("tall.tif")));
    ASSERT_TRUE(raster);
    Owned<TRasterInterpret> interpret(new TRasterInterpret());
    Draw(device, raster.get(), *interpret);
    EXPECT_EQ(interpret->LastBandCount(), row.bands);
    EXPECT_EQ(interpret->LastBandHeight(), row.bandHeight);
    // The warning is recognised by one word of its text. The emptiness test comes first so that
    // element 0 is read only when it exists.
    EXPECT_EQ(!RasterProtocol().empty() && RasterProtocol()[0].find("Zoufale") != std::string::npos, row.warned);
  }
  settings->Free();
}

TEST_F(RasterDrawing, TwoColourRasterDrawsItsInkInOneColourOverWhatIsThere) {
  // Ink in a chequer; rows of 4 pixels of 10 units from (1000, 2000).
  testing::WriteTiff(P("mono.tif"), 4, 2, {1, 0, 1, 0, 0, 1, 0, 1}, true);
  testing::WriteText(P("mono.tfw"), "10\n0\n0\n-10\n1005\n2015\n");
  struct Row {
    const char* name;
    bool invert;
  } rows[] = {{"ink drawn", false}, {"paper drawn", true}};
  const TColor kUnder = 0x00AA00, kInk = 0x0000CC;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TPixelCanvas canvas(100, 100);
    // The page starts in a colour of its own, so a pixel the raster leaves alone can be told from
    // one painted white.
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x) canvas.SetPixel(x, y, kUnder);
    TCanvasDevice* device = Device(canvas, 100, 100, 1020, 2010);
    Owned<TRaster> raster(OpenRasterFile(P("mono.tif")));
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->GetRasTyp(), rtTwoColour);
    raster->Color = int32_t(kInk);
    raster->Invert = row.invert;
    Owned<TRasterInterpret> interpret(new TRasterInterpret());
    Draw(device, raster.get(), *interpret);
    const TPageProjection* p = device->GetProjection();
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(::testing::Message() << "raster pixel " << i << "," << j);
        const bool ink = (i + j) % 2 == 0;
        // Inverting swaps the pixels that get painted, not the colour. Pixel 0,0 is ink: it takes
        // the ink colour normally and keeps the colour beneath when inverted, while its neighbour
        // 1,0 does the opposite.
        const TColor expected = ink != row.invert ? kInk : kUnder;
        EXPECT_EQ(canvas.At(p->ModelXToPage(1005 + 10 * i), p->ModelYToPage(2015 - 10 * j)), expected);
      }
  }
}

TEST_F(RasterDrawing, BadRastersAreNamedInTheProtocolAndDrawNothing) {
  testing::WriteText(P("mapa.ras"), "maker's own raster bytes");
  testing::WriteTiff(P("gone.tif"), 4, 3, kColours);
  testing::WriteText(P("gone.tfw"), kWorld);
  struct Row {
    const char* name;
    const char* file;
    bool removeAfterOpening;
    const char* protocol;
  } rows[] = {
      {"maker's format", "mapa.ras", false, "Rastermapa.ras : File open error: rastrové formáty výrobce"},
      {"file removed since", "gone.tif", true, "Rastergone.tif : soubor neexistuje"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RasterProtocol().clear();
    TPixelCanvas canvas(100, 100);
    TCanvasDevice* device = Device(canvas, 100, 100, 20, 10);
    // Put together by hand, not opened from the file, so the bad file is first met while drawing.
    Owned<TRaster> raster(new TRaster());
    raster->SetFileName(P(row.file));
    raster->SetActive(true);
    // These bounds lie within the page, which spans -30 to 70 by -40 to 60. Outside it the raster
    // would be passed over as out of sight.
    raster->SetBounds({0, 0, 40, 30});
    if (row.removeAfterOpening) fs::remove(P(row.file));
    Owned<TRasterInterpret> interpret(new TRasterInterpret());
    Draw(device, raster.get(), *interpret);
    EXPECT_EQ(canvas.DrawCalls, 0);
    EXPECT_EQ(canvas.LineCalls, 0);
    EXPECT_EQ(RasterProtocol().size(), 1u);
    if (!RasterProtocol().empty()) {
      // Only the beginning has to match, as searching backwards from position 0 can succeed only
      // there.
      EXPECT_EQ(RasterProtocol()[0].rfind(row.protocol, 0), 0u) << RasterProtocol()[0];
    }
  }
}

// The page covers 4950 to 5050 both ways, far from the raster near 1000, 2000. Processing such a
// raster makes it inactive and draws nothing.
TEST_F(RasterDrawing, RasterOutOfSightIsReleased) {
  TPixelCanvas canvas(100, 100);
  TCanvasDevice* device = Device(canvas, 100, 100, 5000, 5000);
  Owned<TRaster> raster(OpenRasterFile(P("colour.tif")));
  // It must be active at the start, or the check after drawing would prove nothing.
  ASSERT_TRUE(raster && raster->GetActive());
  Owned<TRasterInterpret> interpret(new TRasterInterpret());
  Draw(device, raster.get(), *interpret);
  EXPECT_FALSE(raster->GetActive());
  EXPECT_EQ(canvas.DrawCalls, 0);
}

}  // namespace
}  // namespace sulka
