#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tiffio.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/raster/rasters.h"
#include "geometry/canvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/rasterexport.h"
#include "render/drawing/universal.h"
#include "support/platform/filesizelimit.h"
#include "support/platform/headlessservices.h"
#include "platform/workprogress.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// A bitmap whose canvas fills rectangles into its own pixels (R, G, B), so
// that the page colour and filled boxes reach the tiles.
class TFillCanvas final : public TCanvas {
 public:
  explicit TFillCanvas(class TFillBitmap* owner) : owner_(owner) {}
  void SetPen(TColor, int32_t) override {}
  void SetBrush(TColor color, bool clear) override { brush_ = clear ? -1 : int64_t(color); }
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void Rectangle(const TPixelRect&) override {}
  void Polygon(const TPixelPoint*, size_t) override {}
  void TextOut(int32_t, int32_t, std::string_view) override {}
  void FillRect(const TPixelRect& r) override;
  TPixelRect ClipRect() const override;

 private:
  class TFillBitmap* owner_;
  int64_t brush_ = 0xFFFFFF;
};

class TFillBitmap final : public TBitmap {
 public:
  TFillBitmap(int32_t w, int32_t h) : canvas_(this) { SetSize(w, h); }
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  bool SetSize(int32_t w, int32_t h) override {
    std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 3, 0);
    for (int32_t y = 0; y < std::min(h, h_); ++y)
      std::copy_n(&bytes_[size_t(y) * size_t(w_) * 3], size_t(std::min(w, w_)) * 3, &bytes[size_t(y) * size_t(w) * 3]);
    bytes_.swap(bytes);
    w_ = w, h_ = h;
    return true;
  }
  TCanvas& Canvas() override { return canvas_; }
  uint8_t* ScanLine(int32_t row) override {
    return row >= 0 && row < h_ ? &bytes_[size_t(row) * size_t(w_) * 3] : nullptr;
  }
  void Set(int32_t x, int32_t y, TColor c) {
    if (uint8_t* p = x >= 0 && x < w_ ? ScanLine(y) : nullptr) {
      p[size_t(x) * 3] = uint8_t(c & 0xFF), p[size_t(x) * 3 + 1] = uint8_t((c >> 8) & 0xFF),
                    p[size_t(x) * 3 + 2] = uint8_t((c >> 16) & 0xFF);
    }
  }

 private:
  int32_t w_ = 0, h_ = 0;
  std::vector<uint8_t> bytes_;
  TFillCanvas canvas_;
};

void TFillCanvas::FillRect(const TPixelRect& r) {
  if (brush_ < 0) return;
  for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, owner_->Height()); ++y)
    for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, owner_->Width()); ++x)
      owner_->Set(x, y, TColor(brush_));
}
TPixelRect TFillCanvas::ClipRect() const { return {0, 0, owner_->Width(), owner_->Height()}; }

std::unique_ptr<TBitmap> MakeFillBitmap(int32_t w, int32_t h) { return std::make_unique<TFillBitmap>(w, h); }

// Fills the box of every rectangle entity it is given, black.
class TBoxInterpret : public TInterpret {
  SULKA_CLASS(TBoxInterpret, TInterpret)
 public:
  TBoxInterpret() = default;
  bool IsItsClass(TElement* e) override { return e && e->Is<TRectEntity>(); }
  void Process(TElement* e) override {
    auto* box = e ? e->As<TRectEntity>() : nullptr;
    TDevice* d = GetDevice();
    if (!box || !d) return;
    d->SetBrush({0x000000, TBrushStyle::bsSolid});
    d->FillRect({box->GetMinX(), box->GetMinY(), box->GetMaxX(), box->GetMaxY()});
  }
};
SULKA_DEFINE_CLASS(TBoxInterpret, "RasterExportTests") {}

// A one-bit TIFF read back whole with libtiff: ink where a bit is clear.
struct ReadBack {
  uint32_t width = 0, height = 0;
  uint16_t compression = 0, bits = 0;
  std::vector<std::vector<uint8_t>> rows;
  bool Black(uint32_t x, uint32_t y) const { return !((rows[y][x / 8] >> (7 - x % 8)) & 1); }
  const uint8_t* Rgb(uint32_t x, uint32_t y) const { return &rows[y][size_t(x) * 3]; }
};
bool Read(const std::string& path, ReadBack& out) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return false;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &out.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &out.height);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &out.compression);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &out.bits);
  out.rows.assign(out.height, std::vector<uint8_t>(size_t(TIFFScanlineSize(t))));
  bool ok = true;
  for (uint32_t y = 0; y < out.height && ok; ++y) ok = TIFFReadScanline(t, out.rows[y].data(), y, 0) == 1;
  TIFFClose(t);
  return ok;
}

class RasterExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) RegisterElementClass(TBoxInterpret::StaticClass());
    registered = true;
    RegisterRasterExportModule();
    Services().Set<BitmapFactoryService>(&MakeFillBitmap);
    dir = fs::temp_directory_path() / ("sulka-rasterexport-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The map window: 200 × 100 pixels showing model x -1000 … -800,
    // y -500 … -400 (1 m a pixel at 1 : 5000).
    window = new TCanvasDevice();
    T_Page* page = window->GetPage();
    page->PageRect = {0, 0, 200, 100};
    page->SetResolution(5000.0, 5000.0);
    window->GetProjection()->FitRectToPage(kView, page);
    universal = new TUniversalInterpret();
    auto* script = new TInterpretScript();
    script->AddClassInterpret(&TRectEntity::StaticClass(), new TBoxInterpret());
    universal->SetScript(script);
    universal->SetDevice(window);
    root = new TOwnerEntity();
    universal->SetInput(root);
    tool = new TRasTest();
    tool->SetInterpret(universal);
    tool->FileName = Path("mapa.tif");
    tool->PixelSizeH = 0.5;
    tool->PixelSizeV = 0.5;
    tool->Compress = 5;
  }
  void TearDown() override {
    tool->Free();
    universal->SetDevice(nullptr);
    window->Free();
    universal->Free();
    root->Free();
    fs::remove_all(dir);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }
  TRectEntity* Box(double minX, double minY, double maxX, double maxY) {
    auto* b = new TRectEntity();
    b->SetBounds({minX, minY, maxX, maxY});
    root->SetNextElement(b);
    return b;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const std::string& t : services.ui.Texts())
      if (t.rfind("Err BMP: ", 0) == 0) errors.push_back(t);
    return errors;
  }
  void ExpectRestored() {
    EXPECT_EQ(universal->GetDevice(), window);
    EXPECT_GE(universal->IndexOf(window), 0);
    EXPECT_FALSE(universal->GetTile());
    EXPECT_FALSE(universal->Printing);
    EXPECT_FALSE(universal->GetBusy());
  }

  static constexpr TRectRec kView{-1000, -500, -800, -400};
  ScopedHeadlessServices services;
  fs::path dir;
  TCanvasDevice* window = nullptr;
  TUniversalInterpret* universal = nullptr;
  TOwnerEntity* root = nullptr;
  TRasTest* tool = nullptr;
};

// --- the device ---------------------------------------------------------------

TEST(RasterDevice, PixelSizesSetTheRasterSizeAlongTheServersAxes) {
  ScopedHeadlessServices services;
  struct Case {
    double dX, dY, sizeX, sizeY;
    int32_t height, width;
  };
  const Case cases[] = {
      {1000, 10, 0.5, 0.25, 2000, 40},   // 1000 units high at 0.5: 2000 rows
      {10, 1000, 1, 0.5, 10, 2000},
      {1.26, 1.24, 0.5, 0.5, 3, 3},      // part of a pixel: one more
      {1.5000000001, 2, 0.5, 0.5, 3, 4}, // a rounding error away from whole
      {100, 100, 0, -1, 0, 0},           // no pixel sizes, no pixels
      {100, 100, std::numeric_limits<double>::quiet_NaN(), 1e-300, 0, INT32_MAX},
  };
  for (const Case& c : cases) {
    Owned<TMavRaster_Device> d(new TMavRaster_Device());
    d->RAS_dX = c.dX;
    d->RAS_dY = c.dY;
    d->SetRAS_PixelSizeX(c.sizeX);
    d->SetRAS_PixelSizeY(c.sizeY);
    EXPECT_EQ(d->RAS_Height, c.height) << c.dX << " / " << c.sizeX;
    EXPECT_EQ(d->RAS_Width, c.width) << c.dY << " / " << c.sizeY;
  }
}

TEST(RasterDevice, BlackByMaxBlackAndRowBytes) {
  ScopedHeadlessServices services;
  Owned<TMavRaster_Device> d(new TMavRaster_Device());
  struct Case {
    uint8_t maxBlack;
    bool forAll;
    uint8_t r, g, b;
    bool black;
  };
  const Case cases[] = {
      {239, false, 250, 240, 100, true},   // blue below 239
      {239, true, 250, 240, 100, false},   // not all below
      {0, false, 250, 240, 100, true},     // 0 stands for 239
      {0, true, 238, 238, 238, true},
      {0, true, 239, 0, 0, false},
      {0, false, 239, 239, 239, false},
      {100, false, 120, 120, 99, true},
      {100, true, 99, 99, 99, true},
  };
  for (const Case& c : cases) {
    d->MaxBlack = c.maxBlack;
    d->MaxBlackForAll = c.forAll;
    EXPECT_EQ(d->IsBlack(c.r, c.g, c.b), c.black)
        << int(c.maxBlack) << (c.forAll ? " all " : " any ") << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  d->RAS_Width = 10;
  d->RAS_TYP = 0;
  EXPECT_EQ(d->RowBytes(), 2u);
  d->RAS_TYP = 1;
  EXPECT_EQ(d->RowBytes(), 30u);
}

// --- the export ---------------------------------------------------------------

// The view shown goes out at 0.5 m: 400 × 200 pixels, a box black where it
// lies, white around it; the raster opened again lies on the view.
TEST_F(RasterExportTest, ViewIsExportedWhereItLies) {
  Box(-950, -480, -900, -430);
  ASSERT_TRUE(tool->Export()) << ::testing::PrintToString(services.ui.Texts());
  EXPECT_TRUE(Errors().empty());
  ExpectRestored();
  EXPECT_EQ(Files(), (std::set<std::string>{"mapa.tif", "mapa.tfw"}));
  ReadBack img;
  ASSERT_TRUE(Read(Path("mapa.tif"), img));
  EXPECT_EQ(img.width, 400u);
  EXPECT_EQ(img.height, 200u);
  EXPECT_EQ(img.bits, 1);
  EXPECT_EQ(img.compression, COMPRESSION_LZW);
  // Model (x, y) to the pixel whose area holds it.
  auto px = [](double x) { return uint32_t((x + 1000) / 0.5); };
  auto py = [](double y) { return uint32_t((-400 - y) / 0.5); };
  EXPECT_TRUE(img.Black(px(-949.9), py(-430.1)));
  EXPECT_TRUE(img.Black(px(-900.1), py(-479.9)));
  EXPECT_TRUE(img.Black(px(-925), py(-455)));
  EXPECT_FALSE(img.Black(px(-950.1), py(-455)));
  EXPECT_FALSE(img.Black(px(-899.9), py(-455)));
  EXPECT_FALSE(img.Black(px(-925), py(-429.9)));
  EXPECT_FALSE(img.Black(px(-925), py(-480.1)));
  EXPECT_FALSE(img.Black(0, 0));
  EXPECT_FALSE(img.Black(399, 199));
  // Opened again through its world file: exactly the view.
  Owned<TRaster> raster(OpenRasterFile(Path("mapa.tif")));
  ASSERT_TRUE(raster && raster->GetActive());
  EXPECT_DOUBLE_EQ(raster->GetMinX(), kView.MinX);
  EXPECT_DOUBLE_EQ(raster->GetMaxX(), kView.MaxX);
  EXPECT_DOUBLE_EQ(raster->GetMinY(), kView.MinY);
  EXPECT_DOUBLE_EQ(raster->GetMaxY(), kView.MaxY);
}

// A window of odd height exported at its own pixel size: the raster has the
// window's rows and the box lies on the same pixels as in the window, not
// half a pixel off (the window's middle pixel is not its middle line).
TEST_F(RasterExportTest, AnOddWindowHeightGoesOutPixelForPixel) {
  Box(-950, -480, -900, -431);
  for (const int32_t height : {100, 101, 355}) {
    SCOPED_TRACE(height);
    T_Page* page = window->GetPage();
    page->PageRect = {0, 0, 200, height};
    window->GetProjection()->FitRectToPage(kView, page);
    TRectRec view;
    window->GetProjection()->GetPageModelRect(view);
    const double pixel = window->GetProjection()->GetPixelY();
    tool->PixelSizeH = pixel;
    tool->PixelSizeV = pixel;
    ASSERT_TRUE(tool->Export()) << ::testing::PrintToString(services.ui.Texts());
    ReadBack img;
    ASSERT_TRUE(Read(Path("mapa.tif"), img));
    ASSERT_EQ(img.width, 200u);
    ASSERT_EQ(img.height, uint32_t(height));
    // Each row black exactly where the box covers the window's row.
    for (uint32_t y = 0; y < img.height; ++y) {
      const double top = view.MaxY - y * pixel, bottom = top - pixel;
      const bool inside = bottom >= -480 - 1e-9 && top <= -431 + 1e-9;
      const bool outside = top <= -480 + 1e-9 || bottom >= -431 - 1e-9;
      if (inside) EXPECT_TRUE(img.Black(75, y)) << "row " << y;
      if (outside) EXPECT_FALSE(img.Black(75, y)) << "row " << y;
    }
    Owned<TRaster> raster(OpenRasterFile(Path("mapa.tif")));
    ASSERT_TRUE(raster && raster->GetActive());
    EXPECT_NEAR(raster->GetMaxY(), view.MaxY, 1e-9);
    EXPECT_NEAR(raster->GetMinY(), view.MinY, 1e-9);
  }
}

// The published names keep the raster server's axes; what pins them is
// the raster lying on the exported rectangle, here one that is not square,
// with pixels that are not square and sizes that are odd.
TEST_F(RasterExportTest, ByModelWidensTheInputAndTheRasterLiesOnIt) {
  TRectEntity* input = Box(-2000.5, -1500.25, -1980, -1480);
  tool->SetInput(input);
  tool->ByModel = true;
  tool->PixelSizeH = 0.5;   // model x: 40.5 m → 81 columns
  tool->PixelSizeV = 0.25;  // model y: 40.25 m → 161 rows
  tool->Rastyp = 1;
  tool->Compress = 8;
  ASSERT_TRUE(tool->Export()) << ::testing::PrintToString(services.ui.Texts());
  ReadBack img;
  ASSERT_TRUE(Read(Path("mapa.tif"), img));
  EXPECT_EQ(img.width, 81u);
  EXPECT_EQ(img.height, 161u);
  EXPECT_EQ(img.bits, 8);
  EXPECT_EQ(img.compression, COMPRESSION_ADOBE_DEFLATE);
  Owned<TRaster> raster(OpenRasterFile(Path("mapa.tif")));
  ASSERT_TRUE(raster && raster->GetActive());
  EXPECT_NEAR(raster->GetMinX(), -2010.5, 1e-9);
  EXPECT_NEAR(raster->GetMaxX(), -1970, 1e-9);
  EXPECT_NEAR(raster->GetMinY(), -1510.25, 1e-9);
  EXPECT_NEAR(raster->GetMaxY(), -1470, 1e-9);
  // The box itself black, the 10 m margin white (colour raster: the
  // interpret's own colours).
  const uint8_t* inside = img.Rgb(40, 80);
  EXPECT_EQ(inside[0] + inside[1] + inside[2], 0);
  const uint8_t* margin = img.Rgb(2, 2);
  EXPECT_EQ(margin[0] & margin[1] & margin[2], 255);
  // Without a rectangle entity as the input the view goes out.
  tool->SetInput(root);
  tool->ByModel = true;
  ASSERT_TRUE(tool->Export());
  EXPECT_FALSE(tool->ByModel);
  ASSERT_TRUE(Read(Path("mapa.tif"), img));
  EXPECT_EQ(img.width, 400u);
}

// The pixel asked for is the pixel written, square when asked square: the
// area grows right and down to whole pixels from its top left corner, and
// the world file says exactly the size asked.
TEST_F(RasterExportTest, ThePixelAskedIsThePixelWritten) {
  struct Case {
    double pixel;
    TRectRec input;           // the box exported (widened by 10 m)
    uint32_t width, height;   // pixels
    double maxX, minY;        // of the raster, grown to whole pixels
  };
  const Case cases[] = {
      {0.5, {-2000.3, -1500.2, -1980, -1480.1}, 81, 81, -1969.8, -1510.6},
      {1, {-2000.45, -1500, -1980, -1480.2}, 41, 40, -1969.45, -1510.2},
      {0.25, {-2000, -1500, -1980, -1480}, 160, 160, -1970, -1510},
      // A pixel larger than the area: one pixel of that size.
      {500, {-2000, -1500, -1980, -1480}, 1, 1, -1510, -1970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    TRectEntity* input = Box(c.input.MinX, c.input.MinY, c.input.MaxX, c.input.MaxY);
    tool->SetInput(input);
    tool->ByModel = true;
    tool->PixelSizeH = c.pixel;
    tool->PixelSizeV = c.pixel;
    ASSERT_TRUE(tool->Export()) << ::testing::PrintToString(services.ui.Texts());
    ReadBack img;
    ASSERT_TRUE(Read(Path("mapa.tif"), img));
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);
    std::string tfw;
    ASSERT_TRUE(ReadFileBytes(Path("mapa.tfw"), tfw));
    const std::vector<std::string> lines = SplitLines(tfw);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(std::stod(lines[0]), c.pixel) << tfw;
    EXPECT_EQ(std::stod(lines[3]), -c.pixel) << tfw;
    Owned<TRaster> raster(OpenRasterFile(Path("mapa.tif")));
    ASSERT_TRUE(raster && raster->GetActive());
    EXPECT_NEAR(raster->GetMinX(), c.input.MinX - 10, 1e-9);
    EXPECT_NEAR(raster->GetMaxY(), c.input.MaxY + 10, 1e-9);
    EXPECT_NEAR(raster->GetMaxX(), c.maxX, 1e-9);
    EXPECT_NEAR(raster->GetMinY(), c.minY, 1e-9);
  }
}

// Tiles that reach the device side by side: each keeps what the tile left
// of it wrote, in both pixel kinds, also when a tile starts inside a byte.
TEST_F(RasterExportTest, TilesSideBySideKeepEachOthersPixels) {
  for (int32_t typ : {0, 1}) {
    SCOPED_TRACE(typ);
    Owned<TMavRaster_Device> d(new TMavRaster_Device());
    d->RAS_FileName = Path("dlazdice.tif");
    d->RAS_X1 = 0, d->RAS_Y1 = -100;
    d->RAS_dX = 2, d->RAS_dY = 20;
    d->SetRAS_PixelSizeX(1);
    d->SetRAS_PixelSizeY(1);
    d->RAS_TYP = typ;
    d->RAS_Compress = 32773;
    d->BeginDrawing();
    EXPECT_FALSE(d->GetWork_FileName().empty());
    // Three tiles, 7 + 6 + 7 pixels: pixel x is black when x % 3 == 0.
    for (int32_t x0 : {0, 7, 13}) {
      const int32_t w = x0 == 7 ? 6 : 7;
      TFillBitmap tile(w, 2);
      for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < w; ++x) tile.Set(x, y, (x0 + x) % 3 == 0 ? 0x102030 : 0xFFFFFF);
      d->DrawDev(x0, 0, &tile);
      EXPECT_EQ(d->Complete(), x0 == 13);
    }
    d->EndDrawing();
    EXPECT_TRUE(d->GetWork_FileName().empty());
    ReadBack img;
    ASSERT_TRUE(Read(Path("dlazdice.tif"), img));
    ASSERT_EQ(img.width, 20u);
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 20; ++x) {
        const bool black = x % 3 == 0;
        if (typ == 0) {
          EXPECT_EQ(img.Black(x, y), black) << x << "," << y;
        } else {
          const uint8_t* p = img.Rgb(x, y);
          EXPECT_EQ(p[0], black ? 0x30 : 0xFF) << x;
          EXPECT_EQ(p[1], black ? 0x20 : 0xFF) << x;
          EXPECT_EQ(p[2], black ? 0x10 : 0xFF) << x;
        }
      }
    EXPECT_EQ(Files(), (std::set<std::string>{"dlazdice.tif", "dlazdice.tfw"}));
  }
}

// A message handler that frees the device while its rows go out: the raster
// is not written, its work file goes with the device, and nothing of the
// device is touched after.
TEST_F(RasterExportTest, ADeviceFreedWhileItsRowsGoOutWritesNothing) {
  for (int run : {1, 2}) {
    SCOPED_TRACE(run);
    auto* d = new TMavRaster_Device();
    d->RAS_FileName = Path("dlazdice.tif");
    d->RAS_X1 = 0, d->RAS_Y1 = -100;
    d->RAS_dX = 2, d->RAS_dY = 20;
    d->SetRAS_PixelSizeX(1);
    d->SetRAS_PixelSizeY(1);
    d->RAS_Compress = 32773;
    d->BeginDrawing();
    TFillBitmap tile(20, 2);
    d->DrawDev(0, 0, &tile);
    ASSERT_TRUE(d->Complete());
    const int32_t handle = d->Handle();
    AtMessageRun(services.pump, run, [d] { d->Free(); });
    try {
      d->EndDrawing();
      ADD_FAILURE() << "the raster was written";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Zápis rastru přerušen: výstup byl mezitím zrušen, soubor nevznikl.");
    }
    EXPECT_EQ(ElementByHandle(handle), nullptr);
    EXPECT_EQ(Files(), std::set<std::string>{});
  }
}

// Files of the user's, the old fixed work file's names among them, stay;
// a second export into the folder replaces only its own target.
TEST_F(RasterExportTest, NothingButTheTargetIsTouchedAndASecondExportWorks) {
  for (const char* name : {"WORK_TIF_.TIF", "WORK_TIF_.TFW", "WORK_TIF_.TFE", "jine.txt"})
    ReplaceFileContents(Path(name), std::string("uzivatel ") + name);
  Box(-990, -490, -810, -410);
  ASSERT_TRUE(tool->Export());
  tool->FileName = Path("druhy.tif");
  tool->Compress = 4;
  ASSERT_TRUE(tool->Export());
  ASSERT_TRUE(tool->Export());  // over its own file
  EXPECT_EQ(Files(), (std::set<std::string>{"WORK_TIF_.TIF", "WORK_TIF_.TFW", "WORK_TIF_.TFE", "jine.txt",
                                            "mapa.tif", "mapa.tfw", "druhy.tif", "druhy.tfw"}));
  for (const char* name : {"WORK_TIF_.TIF", "WORK_TIF_.TFW", "WORK_TIF_.TFE", "jine.txt"}) {
    std::string text;
    ASSERT_TRUE(ReadFileBytes(Path(name), text));
    EXPECT_EQ(text, std::string("uzivatel ") + name);
  }
  ReadBack img;
  ASSERT_TRUE(Read(Path("druhy.tif"), img));
  EXPECT_EQ(img.compression, COMPRESSION_CCITTFAX4);
  EXPECT_TRUE(img.Black(200, 100));
  EXPECT_TRUE(Errors().empty());
}

// A name as the program's scripts write it, its folder after a backslash,
// names the raster in that folder, as every other writer takes it.
TEST_F(RasterExportTest, ABackslashSeparatesTheFolderOfTheName) {
  fs::create_directories(dir / "vystupy");
  Box(-990, -490, -810, -410);
  tool->FileName = Path("vystupy") + "\\mapa.tif";
  ASSERT_TRUE(tool->Export());
  EXPECT_EQ(Files(), std::set<std::string>{"vystupy"});
  EXPECT_TRUE(fs::is_regular_file(dir / "vystupy" / "mapa.tif"));
  EXPECT_TRUE(fs::is_regular_file(dir / "vystupy" / "mapa.tfw"));
  EXPECT_TRUE(Errors().empty());
}

// A script learns from Error whether the raster went out: 1 after a refusal,
// 0 again after a good run.
TEST_F(RasterExportTest, DoItTellsScriptsWhetherTheRasterWasWritten) {
  struct Case {
    double pixel;
    int32_t error;
  } cases[] = {{0, 1}, {0.5, 0}, {-1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixel);
    tool->PixelSizeH = tool->PixelSizeV = c.pixel;
    tool->DoIt();
    EXPECT_EQ(tool->Error, c.error);
  }
}

// Refused before anything is written: bad pixel sizes, too many pixels,
// compressions that cannot be written, no view to take.
TEST_F(RasterExportTest, BadSizesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    double h, v;
    int32_t typ, compress;
    const char* says;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0, 0.5, 0, 5, "velikost pixelu"},      {0.5, -1, 0, 5, "velikost pixelu"},
      {nan, 0.5, 0, 5, "velikost pixelu"},    {0.0005, 0.5, 0, 5, "příliš velký"},  // 400,000 columns
      {0.5, 0.0004, 0, 5, "příliš velký"},
      {0.5, 0.5, 1, 4, "G4"},                 {0.5, 0.5, 0, 6, "kompresi 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    services.ui.Clear();
    tool->PixelSizeH = c.h;
    tool->PixelSizeV = c.v;
    tool->Rastyp = c.typ;
    tool->Compress = c.compress;
    EXPECT_FALSE(tool->Export());
    ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(services.ui.Texts());
    EXPECT_NE(Errors()[0].find(c.says), std::string::npos) << Errors()[0];
    EXPECT_TRUE(Files().empty());
    ExpectRestored();
  }
  // No window to take the view from.
  services.ui.Clear();
  tool->PixelSizeH = tool->PixelSizeV = 0.5;
  tool->Rastyp = 0;
  tool->Compress = 5;
  universal->SetDevice(nullptr);
  EXPECT_FALSE(tool->Export());
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Files().empty());
  universal->SetDevice(window);
}

// A row that cannot be written (the file size limit stands for a full
// disk) ends the export with "Err BMP: "; the old raster stays whole and
// nothing is left beside it.
TEST_F(RasterExportTest, FailingRowWriteEndsTheExportAndKeepsTheOldRaster) {
  Box(-990, -490, -810, -410);
  tool->Rastyp = 1;
  tool->Compress = 1;
  tool->PixelSizeH = tool->PixelSizeV = 2;
  ASSERT_TRUE(tool->Export());
  std::string oldImage, oldWorld;
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tif"), oldImage));
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tfw"), oldWorld));
  // 400 × 200 colour pixels: 240 kB of rows, beyond the limit.
  tool->PixelSizeH = tool->PixelSizeV = 0.5;
  bool written = true;
  {
    testing::ScopedFileSizeLimit full(100 * 1024);
    ASSERT_TRUE(full.Active());
    written = tool->Export();
  }
  EXPECT_FALSE(written);
  ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(services.ui.Texts());
  ExpectRestored();
  std::string nowImage, nowWorld;
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tif"), nowImage));
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tfw"), nowWorld));
  EXPECT_EQ(nowImage, oldImage);
  EXPECT_EQ(nowWorld, oldWorld);
  EXPECT_EQ(Files(), (std::set<std::string>{"mapa.tif", "mapa.tfw"}));
}

// The whole map in tiles: a raster too wide for one tile (the band devices
// split a page wider than 10,922 pixels into columns) comes out whole.
TEST_F(RasterExportTest, WideRasterComesThroughColumnTiles) {
  Box(-1000, -500, -999, -400);  // the left edge
  Box(-801, -500, -800, -400);   // the right edge
  tool->PixelSizeH = 0.01;       // 20,000 columns
  tool->PixelSizeV = 5;          // 20 rows
  ASSERT_TRUE(tool->Export()) << ::testing::PrintToString(services.ui.Texts());
  ReadBack img;
  ASSERT_TRUE(Read(Path("mapa.tif"), img));
  ASSERT_EQ(img.width, 20000u);
  ASSERT_EQ(img.height, 20u);
  for (uint32_t y : {0u, 10u, 19u}) {
    EXPECT_TRUE(img.Black(0, y));
    EXPECT_TRUE(img.Black(99, y));
    EXPECT_FALSE(img.Black(100, y));
    EXPECT_FALSE(img.Black(10000, y));
    EXPECT_FALSE(img.Black(19899, y));
    EXPECT_TRUE(img.Black(19900, y));
    EXPECT_TRUE(img.Black(19999, y));
  }
}

TEST_F(RasterExportTest, ToolIsReachedByNameFromScripts) {
  const ElementClass* cls = FindElementClass("TRasTest");
  ASSERT_NE(cls, nullptr);
  for (const char* name : {"FileName", "Interpret", "Device", "Align", "Rows", "PixelSizeH", "PixelSizeV", "ByModel",
                           "ByDevice", "MaxSize", "UseMaxSize", "Rastyp", "Compress", "MaxBlack", "MaxBlackForAll"})
    EXPECT_NE(cls->FindProp(name), nullptr) << name;
  for (const char* name : {"Work_FileName", "RAS_FileName", "RAS_Width", "RAS_Height", "RAS_X1", "RAS_Y1", "RAS_dX",
                           "RAS_dY", "RAS_PixelSizeX", "RAS_PixelSizeY", "RAS_TYP", "RAS_Compress", "MaxBlack",
                           "MaxBlackForAll"})
    EXPECT_NE(TMavRaster_Device::StaticClass().FindProp(name), nullptr) << name;
  tool->ByModel = true;
  EXPECT_EQ(tool->GetPropertyText("ByDevice"), "False");
  tool->SetPropertyText("ByDevice", "TRUE");
  EXPECT_FALSE(tool->ByModel);
  tool->SetPropertyText("PixelSizeV", "0.25");
  EXPECT_DOUBLE_EQ(tool->PixelSizeV, 0.25);
}

// --- size, disk and stop ---------------------------------------------------

// A free-space figure of the test's own, for the file system of any folder.
uint64_t injectedFree = 0;
bool InjectedFree(const std::string&, uint64_t& bytes) {
  bytes = injectedFree;
  return true;
}

// A stand-in for the progress window: the planner clicks "Storno" at the
// given look between rows (0: never), and the click reaches the export as
// the window would hand it on, through the stop it was given.
class StoppingProgress final : public IWorkProgress {
 public:
  explicit StoppingProgress(int stopAt) : stopAt_(stopAt) {}
  void Begin(std::string_view title, std::function<void()> stop) override {
    titles.emplace_back(title);
    stop_ = std::move(stop);
  }
  void Step(int64_t done, int64_t total, std::string_view) override {
    EXPECT_LE(done, total);
    EXPECT_GE(done, lastDone);
    lastDone = done;
    ++steps;
  }
  bool Stopped() override {
    if (++looks == stopAt_ && stop_) std::exchange(stop_, nullptr)();
    return looks >= stopAt_ && stopAt_ > 0;
  }
  void End() override { ++ends; }
  std::vector<std::string> titles;
  int looks = 0, steps = 0, ends = 0;
  int64_t lastDone = 0;

 private:
  int stopAt_;
  std::function<void()> stop_;
};

class RasterExportSizeTest : public RasterExportTest {
 protected:
  void SetUp() override {
    RasterExportTest::SetUp();
    was = SetRasterFreeSpace(&InjectedFree);
    injectedFree = uint64_t(1) << 40;
    Box(-990, -490, -810, -410);
  }
  void TearDown() override {
    SetRasterFreeSpace(was);
    RasterExportTest::TearDown();
  }
  // The boxes asking before the export.
  std::vector<std::string> Questions() const {
    std::vector<std::string> asked;
    for (const auto& box : services.ui.shown)
      if (box.kind == MsgKind::Confirmation) asked.push_back(box.text);
    return asked;
  }
  RasterFreeSpace was = nullptr;
};

// Before anything is written the planner is told the raster's size and the
// disk it takes, and answers; "Ne" writes nothing. A disk that cannot hold
// it is refused with both figures, without a question. 400 × 200 colour
// pixels take 240,000 bytes of rows, twice: the work file and the target.
TEST_F(RasterExportSizeTest, ThePlannerHearsTheSizeAndTheDiskIsAskedFirst) {
  struct Case {
    const char* name;
    uint64_t free;
    MsgResult answer;
    bool written;
    int32_t error;
    size_t questions;
    const char* says;  // in the question or the refusal
  };
  const Case cases[] = {
      {"asked and written", 1'000'000'000, MsgResult::Yes, true, 0, 1,
       "Rastr bude mít 400 × 200 pixelů a jeho zápis potřebuje na disku až 480 kB (volných je 1,0 GB)."},
      {"asked and declined", 1'000'000'000, MsgResult::No, false, 2, 1, "Zapsat rastr do souboru "},
      {"just enough room", 480'000, MsgResult::Yes, true, 0, 1, "(volných je 480 kB)"},
      {"a kilobyte too little", 479'000, MsgResult::Yes, false, 1, 0,
       "Err BMP: rastr 400 × 200 pixelů se na disk nevejde: jeho zápis potřebuje až 480 kB, volných je jen 479 kB"},
      {"a byte too little", 479'999, MsgResult::Yes, false, 1, 0, "potřebuje až 480 000 B, volných je jen 479 999 B"},
      {"a full disk", 0, MsgResult::Yes, false, 1, 0, "volných je jen 0 B"},
  };
  tool->Rastyp = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Path("mapa.tif"));
    fs::remove(Path("mapa.tfw"));
    services.ui.Clear();
    injectedFree = c.free;
    services.ui.QueueAnswer(c.answer);
    tool->DoIt();
    EXPECT_EQ(tool->Error, c.error);
    EXPECT_EQ(fs::exists(Path("mapa.tif")), c.written);
    EXPECT_EQ(Files().size(), c.written ? 2u : 0u);
    const std::vector<std::string> asked = Questions();
    ASSERT_EQ(asked.size(), c.questions) << ::testing::PrintToString(services.ui.Texts());
    std::string all;
    for (const std::string& t : services.ui.Texts()) all += t + "\n";
    EXPECT_NE(all.find(c.says), std::string::npos) << all;
    EXPECT_EQ(Errors().size(), c.error == 1 ? 1u : 0u);
    ExpectRestored();
    services.ui.answers.clear();
  }
}

// "Storno" while the map is drawn and while the rows go to the file: the old
// raster stays byte for byte, nothing else is left in the folder, nothing
// is reported as a failure, and a script learns the stop (Error 3). The
// next export is not stopped by the last one's click.
TEST_F(RasterExportSizeTest, StornoKeepsTheOldRasterAndLeavesNothingBehind) {
  tool->Rastyp = 1;
  tool->PixelSizeH = tool->PixelSizeV = 2;
  ASSERT_TRUE(tool->Export());
  std::string oldImage, oldWorld;
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tif"), oldImage));
  ASSERT_TRUE(ReadFileBytes(Path("mapa.tfw"), oldWorld));
  tool->PixelSizeH = tool->PixelSizeV = 0.5;  // 200 rows drawn, then 200 copied
  struct Case {
    const char* name;
    int stopAt;
  };
  const Case cases[] = {{"at the first row drawn", 1}, {"half way through drawing", 100},
                        {"at the first row copied", 201}, {"at the last row copied", 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    StoppingProgress progress(c.stopAt);
    Services().Set<WorkProgressService>(&progress);
    tool->DoIt();
    Services().Set<WorkProgressService>(nullptr);
    EXPECT_EQ(tool->Error, 3);
    EXPECT_EQ(progress.looks, c.stopAt);
    EXPECT_EQ(progress.ends, 1);
    ASSERT_EQ(progress.titles.size(), 1u);
    EXPECT_EQ(progress.titles[0], "Export rastru do souboru " + Path("mapa.tif"));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(services.ui.Texts());
    ExpectRestored();
    EXPECT_FALSE(universal->GetBreakWork());
    std::string nowImage, nowWorld;
    ASSERT_TRUE(ReadFileBytes(Path("mapa.tif"), nowImage));
    ASSERT_TRUE(ReadFileBytes(Path("mapa.tfw"), nowWorld));
    EXPECT_TRUE(nowImage == oldImage);
    EXPECT_EQ(nowWorld, oldWorld);
    EXPECT_EQ(Files(), (std::set<std::string>{"mapa.tif", "mapa.tfw"}));
  }
  // Not stopped, the same window: every row is looked at, and written.
  StoppingProgress progress(0);
  Services().Set<WorkProgressService>(&progress);
  tool->DoIt();
  Services().Set<WorkProgressService>(nullptr);
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(progress.looks, 400);
  EXPECT_EQ(progress.lastDone, 400);
  ReadBack img;
  ASSERT_TRUE(Read(Path("mapa.tif"), img));
  EXPECT_EQ(img.width, 400u);
  EXPECT_EQ(img.height, 200u);
}

}  // namespace
}  // namespace sulka
