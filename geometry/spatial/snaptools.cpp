/*
 * Gives the editors' point catching a tool that is set up and read through published properties.
 * TPointLineSnapTool::DoIt hands its settings to a TLineSnapper, made on the first run and reused,
 * and copies the catch back into the result fields and Output. The lines weighed are kept in a
 * separate list, which must be emptied before the tool is destroyed.
 */
#include "geometry/spatial/snaptools.h"

#include <cmath>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/spatial/snapping.h"

namespace sulka {

namespace {
const char* const kUnit = "S_SnapTools";
}  // namespace

SULKA_DEFINE_CLASS(TSnapTool, kUnit) {
  using C = TSnapTool;
  b.Float<&C::SnapDistance, &C::SnapDistance>("SnapDistance");
  b.Boolean<&C::Snapped, &C::Snapped>("Snapped");
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Float<&C::SnapX, &C::SnapX>("SnapX");
  b.Float<&C::SnapY, &C::SnapY>("SnapY");
  b.Integer<&C::SnapStatus, &C::SnapStatus>("SnapStatus");
}

// The trees and the tabu line are the model's, never written with the
// tool; the candidates are the last run's.
SULKA_DEFINE_CLASS(TPointLineSnapTool, kUnit) {
  using C = TPointLineSnapTool;
  b.Object<TRectEntityQTree, &C::GetFrameQT, &C::SetFrameQT>("FrameQT").Never();
  b.Object<TRectEntityQTree, &C::GetSnapQT, &C::SetSnapQT>("SnapQT").Never();
  b.Object<TElement, &C::GetTabuElement, &C::SetTabuElement>("TabuElement").Never();
  b.Object<TQuickEntity, &C::GetSnapLines>("SnapLines").Never();
  b.Boolean<&C::SnapToPoint, &C::SnapToPoint>("SnapToPoint");
  b.Boolean<&C::SnapToLine, &C::SnapToLine>("SnapToLine");
  b.Boolean<&C::SnapToLinePoint, &C::SnapToLinePoint>("SnapToLinePoint");
  b.Boolean<&C::SnapToLineBody, &C::SnapToLineBody>("SnapToLineBody");
  b.Integer<&C::SnapIndex, &C::SnapIndex>("SnapIndex");
}

TPointLineSnapTool::TPointLineSnapTool() = default;
// Defined here because the unique_ptr member needs the complete TLineSnapper, which the header
// only declares.
TPointLineSnapTool::~TPointLineSnapTool() = default;

TQuickEntity* TPointLineSnapTool::GetSnapLines() {
  if (TQuickEntity* lines = snapLines_.get()) return lines;
  auto* lines = new TQuickEntity();
  snapLines_ = lines;
  return lines;
}

void TPointLineSnapTool::Destroying() {
  // The candidates are the model's lines: the list lets go of them before
  // it goes.
  if (TQuickEntity* lines = snapLines_.get()) {
    lines->ClearItems();
    lines->Free();
  }
  snapLines_ = nullptr;
  snapper_.reset();
  TSnapTool::Destroying();
}

void TPointLineSnapTool::DoIt() {
  // Results are reset before any early return; SnapX and SnapY keep older values, so they count
  // only while Snapped is true.
  Snapped = false;
  SnapStatus = 0;
  SnapIndex = -1;
  SetOutput(nullptr);
  TRectEntityQTree* frame = frameQT_.get();
  if (!frame) return;
  // Unusable distances become 0, which catches nothing: under the vertex-first rule a catch must
  // be strictly nearer than twice the distance.
  const double distance = std::isfinite(SnapDistance) && SnapDistance > 0 ? SnapDistance : 0;
  // Stands for no catch: with distance 5 it is 10, beyond any real catch, which is at most 5.
  BestDistance = 2 * distance;
  if (!SnapToLine) return;
  if (!snapper_) snapper_ = std::make_unique<TLineSnapper>(nullptr);
  TLineSnapper& snapper = *snapper_;
  snapper.SetTrees(frame, snapQT_.get());
  snapper.SetTabu(tabu_.get());
  snapper.options.distance = distance;
  snapper.options.toVertices = SnapToLinePoint;
  snapper.options.toBody = SnapToLineBody;
  snapper.options.vertexFirst = true;
  const LineSnap s = snapper.Snap(X, Y);
  TQuickEntity* lines = GetSnapLines();
  lines->ClearItems();
  // Filled before the test for a catch, so the candidates can be read after a miss too.
  for (TPolyLineElement* line : snapper.Candidates()) lines->SetNextElement(line);
  if (!s.snapped) return;
  Snapped = true;
  SnapStatus = s.atVertex ? 1 : 2;
  SnapIndex = s.atVertex ? s.vertex : -1;
  SnapX = s.x;
  SnapY = s.y;
  BestDistance = s.distance;
  // The line itself, even when the tree held it as the geometry of a feature.
  SetOutput(s.line);
}

void RegisterSnapToolModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TPointLineSnapTool::StaticClass());
}

}  // namespace sulka
