/*
 * Cuts a picked line in two at an inner vertex. In edit state 1 a mouse release picks the line; in
 * kChoosing, moves set SplitIndex and a further release runs FinishEdit, which hands the front
 * part to the line's owners and activates the tool again. The drawing follows SplitIndex, X, Y and
 * EditState, so a change to them stands between two DrawEdited calls, the first still with the old
 * values.
 */
#include "editing/editors/linedivider.h"

#include <algorithm>
#include <cmath>

#include "core/elements/classbuilder.h"
#include "core/elements/classinfo.h"
#include "core/elements/message.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// The marker half-sizes of the vertices and of the split vertex.
constexpr double kDividerVertexMarker = 2;
constexpr double kSplitMarker = 4;

}  // namespace

SULKA_DEFINE_CLASS(TPolyLineDivider, "t_PolyEdit") {}

void TPolyLineDivider::Activate() {
  // Set before the inherited activation, so that it already runs with creating switched off.
  CanCreateNewObject = false;
  TPolyLineEditorNoFrame::Activate();
}

void TPolyLineDivider::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  if (EditState != kChoosing) {
    TPolyLineEditorNoFrame::OnMouseMove(msg, handled);
    return;
  }
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  TPolyElement* w = Working();
  if (!e || !w || splitting_) return;
  DrawEdited();
  ModelPoint(e->X, e->Y);
  double best = 0;
  // The end vertices are left out, as a split there would leave a piece with a single vertex. With
  // 5 vertices the candidates are 1, 2 and 3; of two equally near ones the lower index stays.
  for (int i = 1; i + 1 < w->GetCoordsCount(); ++i) {
    const double d = GeoMath::Distance(X, Y, w->GetCoordX(i), w->GetCoordY(i));
    if (i == 1 || d < best) {
      best = d;
      SplitIndex = i;
    }
  }
  DrawEdited();
}

void TPolyLineDivider::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  // The press is swallowed while choosing; the release does the work.
  if (EditState == kChoosing) return;
  TPolyLineEditorNoFrame::OnMouseDown(msg, handled);
}

void TPolyLineDivider::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (EditState == kChoosing) {
    if (e && e->Button != 1) FinishEdit();
    return;
  }
  if (EditState != 1 || GetZeroActivity() || !e || !ModelPoint(e->X, e->Y)) {
    if (EditState == 2) TPolyLineEditorNoFrame::OnMouseUp(msg, handled);
    return;
  }
  TElement* found = PickAt();
  if (!found) return;
  const int32_t self = HandleOf(this);
  SetHighActivity(true);
  // The first inner vertex is the choice until the mouse moves.
  SplitIndex = 1;
  // The line stays in its layer while the split vertex is chosen.
  if (!TakeLine(found, false) || ElementByHandle(self) != this) return;
  if (!ProcessPending(1)) return;
  DrawEdited();
  EditState = kChoosing;
  DrawEdited();
}

void TPolyLineDivider::DrawEdited() {
  TPolyElement* w = Working();
  const int n = w ? w->GetCoordsCount() : 0;
  // A line of fewer than three vertices has no inner vertex to offer.
  if (n < 3) return;
  TOverlayDrawing drawing(this, Color, 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  const bool split = SplitIndex >= 0 && SplitIndex < n;
  if (EditState == kChoosing && split) {
    drawing.SetPen(Color, 1, TPenStyle::psDot);
    d->MoveTo(w->GetCoordX(SplitIndex), w->GetCoordY(SplitIndex));
    d->LineTo(X, Y);
    // Back to the solid pen, or the line itself would be dotted as well.
    drawing.SetPen(Color, 1);
  }
  d->Polyline(w);
  for (int i = 0; i < n; ++i) drawing.Square(w->GetCoordX(i), w->GetCoordY(i), kDividerVertexMarker);
  if (split) drawing.Square(w->GetCoordX(SplitIndex), w->GetCoordY(SplitIndex), kSplitMarker);
}

void TPolyLineDivider::FinishEdit() {
  const int32_t self = HandleOf(this);
  // ProcessPending below may deliver mouse moves, which must not draw a line that is being cut.
  splitting_ = true;
  DrawEdited();
  TPolyElement* w = Working();
  const int n = w ? w->GetCoordsCount() : 0;
  // With 5 vertices and SplitIndex 2, the new part gets vertices 0, 1 and 2 and the line keeps 2,
  // 3 and 4: the split vertex belongs to both.
  if (w && n > 2 && SplitIndex > 0 && SplitIndex < n - 1) {
    auto* part = new TPolyLineElement();
    for (int i = 0; i <= SplitIndex; ++i) {
      const double z = w->GetCoordZ(i);
      // -1 stands for a vertex without Z.
      if (std::isnan(z) || z == -1) part->AddXY(w->GetCoordX(i), w->GetCoordY(i));
      else part->AddXYZ(w->GetCoordX(i), w->GetCoordY(i), z);
    }
    // The first vertex is deleted each time because the rest move down by one.
    for (int i = 0; i < SplitIndex; ++i) w->DeleteCoord(0);
    part->RecalculateBoundsFromCoords();
    part->UpdateLabelPoint();
    w->RecalculateBoundsFromCoords();
    w->UpdateLabelPoint();
    w->Angle = 0;
    TGeometryElement* feature = GetEditedElement();
    ElementRef<TElement> kept(feature ? static_cast<TElement*>(feature) : w);
    ElementRef<TPolyLineElement> newPart(part);
    // The box around both pieces is worked out now, as either may be gone once the messages have
    // run.
    TRectRec box{part->GetMinX(), part->GetMinY(), part->GetMaxX(), part->GetMaxY()};
    box.MinX = std::min(box.MinX, w->GetMinX());
    box.MinY = std::min(box.MinY, w->GetMinY());
    box.MaxX = std::max(box.MaxX, w->GetMaxX());
    box.MaxY = std::max(box.MaxY, w->GetMaxY());
    DropEdit();
    PostToOwners(w, MessageCode::ElementSplit, part);
    if (!ProcessPending(1)) return;
    // The new piece (or the feature that took it) is in the layer and in
    // the index, and the line kept its shorter box there.
    if (TPolyLineElement* p = newPart.get()) {
      // If a feature owns the new piece, the feature is what gets stored, not the bare line; with
      // several the last one counts.
      TElement* holder = p;
      for (int i = 0; i < p->GetOwnersCount(); ++i)
        if (TElement* o = p->GetOwner(i); o && o->Is<TGeometryElement>()) holder = o;
      EnsureStored(holder);
    }
    if (TElement* k = kept.get()) IndexAgain(k);
    EditState = 1;
    PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    auto* both = new TGeometryElementCollection();
    both->SetName("2");
    both->SetBounds(box);
    AnnounceRegion(both);
  }
  // Reached without a split too, so an unusable SplitIndex still ends the edit and starts over.
  DropEdit();
  Modified = false;
  Activate();
  // Activation may free the tool, so the handle is checked before splitting_ is written.
  if (ElementByHandle(self) != this) return;
  splitting_ = false;
  ProcessPending(2);
}

}  // namespace sulka
