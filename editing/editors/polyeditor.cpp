/*
 * Edits lines and outlines on the map: vertices are added, dragged, deleted, reversed and closed
 * into a ring under an overlay. The edited geometry is the tool's output, reached through
 * Working(); edited_ holds the feature around it and saved_ the vertices a cancelled edit goes
 * back to. Events set X and Y, HitTest turns them into HitIndex and HitOnBody, and the handlers
 * then work on CurrentIndex. The overlay is exclusive-or, so a change stands between two drawings:
 * one takes the old picture off, the other puts the new one on. Stores, dialogs and pumped
 * messages may free the editor, so its handle is compared after them.
 */
#include "editing/editors/polyeditor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/classinfo.h"
#include "core/elements/message.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/mouseof.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/confirmdialog.h"
#include "shell/fenradialog.h"
#include "ui/desktop.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr uint16_t kKeyR = 'R';
constexpr uint16_t kKeyF3 = 114;

// The cursors, in the order they are registered.
constexpr int32_t kCursorNone = 0;
constexpr int32_t kCursorVertex = 1;
constexpr int32_t kCursorSegment = 2;
constexpr int32_t kCursorSnapVertex = 3;
// Registered only by the editors that snap onto segments visibly; the
// others leave the window its default cursor.
constexpr int32_t kCursorSnapSegment = 4;

// The buttons of a tablet point.
constexpr int32_t kTabletAdd = 1;
constexpr int32_t kTabletDeleteVertex = 2;
constexpr int32_t kTabletDeleteLine = 3;
constexpr int32_t kTabletFinish = 4;

const char* const kCannotDelete = "Linii nelze zrušit.";
const char* const kCannotChange = "Tvar linie nelze měnit.";
const char* const kBadTabletPoint = "Bod z tabletu nemá platné souřadnice.";

// The vertices as plain records: the own store when the geometry has one,
// else gathered from its members.
std::span<const TPointRec> PointsOf(const TPolyElement* g, std::vector<TPointRec>& gathered) {
  // The result may point into the geometry or into the caller's vector, so both must stay alive
  // and unchanged while the span is in use.
  std::span<const TPointRec> own = g->Points();
  if (static_cast<int>(own.size()) == g->GetCoordsCount()) return own;
  gathered.clear();
  g->GetPoints(gathered);
  return gathered;
}

}  // namespace

// The sign that tells the direction of the ring is dropped: -12.5 gives 12.5. No line, a value
// that is not finite and anything under 1e-7 give 0.
double RingArea(const TPolyElement* line) {
  if (!line) return 0;
  const double a = std::fabs(line->GetArea());
  return std::isfinite(a) && a >= 1e-7 ? a : 0;
}

// ---------------------------------------------------------------------------
// TPolyElementEditor

SULKA_DEFINE_CLASS(TPolyElementEditor, "t_PolyEdit") {
  using C = TPolyElementEditor;
  b.Object<TPointLineSnapTool, &C::GetSnapTool, &C::SetSnapTool>("SnapTool");
  b.Object<TBooleanTool, &C::GetAllowDeleteTool, &C::SetAllowDeleteTool>("AllowDeleteTool");
  b.Object<TBooleanTool, &C::GetAllowChangeGeometryTool, &C::SetAllowChangeGeometryTool>("AllowChangeGeometryTool");
  b.Boolean<&C::AllowSwapDirection, &C::AllowSwapDirection>("AllowSwapDirection");
}

TPolyElementEditor::TPolyElementEditor() {
  Color = 0xC0C0C0;
  // State 2 takes the editing keys and the right button, state 1 goes to KeyWaiting, and in state
  // 0 the mouse, drag and tablet handlers do nothing.
  EditState = 2;
}

TPointLineSnapTool* TPolyElementEditor::GetSnapTool() const { return HeldTool<TPointLineSnapTool>(snapTool_); }
void TPolyElementEditor::SetSnapTool(TPointLineSnapTool* tool) { HoldTool(snapTool_, tool); }
TBooleanTool* TPolyElementEditor::GetAllowDeleteTool() const { return HeldTool<TBooleanTool>(allowDeleteTool_); }
void TPolyElementEditor::SetAllowDeleteTool(TBooleanTool* tool) { HoldTool(allowDeleteTool_, tool); }
TBooleanTool* TPolyElementEditor::GetAllowChangeGeometryTool() const { return HeldTool<TBooleanTool>(allowChangeTool_); }
void TPolyElementEditor::SetAllowChangeGeometryTool(TBooleanTool* tool) { HoldTool(allowChangeTool_, tool); }

// AssignToolImpl works on a plain pointer variable, so the reference is unpacked into a local for
// it and set afterwards.
void TPolyElementEditor::HoldTool(ElementRef<TTool>& ref, TTool* tool) {
  TTool* field = ref.get();
  AssignToolImpl(field, tool);
  ref = tool;
}

// Lets go of an element the editor owns. The held object and whatever the editor does not own are
// left alone, so callers may pass an old line or feature without checking.
void TPolyElementEditor::ReleaseChild(TElement* e) {
  if (!e || e == HeldElement() || !e->IsOwnedBy(this)) return;
  // With further owners the element is still in use elsewhere, so it is not freed here.
  if (e->GetOwnersCount() > 1) SetElementToRemove(e);
  else FreeElement(e);
}

// Nil also when the output is some other kind of element, so callers need just one check.
TPolyElement* TPolyElementEditor::Working() const {
  TElement* out = GetOutput();
  return out ? out->As<TPolyElement>() : nullptr;
}

TGeometryElement* TPolyElementEditor::GetEditedElement() const { return edited_.get(); }

// Makes the feature the edited one and its geometry the working line. The field already holds the
// new feature when the old one is released.
void TPolyElementEditor::SetEditedElement(TGeometryElement* feature) {
  TGeometryElement* old = edited_.get();
  edited_ = feature;
  if (old != feature) ReleaseChild(old);
  // Without a feature the working geometry stays as it is; DropEdit and StartNewLine see to it
  // themselves.
  if (!feature) return;
  // A feature nobody owns becomes the editor's child, which is what lets ReleaseChild free it
  // later.
  if (feature->GetOwnersCount() == 0) SetNextElement(feature);
  TGeometry* g = feature->GetGeometry();
  SetWorking(g ? g->As<TPolyElement>() : nullptr);
}

void TPolyElementEditor::SetWorking(TPolyElement* geometry) {
  TPolyElement* old = Working();
  // Setting the same line again must end here: further down it would be released as the old one
  // while still being edited.
  if (old == geometry) return;
  SetOutput(geometry);
  ReleaseChild(old);
  if (geometry && geometry->GetOwnersCount() == 0) SetNextElement(geometry);
}

// Z and CS are taken along with the coordinates, so a way through PutVertices does not flatten the
// line.
std::vector<TPolyElementEditor::SavedVertex> TPolyElementEditor::TakeVertices(const TPolyElement* g) {
  std::vector<SavedVertex> out;
  const int n = g->GetCoordsCount();
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back({g->GetCoordX(i), g->GetCoordY(i), g->GetCoordZ(i), g->GetCoordCS(i)});
  return out;
}

// Replaces the vertices inside the same geometry object, so owners and areas that refer to it keep
// their reference. They are removed from the end, which leaves the other indexes unshifted.
void TPolyElementEditor::PutVertices(TPolyElement* g, const std::vector<SavedVertex>& vertices) {
  while (g->GetCoordsCount() > 0) g->DeleteCoord(g->GetCoordsCount() - 1);
  for (const SavedVertex& v : vertices) {
    // The count before the append is the index the new vertex gets; SetCoordCS needs it
    // afterwards.
    const int i = g->GetCoordsCount();
    // -1 stands for a vertex without Z.
    if (std::isnan(v.z) || v.z == -1) g->AddXY(v.x, v.y);
    else g->AddXYZ(v.x, v.y, v.z);
    if (v.cs != 0) g->SetCoordCS(i, v.cs);
  }
}

// Keeps the state a cancelled edit returns to, so it must run before the first change. hasSaved_
// tells a saved empty line from nothing saved, and no vertex is current afterwards.
void TPolyElementEditor::SaveGeometry() {
  saved_.clear();
  hasSaved_ = false;
  CurrentIndex = -1;
  TPolyElement* w = Working();
  if (!w) return;
  saved_ = TakeVertices(w);
  hasSaved_ = true;
}

void TPolyElementEditor::ForgetSavedGeometry() {
  saved_.clear();
  hasSaved_ = false;
  CurrentIndex = -1;
}

// Both calls are needed: SetEditedElement(nullptr) on its own would leave the output set.
void TPolyElementEditor::DropEdit() {
  SetWorking(nullptr);
  SetEditedElement(nullptr);
  ForgetSavedGeometry();
}

// Made at the first call and kept as a child of the editor; later calls return the same list.
TQuickEntity* TPolyElementEditor::GetFoundList() {
  if (TQuickEntity* list = found_.get()) return list;
  auto* list = new TQuickEntity();
  SetNextElement(list);
  found_ = list;
  return list;
}

// Snapping to lines has to be on as a whole, and on top of it vertices or bodies must be chosen.
// KeyInEditing switches the first with Space and the bodies with Shift.
bool TPolyElementEditor::CanSnap() const {
  const TPointLineSnapTool* s = GetSnapTool();
  return s && s->SnapToLine && (s->SnapToLinePoint || s->SnapToLineBody);
}

// Moves X and Y onto the snapped place and tells what was met: 1 a vertex, 2 a segment. With 0
// they stay as they were, so a caller can go on using X and Y in either case.
int32_t TPolyElementEditor::Snap() {
  TPointLineSnapTool* s = GetSnapTool();
  if (!s || !CanSnap()) return 0;
  s->X = X;
  s->Y = Y;
  s->DoIt();
  if (!s->Snapped || s->SnapStatus == 0) return 0;
  X = s->SnapX;
  Y = s->SnapY;
  return s->SnapStatus;
}

// Without a device or projection the answer is false and X and Y keep their last values, so
// callers must not take them for the new mouse place.
bool TPolyElementEditor::ModelPoint(int32_t px, int32_t py) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return false;
  p->PageToModelPoint(px, py, X, Y);
  return true;
}

void TPolyElementEditor::MoveSnapCircle(int32_t px, int32_t py) {
  const TPointLineSnapTool* s = GetSnapTool();
  snapCircle_.Move(this, px, py, s ? s->SnapDistance : 0, Color);
}

// The vertex the next point is joined to. With five vertices it is 4, or 0 when the line grows at
// its start; -1 without a line.
int TPolyElementEditor::GrowingEnd() const {
  const TPolyElement* w = Working();
  if (!w) return -1;
  return AtStart ? 0 : w->GetCoordsCount() - 1;
}

// True means refused, so callers write it as a condition for returning. The user gets a sound and
// a status text instead of a box to close.
bool TPolyElementEditor::Refuse(bool allowed, const char* text) {
  if (allowed) return false;
  Desktop().Play(DesktopSound::Exclamation);
  PostTextToOwners(this, MessageCode::StatusText, text);
  return true;
}

// False means a handler run by the pump has freed this editor: the caller must return at once
// without touching a member. The handle is looked up after each round, before the next one starts.
bool TPolyElementEditor::ProcessPending(int rounds) {
  const int32_t self = HandleOf(this);
  for (int i = 0; i < rounds; ++i) {
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return false;
  }
  return true;
}

// The order has to match the cursor constants: SELECTLINE 0, MOVE_POINT 1, INSERT_POINT 2,
// SNAP_POINT 3. A name put in between would shift the cursors that HitTest sets.
void TPolyElementEditor::RegisterCursors() {
  SetNextCursorName("SELECTLINE");
  SetNextCursorName("MOVE_POINT");
  SetNextCursorName("INSERT_POINT");
  SetNextCursorName("SNAP_POINT");
}

// Looks for what lies at X and Y: first a vertex, then a segment, last a place to snap to.
// HitIndex stays -1 when the edited line itself is not met, and a press then adds a point.
void TPolyElementEditor::HitTest() {
  HitIndex = -1;
  HitOnBody = false;
  TPolyElement* w = Working();
  if (!w) return;
  // The reach is given in pixels and converted, so it feels the same on the screen at each scale.
  const double t = PixelsToModel(GetDevice(), kMarker);
  std::vector<TPointRec> gathered;
  const std::span<const TPointRec> pts = PointsOf(w, gathered);
  const int n = static_cast<int>(pts.size());
  for (int i = 0; i < n; ++i) {
    // Vertices have twice the reach of segments and come first, since the segments beside them
    // would else catch the mouse. In a closed ring the first and last vertex share a place and the
    // lower index wins: 0, not the last.
    if (GeoMath::PointsNear(pts[i].X, pts[i].Y, X, Y, 2 * t)) {
      HitIndex = i;
      SetCursorIndex(kCursorVertex);
      return;
    }
  }
  for (int j = 0; j + 1 < n; ++j) {
    const TPointRec& a = pts[j];
    const TPointRec& b = pts[j + 1];
    // The box first: a long line is mostly far from the mouse.
    if (X < std::min(a.X, b.X) - t || X > std::max(a.X, b.X) + t || Y < std::min(a.Y, b.Y) - t ||
        Y > std::max(a.Y, b.Y) + t)
      continue;
    bool inSegment = false;
    double fx = 0, fy = 0, distance = 0;
    GeoMath::PointSegmentDistance(X, Y, a.X, a.Y, b.X, b.Y, inSegment, fx, fy, distance);
    if (inSegment && distance < t) {
      // A segment goes by its first vertex: between vertices 2 and 3 HitIndex is 2, and BeginDrag
      // inserts the new vertex at 3.
      HitIndex = j;
      HitOnBody = true;
      SetCursorIndex(kCursorSegment);
      return;
    }
  }
  // Snap may move X and Y here, so a point added by the same press lands on the snapped place.
  switch (Snap()) {
    case 1: SetCursorIndex(kCursorSnapVertex); return;
    case 2: SetCursorIndex(kCursorSnapSegment); return;
    default: SetCursorIndex(kCursorNone);
  }
}

void TPolyElementEditor::ShowStatus() {
  TPolyElement* w = Working();
  const std::string text = w ? FloatToStr(w->GetLength()) + ":" + FloatToStr(w->GetLastLength()) : "0:0";
  PostTextToOwners(this, MessageCode::LengthText, text);
}

// Chooses the vertex the drag moves. On a segment a new one is inserted and dragged; on a vertex
// it is that one. With nothing hit CurrentIndex stays, so a point just added by the press follows
// the mouse.
void TPolyElementEditor::BeginDrag() {
  TPolyElement* w = Working();
  if (!w || HitIndex < 0 || HitIndex >= w->GetCoordsCount()) return;
  if (HitOnBody) {
    w->InsertXY(HitIndex + 1, X, Y);
    CurrentIndex = HitIndex + 1;
    Modified = true;
  } else {
    CurrentIndex = HitIndex;
  }
}

void TPolyElementEditor::AddPoint() {
  TPolyElement* w = Working();
  if (!w) return;
  try {
    // Takes the old overlay off before the vertices change; the matching call comes after the new
    // vertex is in.
    DrawEdited();
    if (w->GetCoordsCount() == 0) {
      // The first point shows its markers at once: the next point erases
      // them with the overlay.
      w->AddXY(X, Y);
      CurrentIndex = 0;
      DrawEdited();
      return;
    }
    if (AtStart) {
      // Inserting at the start shifts the other vertices up by one, so the new one is the current
      // vertex 0 and remains the growing end.
      w->InsertXY(0, X, Y);
      CurrentIndex = 0;
    } else {
      w->AddXY(X, Y);
      CurrentIndex = w->GetCoordsCount() - 1;
    }
    DrawEdited();
  } catch (const std::exception& ex) {
    Report(std::string("Zahájení snímání: ") + ex.what());
  }
}

void TPolyElementEditor::ShowPointMenu(int32_t screenX, int32_t screenY) {
  const std::vector<std::string> items{"X=" + FloatToStr(X), "Y=" + FloatToStr(Y), "Potvrzení"};
  // The first two entries just show the coordinates. Index 2, the third entry, confirms; another
  // answer changes nothing.
  if (Desktop().PopupMenu(items, {screenX, screenY}) == 2) ConfirmFromMenu();
}

void TPolyElementEditor::ConfirmFromMenu() {
  const int32_t self = HandleOf(this);
  if (TPolyElement* w = Working()) {
    // The bounds and the label point are derived from the vertices, so they are brought up to date
    // before the store tool sees the line.
    w->RecalculateBoundsFromCoords();
    w->UpdateLabelPoint();
    if (TTool* store = GetStoreTool()) {
      store->SetInput(w);
      store->DoIt();
      if (ElementByHandle(self) != this) return;
    }
    DrawEdited();
    PostToOwners(this, MessageCode::Redraw, Working());
    // One round of the pump runs while the line is still the working geometry, before DropEdit
    // lets go of it.
    if (!ProcessPending(1)) return;
  }
  DropEdit();
  Activate();
}

// True when the edit has ended or the editor is gone, false when the user wants to go on editing.
// An unmodified line is finished without a question; Yes finishes it through the dialog and No
// puts the old shape back first.
bool TPolyElementEditor::CancelEdit() {
  if (!Modified) {
    FinishEdit();
    return true;
  }
  const int32_t self = HandleOf(this);
  const int32_t answer = FenraConfirmEx(GetName(), ConfirmText);
  if (ElementByHandle(self) != this) return true;
  if (answer == kResultYes) {
    FinishWithDialog();
    return true;
  }
  if (answer == kResultNo) {
    DrawEdited();
    RestoreGeometry();
    // The restored shape is drawn although the edit is ending, because FinishEdit takes one
    // overlay off and would otherwise draw it instead.
    DrawEdited();
    FinishEdit();
    return true;
  }
  return false;
}

void TPolyElementEditor::RestoreGeometry() {
  if (GetNewObject()) {
    // A new line has no earlier shape to return to, so it is dropped whole.
    SetWorking(nullptr);
  } else if (TPolyElement* w = Working(); w && hasSaved_) {
    PutVertices(w, saved_);
    w->RecalculateBoundsFromCoords();
    // The saved vertices run in the old direction, so the flags that SwapDirection turned in the
    // areas are turned back. After two swaps Reversed is false and the flags already fit.
    if (Reversed) InvertOrientationInAreas();
  }
  Modified = false;
  Reversed = false;
}

// Ends the edit in a fixed order: bring the line up to date, store it, take the overlay off, let
// go of it, then delete what is left of a line that shrank away, and activate again.
void TPolyElementEditor::FinishEdit() {
  const int32_t self = HandleOf(this);
  bool dropLine = false;
  if (TPolyElement* w = Working()) {
    const int n = w->GetCoordsCount();
    w->RecalculateBoundsFromCoords();
    w->UpdateLabelPoint();
    bool stored = false;
    // A single vertex is no line and is not stored: a new one just disappears, an existing one is
    // marked for removal below.
    if (TTool* store = GetStoreTool(); store && n > 1) {
      store->SetInput(w);
      store->DoIt();
      if (ElementByHandle(self) != this) return;
      stored = true;
    }
    // An existing line that lost vertices until it is no line any more
    // leaves the map; a changed one that goes back needs saving too.
    dropLine = !GetNewObject() && n < 2 && HeldElement();
    if (stored || dropLine || (Modified && !GetNewObject()))
      PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
    DrawEdited();
    // A line about to be deleted is not sent along, so the redraw carries no reference to it.
    PostToOwners(this, MessageCode::Redraw, dropLine ? nullptr : Working());
  }
  DropEdit();
  Modified = false;
  Reversed = false;
  // Deleted only after DropEdit, when the output and edited_ no longer refer to it. The decision
  // was made earlier, while the vertices could still be counted.
  if (dropLine) DeleteHeld();
  Activate();
  if (ElementByHandle(self) != this) return;
  ProcessPending(2);
}

// The dialog may hand back another feature than it was given; its geometry then becomes the
// working line. The same feature, or an output that is no feature, changes nothing.
void TPolyElementEditor::TakeDialogOutput(TFenraDialog* dialog) {
  TElement* out = dialog->GetOutput();
  auto* feature = out ? out->As<TGeometryElement>() : nullptr;
  if (feature && feature != GetEditedElement()) SetEditedElement(feature);
}

// Runs the object dialog unseen, so that its work on the feature is done for a line finished by
// key, tablet or confirmation too.
void TPolyElementEditor::FinishWithDialog() {
  const int32_t self = HandleOf(this);
  if (TFenraDialog* dialog = GetDialog()) {
    dialog->SetInput(GetEditedElement() ? static_cast<TElement*>(GetEditedElement()) : Working());
    dialog->DontShowForm = true;
    try {
      dialog->DoIt();
    } catch (...) {
      // The flag has to be reset on failure as well, or the next ShowObjectDialog would stay
      // invisible. The dialog is touched only while it is still this editor's.
      if (ElementByHandle(self) == this && GetDialog() == dialog) dialog->DontShowForm = false;
      throw;
    }
    if (ElementByHandle(self) != this) return;
    if (GetDialog() == dialog) {
      dialog->DontShowForm = false;
      TakeDialogOutput(dialog);
    }
  }
  FinishEdit();
}

void TPolyElementEditor::DeleteObject() {
  // An input means a picked object. For a new line, starting over with an empty one is all there
  // is to do.
  const bool existing = GetInput() != nullptr;
  StartNewObject();
  if (!existing) return;
  // The object was taken out of its layers when it was picked: it stays
  // out and is freed, and the map and the project learn of it.
  ForgetSavedGeometry();
  DeleteHeld();
  Modified = false;
  Reversed = false;
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  PostToOwners(this, MessageCode::Redraw, nullptr);
  Activate();
}

// One vertex is left at least. FinishEdit then takes an existing line with a single vertex off the
// map.
void TPolyElementEditor::DeleteCurrentVertex() {
  TPolyElement* w = Working();
  if (!w || w->GetCoordsCount() < 2 || CurrentIndex < 0 || CurrentIndex >= w->GetCoordsCount()) return;
  DrawEdited();
  w->DeleteCoord(CurrentIndex);
  // The index stays on the vertex that moved up, or steps back at the end: of five vertices,
  // deleting 1 keeps 1, deleting 4 gives 3.
  CurrentIndex = std::min(CurrentIndex, w->GetCoordsCount() - 1);
  Modified = true;
  DrawEdited();
}

// Appends a copy of the first vertex, so three vertices become four. The drop in TPolyLineEditor
// works differently: it moves an end and adds nothing.
void TPolyElementEditor::CloseRing() {
  TPolyElement* w = Working();
  if (!w || w->GetCoordsCount() < 3) return;
  DrawEdited();
  w->AddXY(w->GetCoordX(0), w->GetCoordY(0));
  Modified = true;
  DrawEdited();
}

void TPolyElementEditor::SwapDirection() {
  TPolyElement* w = Working();
  if (!w) return;
  DrawEdited();
  const int n = w->GetCoordsCount();
  std::vector<SavedVertex> vertices = TakeVertices(w);
  std::reverse(vertices.begin(), vertices.end());
  PutVertices(w, vertices);
  // The same vertex stays current under its mirrored index: of six vertices, 1 becomes 4.
  if (CurrentIndex >= 0) CurrentIndex = n - 1 - CurrentIndex;
  InvertOrientationInAreas();
  Modified = true;
  // Toggled rather than set, since a second swap restores the old direction.
  Reversed = !Reversed;
  DrawEdited();
}

// An area keeps a flag for the direction of each of its lines. When a line is turned the flag must
// turn with it, or the outline of the area would run wrongly there.
void TPolyElementEditor::InvertOrientationInAreas() {
  TPolyElement* w = Working();
  if (!w) return;
  // A picked line is out of its areas while it is edited: its direction
  // there is turned when it goes back.
  if (w == HeldElement()) InvertHeldOrigins();
  for (int i = 0; i < w->GetOwnersCount(); ++i) {
    auto* area = w->GetOwner(i) ? w->GetOwner(i)->As<TPolyLineAreaElement>() : nullptr;
    if (!area) continue;
    // The search does not stop at the first match: a line may stand in an area more than once.
    for (int k = 0; k < area->GetCount(); ++k)
      if (area->GetElement(k) == w) area->SetLineOrigin(k, !area->GetLineOrigin(k));
  }
}

// Gathers all elements at the finder's point, not just one, so that the next one under the same
// click can be edited.
void TPolyElementEditor::CollectFoundElements() {
  TQuickEntity* list = GetFoundList();
  list->SetClearIt(true);
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  auto* tree = finder->GetInput() ? finder->GetInput()->As<TRectEntityQTree>() : nullptr;
  const double t = finder->Tolerance;
  // Written as a negation so that a tolerance that is not a number is turned away along with zero
  // and negative ones.
  if (!tree || !(t > 0)) return;
  const double x = finder->X, y = finder->Y;
  TQTreeWalker walker;
  for (TElement* e = walker.First(tree, x, y, x, y, t); e; e = walker.Next()) {
    // The tree gives candidates for the search rectangle; IsHit decides on the element itself, and
    // IndexOf keeps one from being listed twice.
    auto* r = e->As<TRectEntity>();
    if (r && list->IndexOf(r) < 0 && r->IsHit(x, y, t)) list->SetNextElement(r);
  }
}

// Sets both permissions from one answer: a line that may not be deleted may not be reshaped
// either. New lines, and editors without the tool, are free.
void TPolyElementEditor::EvaluateAllowDelete() {
  FreeToDelete = true;
  FreeToChangeGeometry = true;
  TBooleanTool* tool = GetAllowDeleteTool();
  if (GetNewObject() || !tool) return;
  tool->SetInput(Working());
  tool->DoIt();
  FreeToDelete = tool->Result;
  FreeToChangeGeometry = tool->Result;
}

void TPolyElementEditor::EvaluateAllowChangeGeometry() {
  // Relies on EvaluateAllowDelete having run just before: when deleting is refused, the refusal to
  // reshape it set must stand, and the second tool is not asked.
  if (!FreeToDelete) return;
  FreeToChangeGeometry = true;
  TBooleanTool* tool = GetAllowChangeGeometryTool();
  if (GetNewObject() || !tool) return;
  tool->SetInput(Working());
  tool->DoIt();
  FreeToChangeGeometry = tool->Result;
}

void TPolyElementEditor::SelectionDone(TFenraMessage*& msg, bool& handled) {
  const int32_t self = HandleOf(this);
  // A line of the editor's own (a new one left empty) goes with the pick.
  ElementRef<TPolyElement> before(Working());
  TGraphicEditor::SelectionDone(msg, handled);
  if (ElementByHandle(self) != this) return;
  if (TPolyElement* old = before.get(); old != Working()) ReleaseChild(old);
  TElement* held = HeldElement();
  // Nothing was picked, or the input is not the held object: the state of the edit is left as it
  // is.
  if (!held || GetInput() != held) return;
  DrawEdited();
  edited_ = nullptr;
  // A picked feature brings its geometry along as the working line; a bare line is itself the
  // output and has no feature.
  if (auto* feature = held->As<TGeometryElement>()) SetEditedElement(feature);
  else SetOutput(held->As<TPolyElement>());
  AtStart = false;
  Modified = false;
  Reversed = false;
  // The line is still unchanged here, so this copy is the one a cancelled edit returns to.
  SaveGeometry();
  EvaluateAllowDelete();
  EvaluateAllowChangeGeometry();
  DrawEdited();
}

void TPolyElementEditor::Activate() {
  const int32_t self = HandleOf(this);
  // What belongs to the object being let go of is no longer edited.
  if (HeldElement()) {
    TPolyElement* w = Working();
    // The line may be the held object, a part of it, or simply not the editor's own. SetOutput is
    // used instead of SetWorking because nothing may be released here.
    if (w && (w == HeldElement() || w->IsOwnedBy(HeldElement()) || !w->IsOwnedBy(this))) SetOutput(nullptr);
    if (GetEditedElement() == HeldElement()) edited_ = nullptr;
  }
  snapCircle_.Forget();
  AtStart = false;
  RingClosable = false;
  DragStarted = false;
  FreeToDelete = true;
  FreeToChangeGeometry = true;
  TGraphicEditor::Activate();
  if (ElementByHandle(self) != this) return;
  SetActive(true);
}

// Messages run before the overlay comes off: a waiting OnReView draws it once more, and after the
// removal that would leave it on the map.
void TPolyElementEditor::Deactivate() {
  const int32_t self = HandleOf(this);
  SetActive(false);
  if (TPointLineSnapTool* s = GetSnapTool()) s->SetFrameQT(nullptr);
  if (!ProcessPending(1)) return;
  if (Working()) DrawEdited();
  if (ElementByHandle(self) == this) TGraphicEditor::Deactivate();
}

bool TPolyElementEditor::CanCloseActive() { return EditState != 0 && CancelEdit(); }

void TPolyElementEditor::OnReView(TFenraMessage*&, bool& handled) {
  handled = true;
  if (!ProcessPending(1)) return;
  // The redrawn window no longer shows the circle or the overlay. The circle is forgotten, not
  // erased, and the overlay drawn once.
  snapCircle_.Forget();
  DrawEdited();
}

void TPolyElementEditor::AnnounceChange() {
  PostToOwners(this, MessageCode::RedrawRegion, Working());
  ProcessPending(2);
}

// The copy gets the present vertices of the working line. The result is owned: a caller that keeps
// the line must release it, as ShowObjectDialog does, or it is freed with the holder.
Owned<TElement> TPolyElementEditor::WorkingCopy() {
  TPolyElement* w = Working();
  if (!w) return nullptr;
  Owned<TElement> copy = CopyElement(w);
  auto* line = copy ? copy->As<TPolyElement>() : nullptr;
  if (!line) return nullptr;
  while (line->GetCoordsCount() > 0) line->DeleteCoord(line->GetCoordsCount() - 1);
  line->AppendCoords(w, true);
  line->RecalculateBoundsFromCoords();
  return copy;
}

void TPolyElementEditor::DrawEdited() {
  TPolyElement* w = Working();
  if (!w || w->GetCoordsCount() < 2) return;
  TOverlayDrawing drawing(this, Color, 3);
  if (TDevice* d = drawing.Device()) d->Polyline(w);
}

// keepEdited leaves the feature in place, so that a new outline can be drawn for it. The old
// overlay comes off first, while its line still exists.
void TPolyElementEditor::StartNewLine(bool keepEdited) {
  if (Working()) DrawEdited();
  if (!keepEdited) SetEditedElement(nullptr);
  // The fresh line has no owner, so SetWorking makes it a child of the editor.
  SetWorking(new TPolyLineElement());
  CurrentIndex = -1;
  HitIndex = -1;
}

// Three vertices are needed for a polygon; two are drawn as a line, and with fewer just the
// markers appear.
void TPolyElementEditor::DrawOutline(bool polygon) {
  TPolyElement* w = Working();
  if (!w) return;
  TOverlayDrawing drawing(this, Color, 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  const int n = w->GetCoordsCount();
  if (polygon && n >= 3) d->Polygon(w);
  else if (n >= 2) d->Polyline(w);
  DrawMarkers(drawing);
}

void TPolyElementEditor::DrawSquareMarker(TOverlayDrawing& drawing, double halfPixels, double x, double y) {
  drawing.Square(x, y, halfPixels);
}

// The picture depends on CurrentIndex, AtStart and RingClosable as well as on the vertices. Each
// of them may change only between taking the overlay off and drawing it again, or parts of the old
// markers stay behind.
void TPolyElementEditor::DrawMarkers(TOverlayDrawing& drawing) {
  TPolyElement* w = Working();
  TDevice* d = drawing.Device();
  if (!w || !d) return;
  std::vector<TPointRec> gathered;
  const std::span<const TPointRec> pts = PointsOf(w, gathered);
  const int n = static_cast<int>(pts.size());
  // The squares differ by size: each vertex has the plain one, the current vertex a second one
  // inside it, and the growing end a larger one around it.
  drawing.Squares(pts, kMarker);
  if (CurrentIndex >= 0 && CurrentIndex < n)
    DrawSquareMarker(drawing, kMarker - 1, pts[CurrentIndex].X, pts[CurrentIndex].Y);
  if (n == 0) return;
  const TPointRec& end = pts[AtStart ? 0 : n - 1];
  DrawSquareMarker(drawing, kMarker + 2, end.X, end.Y);
  if (RingClosable) DrawRingCross(drawing, end.X, end.Y);
}

void TPolyElementEditor::DrawRingCross(TOverlayDrawing& drawing, double x, double y) {
  TDevice* d = drawing.Device();
  if (!d) return;
  // The arms reach twice as far as the square of the growing end, so the cross stands out around
  // it.
  const double s = drawing.Pixels(2 * (kMarker + 2));
  d->MoveTo(x - s, y - s);
  d->LineTo(x + s, y + s);
  d->MoveTo(x - s, y + s);
  d->LineTo(x + s, y - s);
}

// Shows the object dialog, hands it the permissions and the state of the edit, and then carries
// out the result the user chose.
void TPolyElementEditor::ShowObjectDialog() {
  TFenraDialog* dialog = GetDialog();
  if (!dialog) return;
  const int32_t self = HandleOf(this);
  dialog->SetCaption(GetNewObject() ? "Nová linie" : "Stará linie");
  dialog->SetInput(GetEditedElement() ? static_cast<TElement*>(GetEditedElement()) : Working());
  PlaceDialogAtMouse(dialog);
  const ElementClass& cls = dialog->ClassType();
  // Dialogs differ in their properties, so each is looked up by name and passed on only where the
  // dialog has it.
  if (const PropInfo* p = cls.FindProp("SnapTool")) {
    PropValue v;
    v.Obj = GetSnapTool();
    p->Set(*dialog, v);
  }
  if (cls.FindProp("FreeToDelete")) dialog->SetPropertyBoolean("FreeToDelete", FreeToDelete);
  if (cls.FindProp("FreeToChangeGeometry")) dialog->SetPropertyBoolean("FreeToChangeGeometry", FreeToChangeGeometry);
  if (cls.FindProp("AllowSwapDirection")) dialog->SetPropertyBoolean("AllowSwapDirection", AllowSwapDirection);
  dialog->Modified = Modified;
  dialog->DoIt();
  // The dialog lets messages run, and one of them may have freed the editor or exchanged the
  // dialog. Neither is touched then.
  if (ElementByHandle(self) != this || GetDialog() != dialog) return;
  dialog->RunStatusScript();
  // Changes made in the dialog count as changes of the line; this must be read before the result
  // is handled, since CancelEdit and the step to the next line depend on it.
  Modified = dialog->Modified;
  TakeDialogOutput(dialog);
  switch (dialog->Result) {
    case kResultOK: FinishEdit(); break;
    case kLineResultDeleteLine:
      if (!Refuse(GetNewObject() || FreeToDelete, kCannotDelete)) DeleteObject();
      break;
    case kLineResultDeletePoint: DeleteCurrentVertex(); break;
    case kLineResultClose: CloseRing(); break;
    case kLineResultContinue: break;
    case kLineResultCreateCopy: {
      Owned<TElement> copy = WorkingCopy();
      auto* line = copy ? copy->As<TPolyElement>() : nullptr;
      if (!line) break;
      // Ownership passes to the feature or to SetWorking, so the holder must give the copy up or
      // it would be freed at the end of this case.
      copy.release();
      if (TGeometryElement* feature = GetEditedElement()) {
        // The output lets go of the old geometry before the feature exchanges it, then takes the
        // new one.
        SetOutput(nullptr);
        feature->SetGeometry(line);
        SetOutput(line);
      } else {
        SetWorking(line);
      }
      // The permissions were given for the former line, so they are asked again for the copy,
      // deleting first.
      EvaluateAllowDelete();
      EvaluateAllowChangeGeometry();
      break;
    }
    case kLineResultNext:
      // The step to the next line asks nothing, so it is taken only when no change could get lost.
      if (!Modified && !CanCreateNewObject) {
        FinishEdit();
        if (ElementByHandle(self) == this) EditNextFound();
      }
      break;
    case kLineResultSwap: SwapDirection(); break;
    // Other results, such as a dismissed dialog, count as a cancel, which asks first when the line
    // was modified.
    default: CancelEdit();
  }
}

// --- input ---

void TPolyElementEditor::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == 0 || !ModelPoint(e->X, e->Y)) return;
  if (Working()) HitTest();
  else SetCursorIndex(kCursorNone);
}

void TPolyElementEditor::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == 0) return;
  if (e->Button == 1 && EditState == 2) {
    ShowObjectDialog();
    return;
  }
  if (e->Button != 0) return;
  const int32_t self = HandleOf(this);
  // Taken where the press lands: a press without a move before it (a
  // tablet, a test) is no different from one after a move.
  if (ModelPoint(e->X, e->Y) && Working()) HitTest();
  if (CanSnap()) MoveSnapCircle(e->X, e->Y);
  if (ElementByHandle(self) != this) return;
  TPolyElement* w = Working();
  if (!w) return;
  // No part of the line was hit, so the press adds a point at X and Y, which HitTest may have
  // snapped already.
  if (HitIndex < 0) {
    if (Refuse(GetNewObject() || FreeToChangeGeometry, kCannotChange)) return;
    AddPoint();
    if (ElementByHandle(self) != this) return;
    Modified = true;
    ShowStatus();
    return;
  }
  // A press on a segment changes nothing yet: the vertex is inserted when a drag follows, in
  // BeginDrag. A press on the current vertex has nothing to select.
  if (HitOnBody || HitIndex == CurrentIndex) return;
  DrawEdited();
  CurrentIndex = HitIndex;
  // Pressing an end makes the line grow there: of five vertices, 0 sets AtStart and 4 clears it,
  // while an inner one leaves it.
  if (HitIndex == 0) AtStart = true;
  else if (HitIndex == w->GetCoordsCount() - 1) AtStart = false;
  DrawEdited();
}

void TPolyElementEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (EditState == 2 && CanSnap()) MoveSnapCircle(0, 0);
  (void)msg;
}

void TPolyElementEditor::OnStartDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  if (EditState == 0) return;
  // Only noted here. The permission is asked and the vertex chosen or inserted at the first
  // OnDragOver, so a drag that never moves changes nothing.
  DragStarted = true;
  dragRefused_ = false;
}

void TPolyElementEditor::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || EditState == 0) return;
  const int32_t self = HandleOf(this);
  try {
    if (DragStarted) {
      DragStarted = false;
      if (Working() && (HitIndex >= 0 || CurrentIndex >= 0))
        dragRefused_ = Refuse(GetNewObject() || FreeToChangeGeometry, kCannotChange);
      if (!dragRefused_) {
        DrawEdited();
        // Runs before ModelPoint below, so a vertex inserted into a segment starts at the place of
        // the press, not where the mouse has got to.
        BeginDrag();
        DrawEdited();
      }
    }
    TPolyElement* w = Working();
    if (!w || !ModelPoint(e->X, e->Y)) return;
    if (CanSnap()) {
      MoveSnapCircle(e->X, e->Y);
      switch (Snap()) {
        case 1: SetCursorIndex(kCursorSnapVertex); break;
        case 2: SetCursorIndex(kCursorSnapSegment); break;
        default: SetCursorIndex(kCursorVertex);
      }
      if (ElementByHandle(self) != this) return;
    }
    // The refusal is remembered for the whole drag, so the sound and the text come once and not
    // with every move.
    if (dragRefused_) return;
    DrawAroundVertex(CurrentIndex);
    // Cleared only after the old picture is off, because the cross is part of that picture.
    RingClosable = false;
    const int n = w->GetCoordsCount();
    if (n > 1 && (CurrentIndex == 0 || CurrentIndex == n - 1)) {
      // The end opposite the growing one: of five vertices growing at the end, it is 0. Dragging
      // that opposite end itself offers no ring, as the next condition compares it with
      // CurrentIndex.
      const int other = AtStart ? n - 1 : 0;
      if (other != CurrentIndex &&
          GeoMath::PointsNear(X, Y, w->GetCoordX(other), w->GetCoordY(other), 2 * PixelsToModel(GetDevice(), kMarker)))
        RingClosable = true;
    }
    // With no current vertex nothing moves, and the two drawings around this step cancel each
    // other.
    if (CurrentIndex >= 0 && CurrentIndex < n) {
      w->SetCoordX(CurrentIndex, X);
      w->SetCoordY(CurrentIndex, Y);
      Modified = true;
    }
    DrawAroundVertex(CurrentIndex);
    ShowStatus();
  } catch (const std::exception& ex) {
    Report(std::string("Měření: ") + ex.what());
  }
}

// A tablet sends model coordinates, so they go to X and Y without a projection, and there is no
// hit test: a point is added even on top of the line.
void TPolyElementEditor::OnExternalDeviceEvent(TFenraMessage*& msg, bool& handled) {
  handled = true;
  auto* e = msg ? msg->As<TFenraExternalDeviceEvent>() : nullptr;
  if (!e || EditState == 0) return;
  int32_t button = 0;
  double x = 0, y = 0;
  ReadTabletPoint(e->Values, button, x, y);
  switch (button) {
    case kTabletAdd: {
      // A puck read wrong is refused as a protected line is: no box for
      // every point it sends.
      if (Refuse(std::isfinite(x) && std::isfinite(y), kBadTabletPoint)) return;
      if (Working() && Refuse(GetNewObject() || FreeToChangeGeometry, kCannotChange)) return;
      X = x;
      Y = y;
      const int32_t snap = Snap();
      // Someone at a tablet may not watch the screen, so the two kinds of snapping are told apart
      // by sound.
      if (snap == 1) Desktop().Play(DesktopSound::Asterisk);
      else if (snap == 2) Desktop().Play(DesktopSound::Exclamation);
      if (!Working()) return;
      const int32_t self = HandleOf(this);
      AddPoint();
      if (ElementByHandle(self) == this) Modified = true;
      return;
    }
    case kTabletDeleteVertex:
      if (!Refuse(GetNewObject() || FreeToChangeGeometry, kCannotChange)) DeleteCurrentVertex();
      return;
    case kTabletDeleteLine:
      if (!Refuse(GetNewObject() || FreeToDelete, kCannotDelete)) DeleteObject();
      return;
    case kTabletFinish: FinishWithDialog(); return;
    default: return;
  }
}

void TPolyElementEditor::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* e = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  // Keys that are not used here stay unhandled and can go on to others.
  handled = false;
  if (!e) return;
  if (EditState == 2) KeyInEditing(e->Key, e->Shift, handled);
  else if (EditState == 1) KeyWaiting(e->Key, e->Shift, handled);
}

void TPolyElementEditor::KeyInEditing(uint16_t key, uint8_t shift, bool& handled) {
  const bool ctrl = (shift & ssCtrl) != 0;
  // The two snapping switches come before the check for vertices, so they work before the first
  // point is set.
  if (key == vk::Shift) {
    handled = true;
    if (TPointLineSnapTool* s = GetSnapTool()) s->SnapToLineBody = !s->SnapToLineBody;
    return;
  }
  if (key == vk::Space) {
    handled = true;
    if (TPointLineSnapTool* s = GetSnapTool()) s->SnapToLine = !s->SnapToLine;
    return;
  }
  TPolyElement* w = Working();
  if (!w || w->GetCoordsCount() < 1) return;
  const int32_t self = HandleOf(this);
  const bool mayChange = GetNewObject() || FreeToChangeGeometry;
  switch (key) {
    case vk::Back: {
      handled = true;
      const int n = w->GetCoordsCount();
      // The count is checked before the permission, so a key with nothing to delete makes no
      // refusal sound.
      if (n < 2 || Refuse(mayChange, kCannotChange)) return;
      DrawEdited();
      if (AtStart) {
        w->DeleteCoord(0);
        CurrentIndex = 0;
      } else {
        w->DeleteCoord(n - 1);
        // The vertex before the deleted one becomes the end and the current vertex: of five, 4
        // goes and 3 is current.
        CurrentIndex = n - 2;
      }
      Modified = true;
      DrawEdited();
      ShowStatus();
      return;
    }
    case vk::Tab:
      handled = true;
      // As with the dialog's step to the next line, a modified line is not left this way.
      if (Modified || CanCreateNewObject) return;
      FinishEdit();
      if (ElementByHandle(self) == this) EditNextFound();
      return;
    case vk::Return:
      if (!ctrl) return;
      handled = true;
      // Closing and reversing change the shape and need the permission; finishing alone does not.
      // With both keys the ring is closed first and then reversed.
      if ((shift & (ssShift | ssAlt)) && Refuse(mayChange, kCannotChange)) return;
      if (shift & ssShift) CloseRing();
      if (shift & ssAlt) SwapDirection();
      FinishWithDialog();
      return;
    case vk::Escape:
      handled = true;
      CancelEdit();
      return;
    case vk::Delete: {
      handled = true;
      if (ctrl) {
        if (Refuse(GetNewObject() || FreeToDelete, kCannotDelete)) return;
        DeleteObject();
        if (ElementByHandle(self) == this) ShowStatus();
        return;
      }
      const int n = w->GetCoordsCount();
      if (n < 2 || CurrentIndex < 0 || CurrentIndex >= n || Refuse(mayChange, kCannotChange)) return;
      DrawEdited();
      w->DeleteCoord(CurrentIndex);
      CurrentIndex = std::min(CurrentIndex, w->GetCoordsCount() - 1);
      Modified = true;
      DrawEdited();
      ShowStatus();
      return;
    }
    case kKeyR:
    case kKeyF3:
      handled = true;
      // A single drawing toggles the overlay: it hides one that is shown and brings back one that
      // is missing.
      DrawEdited();
      return;
    default: return;
  }
}

// In the waiting state Ctrl+Return finishes the line, and Escape lets go of it without the
// question CancelEdit asks.
void TPolyElementEditor::KeyWaiting(uint16_t key, uint8_t shift, bool& handled) {
  if (key == vk::Return && (shift & ssCtrl)) {
    handled = true;
    FinishWithDialog();
    return;
  }
  if (key != vk::Escape) return;
  handled = true;
  const int32_t self = HandleOf(this);
  DrawEdited();
  DropEdit();
  Modified = false;
  Reversed = false;
  Activate();
  if (ElementByHandle(self) == this) ProcessPending(2);
}

// ---------------------------------------------------------------------------
// TPolyLineEditor

SULKA_DEFINE_CLASS(TPolyLineEditor, "t_PolyEdit") {
  using C = TPolyLineEditor;
  b.Float<&C::GetLength>("Length").Never();
}

// An empty line is ready from the start, so the first press can add a point. The class is named
// because a virtual call in a constructor does not reach a derived class.
TPolyLineEditor::TPolyLineEditor() { TPolyLineEditor::StartNewObject(); }

double TPolyLineEditor::GetLength() const {
  const TPolyElement* w = Working();
  return w ? w->GetLength() : 0;
}

void TPolyLineEditor::StartNewObject() { StartNewLine(false); }

void TPolyLineEditor::DrawEdited() { DrawOutline(false); }

// Draws just what a move of one vertex changes, so dragging in a long line does not redraw it
// whole. Called before and after the move with the same index. An index outside the line falls
// back to the full overlay.
void TPolyLineEditor::DrawAroundVertex(int index) {
  TPolyElement* w = Working();
  if (!w) return;
  const int n = w->GetCoordsCount();
  if (index < 0 || index >= n) {
    DrawEdited();
    return;
  }
  TOverlayDrawing drawing(this, Color, 1);
  TDevice* d = drawing.Device();
  if (!d) return;
  // Thin exclusive-or lines are their segments one by one: the segments at
  // the vertex come and go on their own.
  if (n >= 2) {
    // The helper line is kept between calls, so that not every mouse move creates a new one.
    if (!piece_) piece_.reset(new TPolyLineElement());
    while (piece_->GetCoordsCount() > 0) piece_->DeleteCoord(piece_->GetCoordsCount() - 1);
    // The neighbours are cut off at the ends of the line: of six vertices, index 2 gives 1 to 3
    // and index 5 gives 4 to 5, a single segment.
    for (int i = std::max(0, index - 1); i <= std::min(n - 1, index + 1); ++i)
      piece_->AddXY(w->GetCoordX(i), w->GetCoordY(i));
    d->Polyline(piece_.get());
  }
  const double x = w->GetCoordX(index), y = w->GetCoordY(index);
  // These must be the same squares and cross that DrawMarkers gives this vertex, or the
  // exclusive-or would leave remains. The neighbours' markers do not move and are left alone.
  DrawSquareMarker(drawing, kMarker, x, y);
  if (index == CurrentIndex) DrawSquareMarker(drawing, kMarker - 1, x, y);
  if (index == GrowingEnd()) {
    DrawSquareMarker(drawing, kMarker + 2, x, y);
    if (RingClosable) DrawRingCross(drawing, x, y);
  }
}

// Dropping the end on the marked opposite end closes the ring by moving the growing end exactly
// onto it. No vertex is added: five stay five, with 4 on the place of 0.
void TPolyLineEditor::OnDragDrop(TFenraMessage*&, bool& handled) {
  handled = true;
  if (EditState == 0) return;
  try {
    if (CanSnap()) MoveSnapCircle(0, 0);
    TPolyElement* w = Working();
    if (!RingClosable || !w) return;
    const int n = w->GetCoordsCount();
    if (n < 2) return;
    const int end = AtStart ? 0 : n - 1;
    const int other = AtStart ? n - 1 : 0;
    DrawEdited();
    w->SetCoordX(end, w->GetCoordX(other));
    w->SetCoordY(end, w->GetCoordY(other));
    // Cleared between the two drawings: the first still takes the cross off, the second draws the
    // ring without it.
    RingClosable = false;
    DrawEdited();
  } catch (const std::exception& ex) {
    Report(std::string("Měření: ") + ex.what());
  }
}

// ---------------------------------------------------------------------------
// TShapeEditor

SULKA_DEFINE_CLASS(TShapeEditor, "t_PolyEdit") {
  using C = TShapeEditor;
  b.Float<&C::GetLength>("Length").Never();
  b.Float<&C::GetArea>("Area").Never();
}

TShapeEditor::TShapeEditor() { TShapeEditor::StartNewObject(); }

double TShapeEditor::GetLength() const {
  const TPolyElement* w = Working();
  return w ? w->GetLength() : 0;
}

double TShapeEditor::GetArea() const { return RingArea(Working()); }

// The edited feature stays: the outline may be drawn anew for it.
void TShapeEditor::StartNewObject() { StartNewLine(true); }

void TShapeEditor::DrawEdited() { DrawOutline(true); }

// The outline is handed over closed, its last vertex on its first: whoever
// stores or draws it as a line gets the edge back to the start that the
// polygon of the overlay showed.
void TShapeEditor::FinishEdit() {
  if (TPolyElement* w = Working(); w && w->GetCoordsCount() >= 3) {
    const int last = w->GetCoordsCount() - 1;
    // Compared exactly, so an outline that already ends on its start gets no second closing
    // vertex. An open triangle goes from three vertices to four.
    if (w->GetCoordX(last) != w->GetCoordX(0) || w->GetCoordY(last) != w->GetCoordY(0)) CloseRing();
  }
  // Runs after the closing, so the store tool receives the closed outline.
  TPolyElementEditor::FinishEdit();
}

void RegisterPolyEditorModule() {
  RegisterElementClass(TPolyLineEditor::StaticClass());
  RegisterElementClass(TShapeEditor::StaticClass());
}

}  // namespace sulka
