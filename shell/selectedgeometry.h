#pragma once
// The highlight of selected map features: lines with marked vertices,
// hatched areas, points with a cross and squares, texts with their box.
// Everything is drawn in exclusive-or, so drawing the same highlight twice
// takes it away again. A map window draws it for ElementForPattern.

#include <cstdint>
#include <unordered_set>

#include "render/drawing/interpret.h"

namespace sulka {

class TSelectedGeometryInterpret : public TRectInterpret {
  SULKA_CLASS(TSelectedGeometryInterpret, TRectInterpret)
 public:
  TSelectedGeometryInterpret() = default;

  // 0: light grey, taken at the first element drawn.
  int32_t Color = 0;

  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  bool IsItsClass(TElement* e) override;
  void Start(TDevice* device) override;
  bool GoInsideAfterProcess(TElement*) override { return false; }

 private:
  void Square(double x, double y, double half);
  void DrawArea(TElement* area);

  double vertexSize_ = 0;
  double markerSize_ = 0;
  // What one run has drawn: a geometry reached twice (a finding listed in
  // two result layers) would take its own highlight away again.
  std::unordered_set<const TElement*> drawn_;
};

void RegisterSelectedGeometryModule();

}  // namespace sulka
