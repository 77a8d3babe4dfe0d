/*
 * Draws error markers through a drawing device and, separately, writes element names to a
 * text-file device. For markers, Start turns pixel sizes into model lengths through the device's
 * projection, so it must run before Process. Process settles the colour and hands the element to
 * DrawMarker, which skips markers out of view, highlights the geometry by its kind, squares the
 * located fault and finally outlines the extent. The text interpret does nothing unless its device
 * is a text-file one.
 */
#include "checks/framework/errorinterpret.h"

#include "checks/framework/checktool.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/textfiledevice.h"

namespace sulka {

namespace {
constexpr const char* kMarkerUnit = "i_ErrorElement";
constexpr const char* kTextUnit = "I_TXTDev";
}  // namespace

namespace {

// The low byte is red, so 0x0000FF is pure red and not blue.
constexpr TColor kRed = 0x0000FF;  // a Windows colour value: blue green red
constexpr TColor kGrey = 0x808080;
constexpr TColor kWhite = 0xFFFFFF;
constexpr double kSmallPixels = 4;
constexpr double kLargePixels = 6;

// A square of half-size s around (x, y) with the current pen; the pen
// rests at the centre afterwards.
void Square(TDevice* d, double x, double y, double s) {
  // The outline needs five corners because the last line closes it at the first corner.
  d->MoveTo(x + s, y + s);
  d->LineTo(x - s, y + s);
  d->LineTo(x - s, y - s);
  d->LineTo(x + s, y - s);
  d->LineTo(x + s, y + s);
  d->MoveTo(x, y);
}

void Pen(TDevice* d, TColor color, int32_t width, TPenStyle style) {
  d->SetPen(TDevicePen{color, width, style, TPenMode::pmCopy});
}

void Brush(TDevice* d, TColor color, TBrushStyle style) { d->SetBrush(TDeviceBrush{color, style}); }

}  // namespace

bool TErrorGeometryElementInterpret::QProcessBefore(TElement* e) {
  // Both this and IsItsClass accept nothing but error markers, and a null element is refused.
  return e && e->Is<TErrorGeometryElement>();
}

bool TErrorGeometryElementInterpret::IsItsClass(TElement* e) {
  return e && e->Is<TErrorGeometryElement>();
}

void TErrorGeometryElementInterpret::Start(TDevice* device) {
  TRectInterpret::Start(device);
  // Markers keep their size on the device whatever the zoom: the model
  // lengths follow the projection of this drawing.
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // Without a device or projection the sizes are 0, which shrinks the squares to points. If one
  // pixel covers 0.5 model units, small_ becomes 2 and large_ 3.
  small_ = p ? p->PageToModelLength(kSmallPixels) : 0;
  large_ = p ? p->PageToModelLength(kLargePixels) : 0;
}

void TErrorGeometryElementInterpret::Process(TElement* e) {
  // A Color of 0 counts as unset, so black can't be chosen through this field.
  if (Color == 0) Color = static_cast<int32_t>(kGrey);
  if (auto* marker = e ? e->As<TErrorGeometryElement>() : nullptr) DrawMarker(marker);
}

void TErrorGeometryElementInterpret::DrawMarker(TErrorGeometryElement* marker) {
  TDevice* d = GetDevice();
  if (!d) return;
  TGeometry* g = marker->GetGeometry();
  // Nothing of a marker far off the visible part reaches the device.
  const double reach = 2 * large_;
  // An empty or reversed visible box means the view isn't known, and then nothing is skipped.
  const bool visibleKnown = visibleMaxX_ > visibleMinX_ && visibleMaxY_ > visibleMinY_;
  // A feature out of view is still drawn when its located fault lies in view. A coordinate of 0 in
  // ErrX or ErrY means no located fault, here and further down.
  if (visibleKnown && g && (g->GetMinX() - reach > visibleMaxX_ || g->GetMaxX() + reach < visibleMinX_ ||
            g->GetMinY() - reach > visibleMaxY_ || g->GetMaxY() + reach < visibleMinY_) &&
      !(marker->ErrX != 0 && marker->ErrY != 0 && marker->ErrX + reach >= visibleMinX_ &&
        marker->ErrX - reach <= visibleMaxX_ && marker->ErrY + reach >= visibleMinY_ &&
        marker->ErrY - reach <= visibleMaxY_))
    return;
  const auto color = static_cast<TColor>(Color);
  if (auto* line = g ? g->As<TPolyLineElement>() : nullptr) {
    const int count = line->GetCoordsCount();
    // A line of fewer than two points gets no highlight of its own, only the fault square and the
    // extent.
    if (count > 1) {
      Pen(d, color, 1, TPenStyle::psSolid);
      Brush(d, kWhite, TBrushStyle::bsSolid);
      TPointRec p;
      line->GetPointAt(0, p);
      Square(d, p.X, p.Y, large_);
      // Each Square leaves the pen at its centre, so the next LineTo starts exactly at the
      // previous vertex. The first vertex has the large square, which shows where the line begins.
      for (int i = 1; i < count; ++i) {
        line->GetPointAt(i, p);
        d->LineTo(p.X, p.Y);
        Square(d, p.X, p.Y, small_);
      }
    }
  } else if (auto* area = g ? g->As<TAreaElement>() : nullptr) {
    Brush(d, color, TBrushStyle::bsFDiagonal);
    Pen(d, color, 3, TPenStyle::psSolid);
    // Accepts null because a part of a multi-area may turn out not to be an area.
    auto drawPart = [d](TAreaElement* part) {
      if (!part) return;
      if (auto* bounded = part->As<TPolyLineAreaElement>()) {
        // Filled through a plain copy of its rings, freed right after.
        Owned<TAreaElement> plain(bounded->CreateAreaElement());
        if (plain) d->PolyPolygon(plain.get());
        return;
      }
      d->PolyPolygon(part);
    };
    if (auto* multi = area->As<TMultiAreaElement>()) {
      // No count is asked for: GetPart returning null marks the end.
      for (int i = 0;; ++i) {
        TElement* part = multi->GetPart(i);
        if (!part) break;
        drawPart(part->As<TAreaElement>());
      }
    } else {
      drawPart(area);
    }
  } else if (auto* point = g ? g->As<TPointElement>() : nullptr) {
    Pen(d, color, 3, TPenStyle::psSolid);
    Brush(d, kWhite, TBrushStyle::bsSolid);
    const double x = point->GetMinX();
    const double y = point->GetMinY();
    // The cross and the outer square both reach 2 * large_, 12 pixels, and the inner square half
    // of that.
    d->MoveTo(x - 2 * large_, y);
    d->LineTo(x + 2 * large_, y);
    d->MoveTo(x, y - 2 * large_);
    d->LineTo(x, y + 2 * large_);
    Square(d, x, y, large_);
    Square(d, x, y, 2 * large_);
  }
  // Drawn after the geometry so that the highlight doesn't cover it, and also for a marker without
  // geometry.
  if (marker->ErrX != 0 && marker->ErrY != 0) {
    Pen(d, kRed, 3, TPenStyle::psSolid);
    Square(d, marker->ErrX, marker->ErrY, 2 * large_);
  }
  if (!g) return;
  // The dotted box needs the geometry's bounds, hence the return above for a marker that has none.
  Pen(d, kRed, 1, TPenStyle::psDot);
  d->MoveTo(g->GetMinX(), g->GetMinY());
  d->LineTo(g->GetMaxX(), g->GetMinY());
  d->LineTo(g->GetMaxX(), g->GetMaxY());
  d->LineTo(g->GetMinX(), g->GetMaxY());
  d->LineTo(g->GetMinX(), g->GetMinY());
}

void TTextDeviceInterpret::Process(TElement* e) {
  // Any other device, or none, leaves the pointer null and the element is silently passed over.
  auto* device = GetDevice() ? GetDevice()->As<TTextFileDevice>() : nullptr;
  if (device && e) device->WriteLn("TDI: " + e->GetName());
}

SULKA_DEFINE_CLASS(TErrorGeometryElementInterpret, kMarkerUnit) {
  using C = TErrorGeometryElementInterpret;
  b.Integer<&C::Color, &C::Color>("Color");
}

SULKA_DEFINE_CLASS(TTextDeviceInterpret, kTextUnit) {}

void RegisterErrorInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TErrorGeometryElementInterpret::StaticClass());
  RegisterElementClass(TTextDeviceInterpret::StaticClass());
}

}  // namespace sulka
