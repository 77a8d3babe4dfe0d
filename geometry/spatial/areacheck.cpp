#include "geometry/spatial/areacheck.h"

#include <exception>
#include <vector>

#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr int32_t kBlack = 0;
constexpr int32_t kRed = 255;

void DrawOne(TAreaElement* area, int32_t color, bool outline, IAreaCheckSurface& s) {
  // A line-bounded area is drawn through a plain copy of its ring.
  TAreaElement* plain = nullptr;
  if (auto* pl = area->As<TPolyLineAreaElement>()) plain = pl->CreateAreaElement();
  TAreaElement* shown = plain ? plain : area;
  try {
    if (outline) {
      s.SetBrush(color, true);
      s.SetPen(color, 1);
      s.PolyPolygon(*shown);
    } else {
      s.SetBrush(color, false);
      s.SetPen(kBlack, 1);
      s.PolyPolygon(*shown);
      const double x = area->GetX(), y = area->GetY();
      s.SetPen(kRed, 1);
      s.MoveTo(x - 5, y);
      s.LineTo(x + 5, y);
      s.MoveTo(x, y - 5);
      s.LineTo(x, y + 5);
    }
  } catch (const std::exception&) {
    if (plain) plain->Free();
    throw;
  }
  if (plain) plain->Free();
}
}  // namespace

bool AreaCheckHandles(const TElement* e) { return e && e->Is<TAreaElement>(); }

bool AreaCheckVisible(TAreaElement* area, double minModelSize, const TRectRec& v) {
  return area && area->GetMaxSize() >= minModelSize && area->IntersectsRect(v.MinX, v.MinY, v.MaxX, v.MaxY);
}

void DrawAreaCheck(TAreaElement* area, const TAreaCheckStyle& style, IAreaCheckSurface& surface) {
  if (!area) return;
  try {
    if (&area->ClassType() == &TMultiAreaElement::StaticClass()) {
      const int32_t color = style.Outline ? style.Color : style.MultiColor;
      for (TElement* e : std::vector<TElement*>(area->Children()))
        if (auto* part = e ? e->As<TAreaElement>() : nullptr) DrawOne(part, color, style.Outline, surface);
      return;
    }
    DrawOne(area, style.Color, style.Outline, surface);
  } catch (const std::exception&) {
    surface.Beep();
  }
}

}  // namespace sulka
