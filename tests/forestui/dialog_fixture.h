#pragma once
// What the fixtures of the area dialogs share: square areas, counting the
// areas of a feature and the elements a test made that no model may take in.

#include <cstdint>
#include <vector>

#include "core/elements/element.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

inline TAreaElement* Square(double minX, double minY, double maxX, double maxY) {
  auto* a = new TAreaElement();
  a->AddXY(minX, minY);
  a->AddXY(minX, maxY);
  a->AddXY(maxX, maxY);
  a->AddXY(maxX, minY);
  a->RecalculateBoundsFromCoords();
  // The reference point in the middle, as an editor's new area has it.
  a->SetAbsRefX((minX + maxX) / 2);
  a->SetAbsRefY((minY + maxY) / 2);
  return a;
}

// The number of areas of a geometry: the parts of a multi-area, else 1; 0
// without one.
inline int AreaCount(const TGeometryElement* f) {
  TElement* g = f ? f->GetGeometry() : nullptr;
  if (!g) return 0;
  return g->Is<TMultiAreaElement>() ? static_cast<TEntity*>(g)->GetCount() : 1;
}

// A new area the user drew, remembered among the loose elements.
inline TAreaElement* NewLooseArea(std::vector<int32_t>& loose, double minX, double minY, double maxX, double maxY) {
  TAreaElement* a = Square(minX, minY, maxX, maxY);
  loose.push_back(HandleOf(a));
  return a;
}

// What no model took in (new areas, features made outside the model).
inline void FreeLoose(const std::vector<int32_t>& loose) {
  for (int32_t h : loose)
    if (TElement* e = ElementByHandle(h); e && e->GetOwnersCount() == 0) e->Free();
}

}  // namespace sulka::testing
