/*
 * Draws the highlight in one run over the elements it is given. Start must come first: it empties
 * the set of drawn geometries and turns the marker sizes from pixels into model lengths.
 * QProcessBefore then admits a drawable geometry once a run, Process picks the drawing by its
 * class, and QGoInside decides whether the children are looked at too. The drawing methods share
 * the device's current pen and position, so their order matters.
 */
#include "shell/selectedgeometry.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {

constexpr int32_t kDefaultColor = 12632256;  // light grey
constexpr double kVertexPixels = 4;
constexpr double kMarkerPixels = 6;

// A feature's geometry; anything else stands for itself.
TElement* GeometryOf(TElement* e) {
  if (auto* f = e ? e->As<TGeometryElement>() : nullptr) return f->GetGeometry();
  return e;
}

bool Drawable(TElement* g) {
  return g && (g->As<TPolyLineElement>() || g->As<TAreaElement>() || g->As<TPointElement>() || g->As<TTextElement>());
}

}  // namespace

SULKA_DEFINE_CLASS(TSelectedGeometryInterpret, "i_SelectedGeometry") {
  b.Integer<&TSelectedGeometryInterpret::Color, &TSelectedGeometryInterpret::Color>("Color");
}

void TSelectedGeometryInterpret::Start(TDevice* device) {
  TRectInterpret::Start(device);
  // Without this a second run would refuse the geometries of the first, and could not take their
  // highlight away.
  drawn_.clear();
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // Without a projection both sizes are 0 and the squares shrink to a point.
  vertexSize_ = p ? p->PageToModelLength(kVertexPixels) : 0;
  markerSize_ = p ? p->PageToModelLength(kMarkerPixels) : 0;
}

bool TSelectedGeometryInterpret::IsItsClass(TElement* e) { return e && e->As<TGeometry>(); }

// A feature with a geometry is not entered, since Process already draws that geometry for it. A
// bare line or area is not entered either, as it is drawn whole. A feature without a geometry is
// entered when it is an entity.
bool TSelectedGeometryInterpret::QGoInside(TElement* e) {
  auto* f = e ? e->As<TGeometryElement>() : nullptr;
  if (f && f->GetGeometry()) return false;
  if (!e || !e->AsEntity()) return false;
  TElement* g = GeometryOf(e);
  return !(g && (g->As<TPolyLineElement>() || g->As<TAreaElement>()));
}

bool TSelectedGeometryInterpret::QProcessBefore(TElement* e) {
  TElement* g = GeometryOf(e);
  // Drawable is asked first, so null and other classes never get into the set.
  return Drawable(g) && drawn_.insert(g).second;
}

// The half is half a side: 4 pixels give a square 8 pixels wide. It leaves a solid pen of width 1
// and the position in the centre, from where a line can go on.
void TSelectedGeometryInterpret::Square(double x, double y, double half) {
  TDevice* d = GetDevice();
  TDevicePen pen = *d->GetPen();
  pen.Style = TPenStyle::psSolid;
  pen.Width = 1;
  d->SetPen(pen);
  d->MoveTo(x + half, y + half);
  d->LineTo(x - half, y + half);
  d->LineTo(x - half, y - half);
  d->LineTo(x + half, y - half);
  d->LineTo(x + half, y + half);
  d->MoveTo(x, y);
}

void TSelectedGeometryInterpret::DrawArea(TElement* area) {
  TDevice* d = GetDevice();
  if (auto* multi = area->As<TMultiAreaElement>()) {
    for (int i = 0; TElement* part = multi->GetPart(i); ++i) DrawArea(part);
    return;
  }
  // Holds the area built from lines until the method returns, as PolyPolygon still reads it.
  Owned<TAreaElement> plain;
  if (auto* byLines = area->As<TPolyLineAreaElement>()) {
    plain.reset(byLines->CreateAreaElement());
    area = plain.get();
    if (!area) return;
  }
  d->SetBrush({Color, TBrushStyle::bsFDiagonal});
  // Colour and exclusive-or mode come from the pen that Process has set; just style and width
  // change here.
  TDevicePen pen = *d->GetPen();
  pen.Style = TPenStyle::psSolid;
  pen.Width = 3;
  d->SetPen(pen);
  d->PolyPolygon(area);
}

void TSelectedGeometryInterpret::Process(TElement* e) {
  TDevice* d = GetDevice();
  TElement* g = GeometryOf(e);
  if (!d || !d->GetPen() || !Drawable(g)) return;
  if (Color == 0) Color = kDefaultColor;
  TDevicePen pen{Color, 1, TPenStyle::psSolid, TPenMode::pmXor};
  d->SetPen(pen);
  const TDeviceBrush white{0xFFFFFF, TBrushStyle::bsSolid};
  if (auto* line = g->As<TPolyLineElement>()) {
    d->SetBrush(white);
    const auto points = line->Points();
    if (points.size() < 2) return;
    Square(points[0].X, points[0].Y, markerSize_);
    d->MoveTo(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) {
      // Set again for each segment, because Square has left its own thin solid pen.
      pen.Style = TPenStyle::psDot;
      pen.Width = 3;
      d->SetPen(pen);
      d->LineTo(points[i].X, points[i].Y);
      Square(points[i].X, points[i].Y, vertexSize_);
    }
  } else if (g->As<TAreaElement>()) {
    DrawArea(g);
  } else if (auto* point = g->As<TPointElement>()) {
    pen.Width = 3;
    d->SetPen(pen);
    d->SetBrush(white);
    const double x = point->GetX(), y = point->GetY(), m = markerSize_;
    // With a marker of 6 pixels the cross is 24 pixels across and the squares 12 and 24. The cross
    // comes first, while the pen is still 3 wide.
    d->MoveTo(x - 2 * m, y);
    d->LineTo(x + 2 * m, y);
    d->MoveTo(x, y - 2 * m);
    d->LineTo(x, y + 2 * m);
    Square(x, y, m);
    Square(x, y, 2 * m);
  } else if (auto* text = g->As<TTextElement>()) {
    pen.Width = 3;
    d->SetPen(pen);
    d->SetBrush(white);
    const double x0 = text->GetMinX(), y0 = text->GetMinY(), x1 = text->GetMaxX(), y1 = text->GetMaxY();
    d->MoveTo(x0, y0);
    d->LineTo(x1, y0);
    d->LineTo(x1, y1);
    d->LineTo(x0, y1);
    d->LineTo(x0, y0);
    Square(x0, y0, vertexSize_);
    Square(x1, y0, vertexSize_);
    Square(x1, y1, vertexSize_);
    Square(x0, y1, vertexSize_);
  }
}

void RegisterSelectedGeometryModule() { RegisterElementClass(TSelectedGeometryInterpret::StaticClass()); }

}  // namespace sulka
