/*
 * Draws a page through memory bitmaps or onto the printer's canvas. For the band and tile devices
 * PrepareTiles cuts the target's page into pieces sized by TileMemoryBudget, allocates one bitmap
 * and aims the projection at the first piece. Drawing then goes to that bitmap, EndDrawing copies
 * it to the target at tileX_, tileY_, and NextTile moves on until done_ is set and the bitmap is
 * released. The transparent device adds a second bitmap, used between BeginTransparency and
 * EndTransparency. A canvas belongs to its bitmap, so it is detached before the bitmap is freed.
 */
#include "render/drawing/bitmapdevice.h"

#include <algorithm>
#include <cmath>
#include <string>


#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "geometry/printer.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Device";
constexpr int64_t kDefaultBudget = 20'000'000;
constexpr int64_t kLeastBudget = 2'000'000;

// Halved, rounded up.
int32_t Half(int32_t v) { return v / 2 + v % 2; }

// The projection of one piece: the target's scale, view rotation and
// symbol scale, centred on the target's model point under the piece's
// centre pixel. That is the target pixel the piece's own projection puts
// its centre on (size div 2), so every piece row and column lands on its
// target row and column also for odd sizes; the mean of the two middle rows
// would draw an odd piece half a pixel off the page drawn whole.
void FollowTarget(TPageProjection& piece, T_Page* page, const TPageProjection& target, double centreX,
                  double centreY) {
  piece.SetVirtualScale(const_cast<TPageProjection&>(target).GetVirtualScale());
  piece.SetRotateCenter_X(target.GetRotateCenter_X());
  piece.SetRotateCenter_Y(target.GetRotateCenter_Y());
  piece.SetAngle(target.GetAngle());
  piece.SetRotateCenter_X(target.GetRotateCenter_X());
  piece.SetRotateCenter_Y(target.GetRotateCenter_Y());
  piece.Recalculate({centreX, centreY}, page, target.GetScale());
}
}  // namespace

SULKA_DEFINE_CLASS(TBitmapDevice, kUnit) {}
SULKA_DEFINE_CLASS(TImageCanvasDevice, kUnit) {}
SULKA_DEFINE_CLASS(TTileDevice, kUnit) {}
SULKA_DEFINE_CLASS(TTransparentTileDevice, kUnit) {}
SULKA_DEFINE_CLASS(TPrintDevice, kUnit) {}

// ---------------------------------------------------------------------------
// TBitmapDevice

void TBitmapDevice::SetBitmap(TBitmap* bitmap) {
  // The ownership flag is tested for the bitmap held until now, so PrepareTiles first sets null,
  // then the flag, then the new bitmap. Setting the present bitmap again frees nothing.
  if (bitmap_ != bitmap) {
    SetCanvas(nullptr);
    if (ownsBitmap_) delete bitmap_;
  }
  bitmap_ = bitmap;
  SetCanvas(bitmap ? &bitmap->Canvas() : nullptr);
}

void TBitmapDevice::Destroying() {
  SetCanvas(nullptr);
  if (ownsBitmap_) delete bitmap_;
  bitmap_ = nullptr;
  TCanvasDevice::Destroying();
}

void TImageCanvasDevice::EndDrawing() {
  // The messages let in may close the image window and free this device
  // with it: it is looked up again before it tells its owners.
  const int32_t self = Handle();
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this) return;
  PostToOwners(this, MessageCode::PictureChanged, nullptr);
}

// ---------------------------------------------------------------------------
// Memory budget

int64_t TileMemoryBudget(TElement* from) {
  TMemoryElement* memory = new TMemoryElement();
  int64_t budget = kDefaultBudget;
  if (TWorld* world = World()) {
    if (TSystemRegister* reg = world->GetSystemRegister()) {
      if (auto* raster = dynamic_cast<TStringListElement*>(reg->FindElementByName("RASTER"))) {
        // A zero setting means the default; a negative one ends at the floor below.
        const int32_t setting = raster->GetIntegerByName("MEMORY_TILE");
        budget = setting != 0 ? setting : kDefaultBudget;
      }
    }
  }
  if (memory->GetAvailMemory() < budget) budget = memory->GetAvailMemory();
  if (budget < kLeastBudget) {
    budget = kLeastBudget;
    // With little memory free the floor is used on the strength of the page file. Free memory of
    // 1,500,000 with 3,000,000 in the page file returns 2,000,000; with 1,000,000 in the page file
    // the warning goes out and 0 is returned.
    if (memory->GetAvailPageFile() < kLeastBudget + 1) {
      PostText(from, MessageCode::ProtocolText, "TILE... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!");
      budget = 0;
    }
  }
  memory->Free();
  return budget;
}

// ---------------------------------------------------------------------------
// TTileDevice

void TTileDevice::PostTileCount() {
  PostText(this, MessageCode::StatusText, "TILE... Počet dlaždic " + std::to_string(tileCount_));
  MessagePump().ProcessMessages();
}

void TTileDevice::CentreOnTarget(int32_t targetX, int32_t targetY) {
  TDevice* target = target_.get();
  TPageProjection* mine = GetProjection();
  if (!target || !mine || !target->GetProjection()) return;
  const TPageProjection& tp = *target->GetProjection();
  FollowTarget(*mine, GetPage(), tp, tp.PageXToModel(targetX), tp.PageYToModel(targetY));
}

void TTileDevice::PrepareTiles(TDevice* target) {
  target_ = target;
  tileCount_ = 1;
  tileIndex_ = 0;
  tileX_ = 0;
  tileY_ = 0;
  // Stays true on the early returns below, so a page of no size or a bitmap that cannot be had
  // leaves no piece to draw.
  done_ = true;
  SetBitmap(nullptr);
  T_Page* targetPage = target ? target->GetPage() : nullptr;
  if (!targetPage || targetPage->GetWidth() <= 0 || targetPage->GetHeight() <= 0) return;
  const int32_t w = targetPage->GetWidth();
  const int32_t h = targetPage->GetHeight();
  int32_t band = h;
  const int64_t budget = TileMemoryBudget(this);
  // Bands are halved until one fits: a page of 5000 by 7000 takes 105,000,000 bytes, so with
  // 20,000,000 allowed the band goes 3500, 1750, 875 and the count 2, 4, 8. A budget of 0 leaves
  // the size to the retries below.
  if (budget != 0)
    while (3LL * w * band > budget && band > 1) {
      band = Half(band);
      tileCount_ *= 2;
    }
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(w, band);
  while (!bitmap && band > 1) {
    tileCount_ *= 2;
    band = Half(band);
    bitmap = CreateBitmap(w, band);
  }
  if (!bitmap) return;
  while (static_cast<int64_t>(tileCount_ - 1) * band >= h) --tileCount_;
  // Halves are rounded up so that the bands cover the page, which may leave some that start below
  // it; the loop above has dropped those. 9 rows cut to bands of 2 count 8, but only 5 start
  // inside the page.
  PostTileCount();
  bandHeight_ = band;
  SetOwnsBitmap(true);
  SetBitmap(bitmap.release());
  GetPage()->SetResolution(targetPage->HRes, targetPage->VRes);
  CentreOnTarget(w / 2, band / 2);
  GetPage()->SetColor(targetPage->Color);
  done_ = false;
}

void TTileDevice::NextTile() {
  TBitmap* bitmap = GetBitmap();
  ++tileIndex_;
  // The step is the height of the band just drawn; this works because only the last band is ever
  // shortened.
  if (bitmap) tileY_ += bitmap->Height();
  done_ = tileIndex_ >= tileCount_;
  TDevice* target = target_.get();
  if (done_ || !bitmap || !target || !target->GetPage()) {
    done_ = true;
    SetBitmap(nullptr);
    return;
  }
  T_Page* targetPage = target->GetPage();
  // The last band is cut to the rows left: with 9 rows and bands of 2 the fifth starts at row 8
  // and shrinks to 1, so its centre is row 8. The canvas is attached again so that the page takes
  // the new height.
  if (tileY_ + bitmap->Height() > targetPage->GetHeight()) {
    bitmap->SetSize(bitmap->Width(), targetPage->GetHeight() - tileY_);
    SetCanvas(&bitmap->Canvas());
    GetPage()->SetResolution(targetPage->HRes, targetPage->VRes);
  }
  CentreOnTarget(targetPage->GetWidth() / 2, tileY_ + bitmap->Height() / 2);
}

void TTileDevice::EndDrawing() {
  TDevice* target = target_.get();
  TBitmap* bitmap = GetBitmap();
  if (!target || !bitmap) return;
  if (target->Is<TPrintDevice>())
    target->StretchDrawDev(0, tileY_, bitmap->Width(), bitmap->Height(), 0, 0, bitmap->Width(), bitmap->Height(),
                           bitmap);
  else
    target->DrawDev(0, tileY_, bitmap);
}

void TTileDevice::FlushTilePart() {
  TDevice* target = target_.get();
  // A printer is left out, so it gets each band once, from EndDrawing.
  if (!target || target->Is<TPrintDevice>() || !GetBitmap()) return;
  target->DrawDev(0, tileY_, GetBitmap());
}

// ---------------------------------------------------------------------------
// TTransparentTileDevice

void TTransparentTileDevice::Destroying() {
  // While a transparency is active the canvas in use is the layer's, so it is detached before the
  // layer is freed; the base then frees the band.
  SetCanvas(nullptr);
  layerBitmap_.reset();
  TTileDevice::Destroying();
}

void TTransparentTileDevice::PrepareTiles(TDevice* target) {
  target_ = target;
  tileCount_ = 1;
  done_ = true;
  transparencyActive_ = false;
  transparencyPercent_ = 0;
  tiles_.clear();
  SetBitmap(nullptr);
  layerBitmap_.reset();
  T_Page* targetPage = target ? target->GetPage() : nullptr;
  if (!targetPage || targetPage->GetWidth() <= 0 || targetPage->GetHeight() <= 0) return;
  const int32_t w = targetPage->GetWidth();
  const int32_t h = targetPage->GetHeight();
  tileWidth_ = w;
  tileHeight_ = h;
  int32_t columns = 1;
  int32_t rows = 1;
  auto halveLarger = [&] {
    if (tileHeight_ < tileWidth_) {
      tileWidth_ = Half(tileWidth_);
      columns *= 2;
    } else {
      tileHeight_ = Half(tileHeight_);
      rows *= 2;
    }
  };
  // A tile's row may take at most 32767 bytes: a page 12000 wide needs 36000, so it gets two
  // columns of 6000. The loop after it keeps the whole tile within 2147483647 bytes and divides
  // instead of multiplying, because the product could overflow 32 bits.
  while (3 * tileWidth_ > 32767) {
    tileWidth_ = Half(tileWidth_);
    columns *= 2;
  }
  while (2147483647 / (3 * tileWidth_) < tileHeight_) halveLarger();
  const int64_t budget = TileMemoryBudget(this);
  // Half the budget, as band and layer are both held. A page of 5000 by 7000 with 20,000,000 bytes
  // shrinks to 5000 by 3500, 2500 by 3500, 2500 by 1750 and 1250 by 1750, which takes 6,562,500
  // bytes and gives 4 columns and 4 rows.
  if (budget != 0)
    while (3LL * tileWidth_ * tileHeight_ > budget / 2 && (tileWidth_ > 1 || tileHeight_ > 1)) halveLarger();
  std::unique_ptr<TBitmap> band = CreateBitmap(tileWidth_, tileHeight_);
  std::unique_ptr<TBitmap> layer = band ? CreateBitmap(tileWidth_, tileHeight_) : nullptr;
  if (!layer) band.reset();
  while (!band && (tileWidth_ > 1 || tileHeight_ > 1)) {
    halveLarger();
    band = CreateBitmap(tileWidth_, tileHeight_);
    layer = band ? CreateBitmap(tileWidth_, tileHeight_) : nullptr;
    if (!layer) band.reset();
  }
  if (!band) return;
  while (static_cast<int64_t>(columns - 1) * tileWidth_ >= w) --columns;
  while (static_cast<int64_t>(rows - 1) * tileHeight_ >= h) --rows;
  tileCount_ = columns * rows;
  PostTileCount();
  SetOwnsBitmap(true);
  SetBitmap(band.release());
  layerBitmap_ = std::move(layer);
  GetPage()->SetResolution(targetPage->HRes, targetPage->VRes);
  const TPageProjection* tp = target->GetProjection();
  tiles_.reserve(static_cast<size_t>(tileCount_));
  for (int32_t c = 0; c < columns; ++c)
    for (int32_t r = 0; r < rows; ++r) {
      TTileRecord t;
      t.X = c * tileWidth_;
      t.Y = r * tileHeight_;
      // Tiles at the right and lower edges record just the part inside the page. The bitmap keeps
      // its full size for them, so the centre below is reckoned from the full tile size.
      t.Width = t.X + tileWidth_ > w ? w - t.X : tileWidth_;
      t.Height = t.Y + tileHeight_ > h ? h - t.Y : tileHeight_;
      // The tile's page centre pixel, on the target.
      t.CentreX = tp ? tp->PageXToModel(t.X + tileWidth_ / 2) : 0;
      t.CentreY = tp ? tp->PageYToModel(t.Y + tileHeight_ / 2) : 0;
      tiles_.push_back(t);
    }
  GetPage()->SetColor(targetPage->Color);
  tileIndex_ = -1;
  tileY_ = 0;
  done_ = false;
  NextTile();
}

void TTransparentTileDevice::NextTile() {
  ++tileIndex_;
  done_ = tileIndex_ >= tileCount_ || tileIndex_ >= static_cast<int32_t>(tiles_.size());
  TDevice* target = target_.get();
  if (done_ || !target || !target->GetProjection()) {
    done_ = true;
    SetBitmap(nullptr);
    return;
  }
  const TTileRecord& t = tiles_[static_cast<size_t>(tileIndex_)];
  tileX_ = t.X;
  tileY_ = t.Y;
  // From here tileWidth_ and tileHeight_ are the present tile's size and no longer the grid step;
  // positions therefore come from the stored records.
  tileWidth_ = t.Width;
  tileHeight_ = t.Height;
  FollowTarget(*GetProjection(), GetPage(), *target->GetProjection(), t.CentreX, t.CentreY);
}

void TTransparentTileDevice::EndDrawing() {
  TDevice* target = target_.get();
  TBitmap* bitmap = GetBitmap();
  if (!target || !bitmap) return;
  if (target->Is<TPrintDevice>())
    target->StretchDrawDev(tileX_, tileY_, tileWidth_, tileHeight_, 0, 0, tileWidth_, tileHeight_, bitmap);
  else
    target->DrawDev(tileX_, tileY_, bitmap);
}

void TTransparentTileDevice::FlushTilePart() {
  TDevice* target = target_.get();
  if (!target || target->Is<TPrintDevice>() || !GetBitmap()) return;
  target->DrawDev(tileX_, tileY_, GetBitmap());
}

void TTransparentTileDevice::BeginTransparency(int32_t percent) {
  TBitmap* band = GetBitmap();
  TBitmap* layer = layerBitmap_.get();
  // 0 and 100 percent start no layer. A nested call is ignored, so the first percentage holds
  // until EndTransparency.
  if (percent == 0 || percent == 100 || !band || !layer || transparencyActive_) return;
  // The page update is held back because only the drawing surface changes; the page and projection
  // set for the tile must stay.
  SetSuppressPageUpdate(true);
  SetCanvas(&layer->Canvas());
  SetSuppressPageUpdate(false);
  const int32_t rows = std::min(band->Height(), layer->Height());
  const size_t bytes = static_cast<size_t>(std::min(band->RowBytes(), layer->RowBytes()));
  // The layer starts as a copy of the band, so that afterwards a differing byte marks what was
  // drawn on it.
  for (int32_t i = 0; i < rows; ++i) {
    const uint8_t* from = band->ScanLine(i);
    uint8_t* to = layer->ScanLine(i);
    if (from && to) std::copy(from, from + bytes, to);
  }
  transparencyPercent_ = percent;
  transparencyActive_ = true;
}

void TTransparentTileDevice::EndTransparency() {
  if (!transparencyActive_) return;
  transparencyActive_ = false;
  TBitmap* band = GetBitmap();
  TBitmap* layer = layerBitmap_.get();
  SetSuppressPageUpdate(true);
  SetCanvas(band ? &band->Canvas() : nullptr);
  SetSuppressPageUpdate(false);
  if (band && layer) {
    const int32_t t = transparencyPercent_;
    const int32_t rows = std::min(band->Height(), layer->Height());
    const int32_t bytes = std::min(band->RowBytes(), layer->RowBytes());
    for (int32_t i = 0; i < rows; ++i) {
      uint8_t* b = band->ScanLine(i);
      const uint8_t* l = layer->ScanLine(i);
      // A row that cannot be read ends the blending; the rows above it are blended.
      if (!b || !l) break;
      // Each byte becomes (100 - t) percent of the layer and t percent of the band: t 30, band 200
      // and layer 100 give 70 + 60 = 130. Equal bytes are passed over because both divisions round
      // down and would darken them: 255 would become 178 + 76 = 254. Shapes overlapping in the
      // layer are blended once.
      for (int32_t j = 0; j < bytes; ++j)
        if (b[j] != l[j]) b[j] = static_cast<uint8_t>((100 - t) * l[j] / 100 + b[j] * t / 100);
    }
  }
  transparencyPercent_ = 0;
  MessagePump().ProcessMessages();
}

// ---------------------------------------------------------------------------
// TPrintDevice

TPrintDevice* TPrintDevice::Create() {
  auto* device = new TPrintDevice();
  device->SetName("PRINTER");
  try {
    // The open project's job is called after it; without one the job keeps
    // the program's own title.
    const std::string& title = CurrentPrintDocument().title;
    Printer().Title = title.empty() ? "FENRA RAVELO" : title;
    Printer().BeginDoc();
  } catch (...) {
    device->runningJob_ = true;  // nothing of ours to end
    device->Free();
    throw;
  }
  device->GetPage()->SetColor(0xFFFFFF);
  device->SetCanvas(&Printer().GetCanvas());
  return device;
}

TPrintDevice* TPrintDevice::CreateForRunningJob() {
  auto* device = new TPrintDevice();
  device->SetName("extPRINTER");
  device->runningJob_ = true;
  device->GetPage()->SetColor(0xFFFFFF);
  device->SetCanvas(&Printer().GetCanvas());
  return device;
}

void TPrintDevice::Destroying() {
  SetCanvas(nullptr);
  if (!runningJob_) {
    try {
      if (Printer().GetPrinting()) Printer().EndDoc();
    } catch (const std::exception&) {
      // The job is gone with the device either way.
    }
  }
  TCanvasDevice::Destroying();
}

void TPrintDevice::SetCaption(std::string_view text) { Printer().Title = std::string(text); }

void TPrintDevice::DrawSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!canvas_) return;
  // Copies, as SetPen and SetBrush below change the device's own; both are put back at the end,
  // since the next segment reads its colour, width and style from the pen.
  const TDevicePen pen = *GetPen();
  if (pen.Color == 0 || pen.Color == 0xFFFFFF) {
    canvas_->MoveTo(x1, y1);
    canvas_->LineTo(x2, y2);
    return;
  }
  // Half the width, at least 1, is laid off to both sides at right angles to the segment. From (0,
  // 0) to (100, 0) with a pen of 6, w is 3, ox 0 and oy 3, so the corners are (0, -3), (0, 3),
  // (100, 3) and (100, -3).
  const double w = std::max(pen.Width / 2, 1);
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  const double l = std::sqrt(dx * dx + dy * dy);
  // Both ends lie on the same pixel: there is no direction to offset along, and the division below
  // would be by zero.
  if (l < 1) return;
  const int32_t ox = static_cast<int32_t>(std::lround(dy * w / l));
  const int32_t oy = static_cast<int32_t>(std::lround(dx * w / l));
  const TDeviceBrush brush = *GetBrush();
  TDevicePen clear = pen;
  clear.Style = TPenStyle::psClear;
  SetPen(clear);
  SetBrush({pen.Color, TBrushStyle::bsSolid});
  const TPixelPoint quad[4] = {{x1 + ox, y1 - oy}, {x1 - ox, y1 + oy}, {x2 - ox, y2 + oy}, {x2 + ox, y2 - oy}};
  canvas_->Polygon(quad, 4);
  SetPen(pen);
  SetBrush(brush);
}

void TPrintDevice::DrawLinePiece(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (RasterizeLines)
    DrawSegment(x1, y1, x2, y2);
  else
    TCanvasDevice::DrawLinePiece(x1, y1, x2, y2);
}

void TPrintDevice::LineToDev(int32_t x, int32_t y) {
  if (!canvas_) return;
  // A filled segment needs both its ends, so LastX and LastY remember where the previous piece
  // stopped, whichever way it was drawn.
  const TColor c = GetPen()->Color;
  if (RasterizeLines && c != 0 && c != 0xFFFFFF)
    DrawSegment(LastX, LastY, x, y);
  else
    canvas_->LineTo(x, y);
  LastX = x;
  LastY = y;
}

void TPrintDevice::MoveToDev(int32_t x, int32_t y) {
  if (canvas_) canvas_->MoveTo(x, y);
  LastX = x;
  LastY = y;
}

void TPrintDevice::StretchDraw(double srcX, double srcY, double x, double y, double width, double height,
                               double srcWidth, double srcHeight, const TBitmap* picture) {
  const TPageProjection* p = GetProjection();
  if (!p) return;
  StretchDrawDev(p->ModelXToPage(x), p->ModelYToPage(y), p->ModelToPageDX(width), p->ModelToPageLength(height),
                 static_cast<int32_t>(srcX), static_cast<int32_t>(srcY), static_cast<int32_t>(srcWidth),
                 static_cast<int32_t>(srcHeight), picture);
}

void TPrintDevice::StretchDrawDev(int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY,
                                  int32_t srcWidth, int32_t srcHeight, const TBitmap* picture) {
  if (!canvas_ || !picture) return;
  const TPixelRect dest{x, y, x + width, y + height};
  // An all-zero source rectangle stands for the whole picture.
  if (srcX == 0 && srcY == 0 && srcWidth == 0 && srcHeight == 0) {
    canvas_->StretchDraw(dest, *picture);
    return;
  }
  const TPixelRect source{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
  canvas_->StretchDraw(dest, *picture, &source);
}


}  // namespace sulka
