/*
 * Draws raster elements onto a canvas device in horizontal bands, so that the bitmap in memory
 * stays bounded. Start takes the visible model rectangle from the projection and must run before
 * Process, which hands each raster to DrawRaster. There the visible part becomes a page rectangle
 * and a matching source window in the raster's own units. PlanRasterBands cuts it to the byte
 * limit from Budget, and the store renders the bands one after another through the shared view.
 * Two-colour bands reach the canvas as horizontal pen strokes, others as pictures. The store slot
 * is opened once per raster and closed after the last band.
 */
#include "render/drawing/rasterinterpret.h"

#include <algorithm>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "exchange/raster/rasters.h"
#include "geometry/canvas.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {
// The store holds one raster at a time; the slot only names it.
constexpr int32_t kSlot = 1;

// A colon ends the folder part too, so "C:plan.tif" gives "plan.tif"; a path without any separator
// comes back whole.
std::string NameOnly(const std::string& path) {
  const size_t sep = path.find_last_of("\\/:");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

void FillWhite(TBitmap& bitmap, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y)
    if (uint8_t* line = bitmap.ScanLine(y)) std::fill(line, line + bitmap.RowBytes(), uint8_t(255));
}

// Writes the same value to all three bytes of a pixel, which makes a grey. A missing line or a
// column past the right edge is ignored; x itself must not be negative.
void SetRgb(TBitmap& bitmap, int32_t x, int32_t y, uint8_t v) {
  if (uint8_t* line = bitmap.ScanLine(y); line && x < bitmap.Width()) line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = v;
}

// The device's picture under the band, white where the band reaches past it.
void CopyBackground(TBitmap& band, const TBitmap& picture, int32_t x0, int32_t y0, int32_t rows) {
  // White goes in first, because the loop below skips rows without a scan line and columns outside
  // the picture; without it they would keep the previous band's pixels.
  FillWhite(band, rows);
  for (int32_t j = 0; j < rows; ++j) {
    const uint8_t* from = picture.ScanLine(y0 + j);
    uint8_t* to = band.ScanLine(j);
    if (!from || !to) continue;
    // The columns both bitmaps share. With x0 = -5, a band 16 wide and a picture 100 wide, first
    // is 5 and last is min(16, 105) = 16, so picture columns 0 to 10 land in band columns 5 to 15.
    const int32_t first = std::max(0, -x0);
    const int32_t last = std::min(band.Width(), picture.Width() - x0);
    if (last > first) std::copy(from + 3 * (x0 + first), from + 3 * (x0 + last), to + 3 * first);
  }
}
}  // namespace

SULKA_DEFINE_CLASS(TRasterInterpret, "T_RasterInterpret") {}

// Halves the band height, rounding up, until a band fits the budget or is one row high. With 3000
// bytes a row, 10000 rows and a budget of 8000000 it goes 10000, 5000, 2500 and ends at 4 bands.
// Rounding up can leave bands with no rows, which the last loop drops: 5 rows at 1 byte with
// budget 1 reach 8 bands of 1 row and are trimmed to 5.
void PlanRasterBands(int64_t rowBytes, int32_t height, int64_t budget, int32_t& bands, int32_t& bandHeight) {
  bands = 1;
  bandHeight = height;
  while (budget != 0 && rowBytes * bandHeight > budget && bandHeight > 1) {
    bands *= 2;
    bandHeight = (bandHeight + 1) / 2;
  }
  while (bands > 1 && int64_t(bands - 1) * bandHeight >= height) --bands;
}

bool TRasterInterpret::IsItsClass(TElement* e) { return e && e->Is<TRaster>(); }

void TRasterInterpret::Start(TDevice* device) {
  TInterpret::Start(device);
  // Cleared first, so that a device without a projection leaves an empty rectangle here and not
  // the one of the previous drawing.
  visible_ = {};
  if (TDevice* d = GetDevice(); d && d->GetProjection()) d->GetProjection()->GetDrawModelRect(visible_);
  view_->StartDrawing(0);
}

// Elements other than rasters, and devices that are no canvas device, are passed over without a
// message.
void TRasterInterpret::Process(TElement* e) {
  TDevice* d = GetDevice();
  if (e && e->Is<TRaster>() && d && d->Is<TCanvasDevice>()) DrawRaster(static_cast<TRaster*>(e));
}

int64_t TRasterInterpret::Budget(bool mono) {
  int64_t budget = kDefaultBudget;
  if (TWorld* world = World())
    if (TSystemRegister* reg = world->GetSystemRegister())
      if (auto* raster = dynamic_cast<TStringListElement*>(reg->FindElementByName("RASTER"))) {
        // Two-colour and other rasters have separate settings; zero keeps the default budget.
        const int32_t setting = raster->GetIntegerByName(mono ? "MEMORY_BW" : "MEMORY_C");
        if (setting != 0) budget = setting;
      }
  Owned<TMemoryElement> memory(new TMemoryElement());
  // Memory at hand caps the budget whether it came from the default or the register.
  if (memory->GetAvailMemory() < budget) budget = memory->GetAvailMemory();
  if (budget < kLeastBudget) {
    PostText(this, MessageCode::ProtocolText,
             "... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!");
    // Zero means no limit to PlanRasterBands, so the plan is a single band of full height; the
    // halving after a failed CreateBitmap in DrawRaster then finds the size that fits.
    budget = 0;
  }
  return budget;
}

void TRasterInterpret::DrawRaster(TRaster* raster) {
  auto* device = GetDevice() ? GetDevice()->As<TCanvasDevice>() : nullptr;
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  TCanvas* canvas = device ? device->GetCanvas() : nullptr;
  if (!raster || !p || !canvas) return;
  const std::string name = NameOnly(raster->GetFileName());
  // Relies on the rectangle Start stored, so a direct call needs Start for the same device first.
  // A raster out of view is made inactive and nothing is opened for it.
  if (!raster->IntersectsRect(visible_.MinX, visible_.MinY, visible_.MaxX, visible_.MaxY)) {
    raster->SetActive(false);
    return;
  }
  raster->SetActive(true);
  if (raster->Error >= 1) {
    PostText(this, MessageCode::ProtocolText, "Raster" + name + " : " + raster->GetErrorText());
    return;
  }
  // Rasters switched off: nothing opens.
  if (!raster->GetActive()) return;

  TRectRec c;
  raster->GetIntersection(visible_, c);
  int32_t w = p->ModelToPageDX(c.MaxX - c.MinX);
  int32_t h = p->ModelToPageLength(c.MaxY - c.MinY);
  if (w <= 0 || h <= 0) return;
  // Page rows run downwards while model Y runs upwards, so the top left page pixel comes from the
  // smallest X and the largest Y.
  const int32_t x0 = p->ModelXToPage(c.MinX);
  const int32_t y0 = p->ModelYToPage(c.MaxY);
  // Converting a length and converting a position may round differently, so the last pixel can
  // fall short of the raster's edge. Up to four more columns, and below up to four more rows,
  // close that gap.
  for (int i = 0; i < 4 && p->PageXToModel(x0 + w) < c.MaxX; ++i) ++w;
  for (int i = 0; i < 4 && p->PageYToModel(y0 + h) > c.MinY; ++i) ++h;
  // The width rounded up to a multiple of eight, for example 13 to 16. The source window is
  // widened in the same proportion, so the scale holds; the extra columns are rendered but not
  // drawn.
  const int32_t w8 = (w + 7) / 8 * 8;
  const bool mono = raster->Info().Type == rtTwoColour;

  std::string error;
  if (!store_->Open(kSlot, raster->GetFileName(), error)) {
    PostText(this, MessageCode::ProtocolText, "Raster" + name + " : " + error);
    return;
  }
  // The source window starts at the page pixel edges, so that raster
  // pixels fall where the vector drawing puts the same coordinates.
  const RasterWindow extent = store_->Extent();
  const double left = p->PageXToModel(x0), top = p->PageYToModel(y0);
  // Measured from the projection between neighbouring pixels. The row step subtracts the lower
  // edge from the upper one, which keeps it positive although model Y falls as the page row grows.
  const double perColumn = p->PageXToModel(x0 + 1) - left, perRow = top - p->PageYToModel(y0 + 1);
  double kx = 1, ky = 1, originX = left, originTop = top;
  if (!raster->GetGeoRaster()) {
    // Without a georeference of its own the raster is fitted to the element's rectangle. An extent
    // 2000 wide on an element 500 wide gives kx = 4, so a left edge 10 model units inside the
    // element starts at 40 raster units past extent.X.
    kx = extent.Width / raster->GetWidth();
    ky = extent.Height / raster->GetHeight();
    originX = (left - raster->GetMinX()) * kx + extent.X;
    originTop = (top - raster->GetMinY()) * ky + extent.Y;
  }
  // Raster units a page pixel across and down.
  const double unitsPerColumn = perColumn * kx, unitsPerRow = perRow * ky;
  // The window is kept by its lower edge, hence the full height is taken off the top.
  const RasterWindow source{originX, originTop - h * unitsPerRow, w8 * unitsPerColumn, h * unitsPerRow};

  const int64_t rowBytes = mono ? w8 : 3 * int64_t(w8);
  int32_t bands = 1, bandHeight = h;
  PlanRasterBands(rowBytes, h, Budget(mono), bands, bandHeight);
  std::unique_ptr<TBitmap> band = CreateBitmap(w8, bandHeight);
  // The budget is only an estimate, so a refused bitmap halves the band again, down to one row.
  // Bands and height change together, and the loop after the check trims surplus bands as
  // PlanRasterBands does.
  while (!band && bandHeight > 1) {
    bands *= 2;
    bandHeight = (bandHeight + 1) / 2;
    band = CreateBitmap(w8, bandHeight);
  }
  if (!band) {
    store_->Close(kSlot);
    PostText(this, MessageCode::ProtocolText, "Raster" + name + " : nedostatek paměti pro kreslení");
    return;
  }
  while (bands > 1 && int64_t(bands - 1) * bandHeight >= h) --bands;
  lastBands_ = bands;
  lastBandHeight_ = bandHeight;
  PostText(this, MessageCode::StatusText, name + " Počet dlaždic " + std::to_string(bands));

  auto* bitmapDevice = device->As<TBitmapDevice>();
  const TBitmap* picture = bitmapDevice ? bitmapDevice->GetBitmap() : nullptr;
  const bool printing = device->Is<TPrintDevice>();
  for (int32_t i = 1; i <= bands; ++i) {
    const int32_t row0 = (i - 1) * bandHeight;
    const int32_t rows = std::min(bandHeight, h - row0);
    // Bands count from the top but the window needs its lower edge. With h = 10 and bandHeight = 4
    // the third band has row0 = 8 and rows = 2, so its lower edge is exactly source.Y.
    RasterWindow part{source.X, source.Y + source.Height - (row0 + rows) * unitsPerRow, source.Width,
                      rows * unitsPerRow};
    // An exception costs one band: it is posted with the band's window and position, and the loop
    // goes on, so the Close after it is still reached.
    try {
      PostText(this, MessageCode::StatusText,
               name + " interpretace " + std::to_string(i) + ". dlaždice z " + std::to_string(bands));
      MessagePump().ProcessMessages();
      if (rows <= 0) continue;
      view_->SetWindow(part, w8, rows);
      // Colour bands start from what the device already shows, so pixels Render leaves alone keep
      // the drawing beneath when the band is copied back. Without a bitmap to read, the ground is
      // white.
      if (!mono && picture)
        CopyBackground(*band, *picture, x0, y0 + row0, rows);
      else
        FillWhite(*band, rows);
      if (mono) SetRgb(*band, 0, 0, 0);
      store_->Render(*view_, *band);
      MessagePump().ProcessMessages();
      if (mono) {
        // Pixels of this value are not drawn, and an inverted raster swaps which of the two values
        // that is. The runs below compare one byte a pixel, which is enough while its three bytes
        // are equal.
        const uint8_t background = raster->Invert ? 0 : 255;
        SetRgb(*band, 0, 0, background);
        canvas->SetPenStyle(TPenStyle::psSolid);
        canvas->SetPen(TColor(raster->Color), 0);
        for (int32_t y = 0; y < rows; ++y) {
          const uint8_t* line = band->ScanLine(y);
          if (!line) continue;
          int32_t x = 0;
          while (x < w) {
            while (x < w && line[3 * x] == background) ++x;
            const int32_t start = x;
            while (x < w && line[3 * x] != background) ++x;
            if (x > start) {
              // x stands one past the run's last pixel: inked pixels 3 to 5 give a stroke from x0
              // + 3 to x0 + 6. Background pixels get no stroke, which leaves the earlier drawing
              // visible between runs.
              canvas->MoveTo(x0 + start, y0 + row0 + y);
              canvas->LineTo(x0 + x, y0 + row0 + y);
            }
          }
          if (y % 100 == 99) MessagePump().ProcessMessages();
        }
        MessagePump().ProcessMessages();
      } else if (printing) {
        device->StretchDrawDev(x0, y0 + row0, w, rows, 0, 0, w, rows, band.get());
      } else {
        // Limits the copy to the w columns and rows in use, since the bitmap is padded to w8 and
        // the last band may be shorter than bandHeight.
        const TPixelRect from{0, 0, w, rows};
        canvas->StretchDraw({x0, y0 + row0, x0 + w, y0 + row0 + rows}, *band, &from);
      }
    } catch (const std::exception& ex) {
      PostText(this, MessageCode::ProtocolText, ex.what());
      PostText(this, MessageCode::ProtocolText, name + "... Chyba v transformaci nebo kde !!!!!!!");
      PostText(this, MessageCode::ProtocolText, "   Minx: " + FloatToStr(part.X));
      PostText(this, MessageCode::ProtocolText, "   Miny: " + FloatToStr(part.Y));
      PostText(this, MessageCode::ProtocolText, "   H   : " + FloatToStr(part.Height));
      PostText(this, MessageCode::ProtocolText, "   W   : " + FloatToStr(part.Width));
      PostText(this, MessageCode::ProtocolText, "   x   : " + std::to_string(x0));
      PostText(this, MessageCode::ProtocolText, "   y   : " + std::to_string(y0 + row0));
    }
  }
  store_->Close(kSlot);
  PostText(this, MessageCode::StatusText, name + " Interpretace skončena");
}

void RegisterRasterInterpretModule() {
  // Repeated calls register the class once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TRasterInterpret::StaticClass());
}

}  // namespace sulka
