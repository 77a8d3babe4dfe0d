#pragma once
// What the boundary-line tools of the forest map and of the cadastral map
// share: a line of either map is a polyline held by a block line feature of
// its line layer, and the areas built from the lines are further owners of
// each line, each area the geometry of a unit (or a hole of one).

#include <string_view>

#include "exchange/block/blockelements.h"
#include "geometry/geometryclasses.h"

namespace sulka {

// The area a line-bounded area stands for: a hole answers for the area it
// is a hole of. Nil for anything else and for a hole without its area.
inline TAreaElement* AreaOrHoleOwner(TElement* e) {
  auto* a = e ? e->As<TAreaElement>() : nullptr;
  if (a && a->GetIsHole()) a = a->GetHoleOwnerArea();
  return a;
}

// The line-bounded areas built on a line, in owner order; f answers false
// to stop the walk.
template <class F>
void ForEachAreaOfLine(const TPolyLineElement* line, F&& f) {
  auto* l = const_cast<TPolyLineElement*>(line);
  for (int i = 0; i < l->GetOwnersCount(); ++i) {
    auto* area = l->GetOwner(i) ? l->GetOwner(i)->As<TPolyLineAreaElement>() : nullptr;
    if (area && !f(area)) return;
  }
}

// Whether a block line feature holding the line sits in the layer of that
// name (compared exactly) and passes the test.
template <class P>
bool LineFeatureInLayer(const TPolyLineElement* line, std::string_view layer, P&& test) {
  auto* l = const_cast<TPolyLineElement*>(line);
  for (int i = 0; i < l->GetOwnersCount(); ++i) {
    auto* feature = l->GetOwner(i) ? l->GetOwner(i)->As<TMavelLineElement>() : nullptr;
    if (feature && feature->FindOwnerByName(layer) && test(feature)) return true;
  }
  return false;
}

inline bool LineFeatureInLayer(const TPolyLineElement* line, std::string_view layer) {
  return LineFeatureInLayer(line, layer, [](TMavelLineElement*) { return true; });
}

}  // namespace sulka
