#include "support/foresttools/gridmap.h"

#include <cmath>

#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

std::pair<long, long> HalfUnitKey(double x, double y) { return {std::lround(x * 2), std::lround(y * 2)}; }

void AddNamed(TEntity* holder, TElement* element, const char* name) {
  element->SetName(name);
  holder->SetNextElement(element);
}

TAreaElement* Rect(double x, double y, double w, double h) {
  auto* a = new TAreaElement();
  // Set while the box is empty, the fractions stay as the box is made.
  a->SetRefPosition(5);
  a->AddXY(x, y);
  a->AddXY(x, y + h);
  a->AddXY(x + w, y + h);
  a->AddXY(x + w, y);
  a->RecalculateBoundsFromCoords();
  return a;
}

TPolyLineElement* GridLines::Edge(double x1, double y1, double x2, double y2) {
  const auto key = HalfUnitKey((x1 + x2) / 2, (y1 + y2) / 2);
  if (auto it = lines_.find(key); it != lines_.end()) return it->second;
  auto* f = new TMavelLineElement();
  auto* l = new TPolyLineElement();
  l->AddXY(x1, y1);
  l->AddXY(x2, y2);
  l->RecalculateBoundsFromCoords();
  f->SetGeometry(l);
  layer_->AddElement(f);
  lines_[key] = l;
  return l;
}

TPolyLineElement* GridLines::At(double x, double y) const {
  auto it = lines_.find(HalfUnitKey(x, y));
  return it == lines_.end() ? nullptr : it->second;
}

TPolyLineAreaElement* GridLines::Cell(double x, double y, double side) {
  auto* area = new TPolyLineAreaElement();
  area->AddLine(Edge(x, y, x + side, y), true);
  area->AddLine(Edge(x + side, y, x + side, y + side), true);
  area->AddLine(Edge(x, y + side, x + side, y + side), false);
  area->AddLine(Edge(x, y, x, y + side), false);
  area->RecalculateBoundsFromCoords();
  area->SetAbsRefX(x + side / 2);
  area->SetAbsRefY(y + side / 2);
  return area;
}

}  // namespace sulka::testing
