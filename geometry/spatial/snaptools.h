#pragma once
// The snap tools the editors and selectors configure by their published
// properties: a query point, a distance and the result of catching the
// point on nearby line geometry.

#include <cstdint>
#include <memory>

#include "core/tools/tool.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TLineSnapper;

// The query point, the distance and the result; what catches the point is
// the descendants' matter.
class TSnapTool : public TTool {
  SULKA_CLASS(TSnapTool, TTool)
 public:
  TSnapTool() = default;

  // Metres; a negative distance, or one that is no finite number, catches
  // nothing.
  double SnapDistance = 0;
  bool Snapped = false;
  double X = 0;
  double Y = 0;
  double SnapX = 0;
  double SnapY = 0;
  // 0 nothing caught, 1 a line vertex, 2 a point of a line segment.
  int32_t SnapStatus = 0;
  // The distance of the best catch of the last run.
  double BestDistance = 0;
};

// Catches the point on the lines of one or two quadtrees: the nearest
// vertex within the distance, and failing that the nearest foot of a
// perpendicular inside a segment. Lines count as themselves or as the
// geometry of a feature. Output is the line caught.
class TPointLineSnapTool : public TSnapTool {
  SULKA_CLASS(TPointLineSnapTool, TSnapTool)
 public:
  TPointLineSnapTool();
  ~TPointLineSnapTool() override;

  // The trees and the tabu line are references: the tool neither owns
  // nor frees them.
  TRectEntityQTree* GetFrameQT() const { return frameQT_.get(); }
  void SetFrameQT(TRectEntityQTree* t) { frameQT_ = t; }
  TRectEntityQTree* GetSnapQT() const { return snapQT_.get(); }
  void SetSnapQT(TRectEntityQTree* t) { snapQT_ = t; }
  TElement* GetTabuElement() const { return tabu_.get(); }
  void SetTabuElement(TElement* e) { tabu_ = e; }
  // The candidate lines of the last run, made on first use; it holds them
  // without owning them.
  TQuickEntity* GetSnapLines();

  // Kept for the callers that set it; catching points is not this tool's.
  bool SnapToPoint = false;
  // Without it nothing is caught.
  bool SnapToLine = false;
  bool SnapToLinePoint = false;
  bool SnapToLineBody = false;
  // The vertex caught; -1 otherwise.
  int32_t SnapIndex = -1;

  void DoIt() override;

 protected:
  void Destroying() override;

 private:
  ElementRef<TRectEntityQTree> frameQT_;
  ElementRef<TRectEntityQTree> snapQT_;
  ElementRef<TElement> tabu_;
  ElementRef<TQuickEntity> snapLines_;
  std::unique_ptr<TLineSnapper> snapper_;
};

void RegisterSnapToolModule();

}  // namespace sulka
