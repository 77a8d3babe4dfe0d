/*
 * Draws a sheet grid in two passes chosen by the exact class of the element: the grid itself
 * yields the fill of its selected sheet, a sheet yields its section lines and then its outline. As
 * the grid comes first, the fill lies beneath the lines. The helpers share the device's current
 * pen and brush, so these are set before the drawing they apply to. Corners run round the sheet
 * from 1 to 4, with 1-2 and 4-3 as opposite edges.
 */
#include "render/drawing/cadastralsheetinterpret.h"

#include <cmath>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/cadastralsheets.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Map_SK";

// Compares class descriptors by address, so an object of a derived class does not match and null
// gives false. The static casts in Process rest on this test.
bool IsExactlyOfClass(const TElement* e, const ElementClass& c) { return e && &e->ClassType() == &c; }

// The selected sheet: red, without an outline.
constexpr TColor kSelectedFill = 255;

void Segment(TDevice* d, double x1, double y1, double x2, double y2) {
  d->MoveTo(x1, y1);
  d->LineTo(x2, y2);
}

bool CornersFinite(const TMap_SK& s) {
  return std::isfinite(s.X1) && std::isfinite(s.Y1) && std::isfinite(s.X2) && std::isfinite(s.Y2) &&
         std::isfinite(s.X3) && std::isfinite(s.Y3) && std::isfinite(s.X4) && std::isfinite(s.Y4);
}

void FillSheet(TDevice* d, const TMap_SK& sheet) {
  Owned<TAreaElement> area(new TAreaElement());
  area->AddXY(sheet.X1, sheet.Y1);
  area->AddXY(sheet.X2, sheet.Y2);
  area->AddXY(sheet.X3, sheet.Y3);
  area->AddXY(sheet.X4, sheet.Y4);
  // Repeats the first corner to close the ring before the bounds are taken.
  area->AddXY(sheet.X1, sheet.Y1);
  area->RecalculateBoundsFromCoords();
  d->SetPen(TDevicePen{0, 1, TPenStyle::psClear});
  d->SetBrush(TDeviceBrush{kSelectedFill, TBrushStyle::bsSolid});
  d->PolyPolygon(area.get());
}

// Three lines across at quarters of the northern and southern edges, four
// along at fifths of the western and eastern ones.
void DrawSections(TDevice* d, const TMap_SK& s) {
  for (int i = 1; i <= 3; ++i) {
    const double t = i / 4.0;
    // Joins the same fraction of edges 1-2 and 4-3, so the lines follow a skewed sheet. With X1 =
    // 0 and X2 = 400, i = 1 gives t = 0.25 and a start at x = 100.
    Segment(d, s.X1 + t * (s.X2 - s.X1), s.Y1 + t * (s.Y2 - s.Y1), s.X4 + t * (s.X3 - s.X4), s.Y4 + t * (s.Y3 - s.Y4));
  }
  for (int j = 1; j <= 4; ++j) {
    const double t = j / 5.0;
    Segment(d, s.X1 + t * (s.X4 - s.X1), s.Y1 + t * (s.Y4 - s.Y1), s.X2 + t * (s.X3 - s.X2), s.Y2 + t * (s.Y3 - s.Y2));
  }
}

void DrawOutline(TDevice* d, const TMap_SK& s) {
  d->MoveTo(s.X1, s.Y1);
  d->LineTo(s.X2, s.Y2);
  d->LineTo(s.X3, s.Y3);
  d->LineTo(s.X4, s.Y4);
  d->LineTo(s.X1, s.Y1);
}
}  // namespace

SULKA_DEFINE_CLASS(TInterpretMap_SK, kUnit) {
  using C = TInterpretMap_SK;
  b.Boolean<&C::ShowSections, &C::ShowSections>("ShowSections");
  b.Integer<&C::Color, &C::Color>("Color");
  b.Integer<&C::SectionsColor, &C::SectionsColor>("SectionsColor");
  b.Boolean<&C::NoSelect, &C::NoSelect>("NoSelect");
}

bool TInterpretMap_SK::IsItsClass(TElement* e) {
  return IsExactlyOfClass(e, TMaps_SK::StaticClass()) || IsExactlyOfClass(e, TMap_SK::StaticClass());
}

void TInterpretMap_SK::Process(TElement* e) {
  TDevice* d = GetDevice();
  if (!d || !e) return;
  if (IsExactlyOfClass(e, TMaps_SK::StaticClass())) {
    TMap_SK* selected = static_cast<TMaps_SK*>(e)->GetActualMap();
    // A sheet of a damaged grid file without a place is not filled.
    if (!NoSelect && selected && CornersFinite(*selected)) FillSheet(d, *selected);
    return;
  }
  if (!IsExactlyOfClass(e, TMap_SK::StaticClass())) return;
  auto* sheet = static_cast<TMap_SK*>(e);
  // A sheet outside the visible rectangle is left before the pen is touched.
  if (!sheet->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
  // RGB values as the colour dialog gives them, not palette codes.
  if (ShowSections) {
    d->SetPen(TDevicePen{static_cast<TColor>(SectionsColor), 1, TPenStyle::psSolid});
    DrawSections(d, *sheet);
  }
  // Drawn after the sections, so the outline's colour covers the ends of the section lines on the
  // border.
  d->SetPen(TDevicePen{static_cast<TColor>(Color), 1, TPenStyle::psSolid});
  DrawOutline(d, *sheet);
}

void RegisterCadastralSheetsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCadastralSheetGridModule();
  RegisterElementClass(TInterpretMap_SK::StaticClass());
}

}  // namespace sulka
