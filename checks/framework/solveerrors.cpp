#include "checks/framework/solveerrors.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_SolveErrors";

bool IsErrorMarker(const TElement* e) {
  static const ElementClass* markerClass = FindElementClass("TErrorGeometryElement");
  return e && markerClass && e->InheritsFrom(*markerClass);
}

// Frees every owner of the geometry that is an error marker, the last
// owner first.
void KillMarkersOf(TElement* geometry) {
  for (int i = geometry->GetOwnersCount() - 1; i >= 0; --i) {
    if (i >= geometry->GetOwnersCount()) continue;
    TElement* owner = geometry->GetOwner(i);
    if (IsErrorMarker(owner)) owner->Free();
  }
}

// The line of the input: the line itself, or the line of a feature (a
// marker among them) holding one.
TPolyLineElement* LineOf(TElement* e) {
  if (!e) return nullptr;
  if (auto* line = e->As<TPolyLineElement>()) return line;
  auto* feature = e->As<TGeometryElement>();
  TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

void LineChanged(TPolyLineElement* line) {
  line->RecalculateBoundsFromCoords();
  line->UpdateLabelPoint();
}

}  // namespace

// ---------------------------------------------------------------------------
// Thinning crowded vertices

void TSolveCriticalLinePointDistances::DoIt() {
  TPolyLineElement* line = LineOf(GetInput());
  if (!line || Tolerance <= 0) return;
  if (line->GetCoordsCount() <= 2) {
    if (ShowMessages) Report("Nelze opravit ... Krátká linie !", MsgKind::Information);
    return;
  }
  if (TEntity* ref = GetRefLines()) {
    if (line->FindUpByClassOwnedBy(TMavelLineElement::StaticClass(), ref)) {
      if (ShowMessages) Report("Nelze opravit ... je součástí ref.vrstvy: " + ref->GetName(), MsgKind::Information);
      return;
    }
  }
  bool changed = false;
  // Downwards, so that each vertex is compared with the vertex that now
  // follows it; the last vertex is never deleted.
  for (int n = line->GetCoordsCount() - 2; n >= 1; --n) {
    if (GeoMath::PointsNear(line->GetCoordX(n), line->GetCoordY(n), line->GetCoordX(n + 1),
                            line->GetCoordY(n + 1), Tolerance)) {
      line->DeleteCoord(n);
      changed = true;
    }
  }
  if (line->GetCoordsCount() > 2 &&
      GeoMath::PointsNear(line->GetCoordX(1), line->GetCoordY(1), line->GetCoordX(0), line->GetCoordY(0),
                          Tolerance)) {
    line->DeleteCoord(1);
    changed = true;
  }
  if (changed) LineChanged(line);
  if (KillErrorElements) KillMarkersOf(line);
}

// ---------------------------------------------------------------------------

void RegisterSolveErrorsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSolveErrors::StaticClass());
  RegisterElementClass(TSolveCriticalLinePointDistances::StaticClass());
}

SULKA_DEFINE_CLASS(TSolveErrors, kUnit) {}

SULKA_DEFINE_CLASS(TSolveCriticalLinePointDistances, kUnit) {
  using C = TSolveCriticalLinePointDistances;
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Object<TEntity, &C::GetRefLines, &C::SetRefLines>("RefLines").Never();
  b.Boolean<&C::KillErrorElements, &C::KillErrorElements>("KillErrorElements");
  b.Boolean<&C::ShowMessages, &C::ShowMessages>("ShowMessages");
}

}  // namespace sulka
