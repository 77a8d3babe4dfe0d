#pragma once
// A feature layer of squares named after their stands and an annotation
// layer labelling them by name, built in code.

#include <gtest/gtest.h>

#include <string>

#include "core/elements/element.h"
#include "editing/annotation/annotation.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// The square's reference point is its centre.
inline TAreaElement* AnnotationSquare(double x, double y, double side) {
  auto* g = new TAreaElement();
  g->AddXY(x, y);
  g->AddXY(x, y + side);
  g->AddXY(x + side, y + side);
  g->AddXY(x + side, y);
  g->RecalculateBoundsFromCoords();
  g->GetRefPoint()->SetX(0.5);  // the fractions only: the box stays
  g->GetRefPoint()->SetY(0.5);
  return g;
}

inline bool IsAlive(int32_t handle) { return ElementByHandle(handle) != nullptr; }

class AnnotationWorld {
 public:
  AnnotationWorld() {
    features = new TGeometryElementCollection();
    features->SetName("POROSTY");
    labels = new TGeometryAnnotationCollection();
    labels->SetName("POPISY");
    labels->SetElementClassName("TGeometryElement");
    labels->PropertyName = "Name";
  }
  ~AnnotationWorld() {
    if (labels) labels->Free();
    if (features) features->Free();
  }
  AnnotationWorld(const AnnotationWorld&) = delete;
  AnnotationWorld& operator=(const AnnotationWorld&) = delete;

  // A feature of the layer with a square of side 10 at (x, y).
  TGeometryElement* AddFeature(const std::string& name, double x, double y) {
    auto* f = new TGeometryElement();
    f->SetName(name);
    f->SetGeometry(AnnotationSquare(x, y, 10));
    features->AddElement(f);
    return f;
  }
  TGeometryTextAnnotation* AddLabel(TGeometryAnnotationCollection* layer = nullptr) {
    auto* a = new TGeometryTextAnnotation();
    (layer ? layer : labels)->SetNextElement(a);
    return a;
  }
  static TAnnotationAbscissa* Leader(double x1, double y1, double x2, double y2) {
    auto* l = new TAnnotationAbscissa();
    l->X1 = x1;
    l->Y1 = y1;
    l->X2 = x2;
    l->Y2 = y2;
    l->RecalculateBounds();
    return l;
  }

  ScopedHeadlessServices services;
  TGeometryElementCollection* features = nullptr;
  TGeometryAnnotationCollection* labels = nullptr;
};

}  // namespace sulka::testing
