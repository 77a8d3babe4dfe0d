/*
 * Draws an editor's temporary graphics onto the tool's device and converts between window pixels
 * and model lengths. A drawing object saves the device's pen and brush, puts its own in their
 * place and gives the saved ones back when it is destroyed, so its scope bounds the time in which
 * the reversible pen is set. Erasing is a second drawing with equal arguments, which means that
 * callers must still hold the old position, size and scale when they erase. The snap circle builds
 * on this by remembering its last centre and radius.
 */
#include "editing/editors/overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "ui/devicetool.h"

namespace sulka {

double PixelsToModel(TDevice* device, double pixels) {
  const TPageProjection* p = device ? device->GetProjection() : nullptr;
  // A missing projection and an unusable size both end in 0, so a marker made from the result
  // collapses to its centre point instead of failing.
  if (!p || !std::isfinite(pixels) || pixels <= 0) return 0;
  const double length = p->PageToModelLength(pixels);
  return std::isfinite(length) && length > 0 ? length : 0;
}

bool PageToModel(TDevice* device, int32_t px, int32_t py, double& x, double& y) {
  const TPageProjection* p = device ? device->GetProjection() : nullptr;
  if (!p) return false;
  p->PageToModelPoint(px, py, x, y);
  return true;
}

int32_t ModelToPixels(TDevice* device, double length) {
  const TPageProjection* p = device ? device->GetProjection() : nullptr;
  if (!p || !std::isfinite(length) || length <= 0) return 0;
  return std::max(p->ModelToPageLength(length), 0);
}

// ---------------------------------------------------------------------------
// TOverlayDrawing

TOverlayDrawing::TOverlayDrawing(TDeviceTool* tool, TColor color, int32_t width, TPenStyle style, TPenMode mode)
    : tool_(tool), device_(tool ? tool->GetDevice() : nullptr), mode_(mode) {
  TDevice* d = device_.get();
  if (!d) return;
  // The pen is copied before SetPen below replaces it; hadPen_ keeps the destructor from
  // installing a pen that the device did not have.
  if (const TDevicePen* pen = d->GetPen()) {
    pen_ = *pen;
    hadPen_ = true;
  }
  if (const TDeviceBrush* brush = d->GetBrush()) {
    brush_ = *brush;
    hadBrush_ = true;
  }
  SetPen(color, width, style);
  SetBrush(0, TBrushStyle::bsClear);
}

TOverlayDrawing::~TOverlayDrawing() {
  if (TDevice* d = device_.get()) {
    if (hadPen_) d->SetPen(pen_);
    if (hadBrush_) d->SetBrush(brush_);
  }
  // Posted after pen and brush are back, so that a handler that paints at once does not do it with
  // the overlay's pen.
  if (TDeviceTool* tool = tool_.get()) PostToOwners(tool, MessageCode::PictureChanged, nullptr);
}

void TOverlayDrawing::SetPen(TColor color, int32_t width, TPenStyle style) {
  if (TDevice* d = device_.get()) d->SetPen({color, std::max(width, 1), style, mode_});
}

void TOverlayDrawing::SetBrush(TColor color, TBrushStyle style) {
  if (TDevice* d = device_.get()) d->SetBrush({color, style});
}

void TOverlayDrawing::Circle(int32_t x, int32_t y, int32_t radius) {
  TDevice* d = device_.get();
  if (!d || radius <= 0) return;
  // Sixty-four bits keep x + r + 1 from overflowing near the int32 limits, and clamp brings the
  // edge back into range. For x = 100 and r = 10 the box runs from 90 to 111.
  const int64_t r = radius;
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  d->EllipseDev({clamp(x - r), clamp(y - r), clamp(x + r + 1), clamp(y + r + 1)});
}

void TOverlayDrawing::Square(double x, double y, double halfPixels) {
  TDevice* d = device_.get();
  if (!d) return;
  const double s = Pixels(halfPixels);
  if (!square_) {
    square_.reset(new TPolyLineElement());
    for (int i = 0; i < 5; ++i) square_->AddXY(0, 0);
  }
  // One path for the device rather than five pen moves: a line editor
  // draws a marker on every vertex at every mouse move.
  const double corners[5][2] = {{x + s, y + s}, {x - s, y + s}, {x - s, y - s}, {x + s, y - s}, {x + s, y + s}};
  for (int i = 0; i < 5; ++i) {
    square_->SetCoordX(i, corners[i][0]);
    square_->SetCoordY(i, corners[i][1]);
  }
  d->Polyline(square_.get());
}

void TOverlayDrawing::Squares(std::span<const TPointRec> centers, double halfPixels) {
  TDevice* d = device_.get();
  const TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  // A turned page turns the markers with the model: corner by corner.
  if (d->IsRotated()) {
    for (const TPointRec& c : centers) Square(c.X, c.Y, halfPixels);
    return;
  }
  const double s = Pixels(halfPixels);
  const T_Page* page = d->GetPage();
  const TPixelRect area = page ? page->PageRect : TPixelRect{};
  // An empty page rectangle, or no page at all, turns the culling off rather than hiding all
  // markers.
  const bool cull = area.Right > area.Left && area.Bottom > area.Top;
  for (const TPointRec& c : centers) {
    // The corners as Square has them rounded.
    const int32_t x1 = p->ModelXToPage(c.X + s), x2 = p->ModelXToPage(c.X - s);
    const int32_t y1 = p->ModelYToPage(c.Y + s), y2 = p->ModelYToPage(c.Y - s);
    if (cull && (std::max(x1, x2) < area.Left || std::min(x1, x2) > area.Right || std::max(y1, y2) < area.Top ||
                 std::min(y1, y2) > area.Bottom))
      continue;
    d->MoveToDev(x1, y1);
    d->LineToDev(x2, y1);
    d->LineToDev(x2, y2);
    d->LineToDev(x1, y2);
    d->LineToDev(x1, y1);
  }
}

// ---------------------------------------------------------------------------
// TSnapCircle

void TSnapCircle::Move(TDeviceTool* tool, int32_t x, int32_t y, double distance, TColor color) {
  // With nothing shown and nothing to show this returns before a drawing is made, whose destructor
  // would tell the owners of a change that did not happen.
  if (!Shown() && x == 0 && y == 0) return;
  TOverlayDrawing drawing(tool, color, 1, TPenStyle::psDot);
  // Erased with the stored radius, not one computed from the new distance, because a circle of
  // another size would not cover the old one.
  if (Shown()) drawing.Circle(x_, y_, radius_);
  else radius_ = ModelToPixels(drawing.Device(), distance);
  x_ = x;
  y_ = y;
  if (Shown()) drawing.Circle(x_, y_, radius_);
}

}  // namespace sulka
