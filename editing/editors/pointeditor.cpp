/*
 * Lets the user place new points in a layer and move, turn, edit or delete those already there.
 * Activation finds the layer and builds a search tree over it; mouse moves look up the point under
 * the cursor, a press takes that point or makes a new one, dragging moves it, and a drop or
 * release leads to Finish, which stores, deletes, turns or puts back the point. While in edit an
 * existing point is detached from its containers and held in edited_, with saved values for
 * undoing. Dialogs, scripts and message pumping can end the editor, so handles are compared after
 * them before members are touched.
 */
#include "editing/editors/pointeditor.h"

#include <cmath>
#include <exception>
#include <string>

#include "core/base/fileio.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "editing/editors/levelscript.h"
#include "editing/editors/mouseof.h"
#include "editing/editors/overlay.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/blockinterprets.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"
#include "render/drawing/strokefont.h"
#include "shell/fenradialog.h"
#include "ui/desktop.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_PointEditor";

// The cursors, in the order they are registered.
constexpr int32_t kCursorNew = 0;
constexpr int32_t kCursorOld = 1;
constexpr int32_t kCursorNewMove = 2;
constexpr int32_t kCursorOldMove = 3;

// In the not ready state presses, releases and tablet clicks are ignored; in the turning state
// mouse moves change the angle instead of looking for points.
constexpr int32_t kPointStateNotReady = 0;
constexpr int32_t kPointStatePlacing = 1;
constexpr int32_t kStateTurning = 4;

// Dialog results handled by Finish beside kResultOK; a result it does not know puts the point
// back.
constexpr int32_t kPointResultDelete = 3;
constexpr int32_t kResultTurn = 4;

constexpr uint8_t kPointLeft = 0;
constexpr uint8_t kPointRight = 1;
constexpr int32_t kTabletClick = 1;

constexpr double kPointQuarterTurn = 1.5707963267948966;

const char* const kPointBadTabletPoint = "Bod z tabletu nemá platné souřadnice.";

bool ShiftHeld(const TFenraMouseEvent* e) { return e && (e->Shift & ssShift) != 0; }

}  // namespace

// The two names go through setters that do work: one creates the drawing object, the other may run
// the layer script.
SULKA_DEFINE_CLASS(TPointEditor, kUnit) {
  using C = TPointEditor;
  b.String<&C::GetInterpretName, &C::SetInterpretName>("InterpretName");
  b.String<&C::GetLevelName, &C::SetLevelName>("LevelName");
  b.Integer<&C::PixelTolerance, &C::PixelTolerance>("PixelTolerance");
}

std::string TPointEditor::GetInterpretName() const {
  TInterpret* in = GetInterpret();
  return in ? in->GetName() : std::string();
}

void TPointEditor::SetInterpretName(const std::string& name) {
  // The former interpret goes first, so an empty or unknown name leaves the editor with none.
  SetInterpret(nullptr);
  if (name.empty()) return;
  const ElementClass* cls = FindElementClass(name);
  if (!cls || !cls->InheritsFrom(TInterpret::StaticClass())) {
    // Without an interpret the edited point is not drawn; the editor works.
    Report(GetName() + ": třída kreslení bodu " + name + " neexistuje.", MsgKind::Warning);
    return;
  }
  TElement* made = cls->Create();
  auto* in = made ? made->As<TInterpret>() : nullptr;
  if (!in) {
    if (made) made->Free();
    return;
  }
  // The class name becomes the object's own name, which is what GetInterpretName reads back.
  in->SetName(name);
  SetInterpret(in);
}

void TPointEditor::SetLevelName(const std::string& line) {
  levelName_ = line;
  // An object file names the layer before the project's data are there:
  // the activation looks it up.
  if (AssigningFromObjectFile()) return;
  // Outside object file loading the line runs at once; an empty line clears the layer.
  level_ = line.empty() ? nullptr : RunLevelScript(line);
}

// The order must match the kCursor constants: POINTOLDMOVE is registered fourth and is used as
// index 3, kCursorOldMove.
void TPointEditor::RegisterCursors() {
  SetNextCursorName("POINTNEW");
  SetNextCursorName("POINTOLD");
  SetNextCursorName("POINTNEWMOVE");
  SetNextCursorName("POINTOLDMOVE");
}

TGeometryElement* TPointEditor::EditedPoint() const { return edited_.get(); }

TGeometry* TPointEditor::PointGeometry(TGeometryElement* point) { return point ? point->GetGeometry() : nullptr; }

// Converts a page position into the members X and Y, which the other methods read as the current
// point. Without a device or projection it returns false and X and Y keep their last values.
bool TPointEditor::ModelPoint(int32_t px, int32_t py) {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return false;
  p->PageToModelPoint(px, py, X, Y);
  return true;
}

void TPointEditor::Activate() {
  const int32_t self = HandleOf(this);
  // The script runs here even if SetLevelName ran it before, since a name read from an object file
  // was only remembered.
  level_ = levelName_.empty() ? nullptr : RunLevelScript(levelName_);
  if (ElementByHandle(self) != this) return;
  if (!level_.get()) {
    ReportMissingLevel(levelName_);
    return;
  }
  {
    // The editor stays not ready while the tree is built, so a press or release arriving meanwhile
    // does nothing. Placing is set only by Leave at the end, after the early returns.
    EditStep step(*this, kPointStateNotReady);
    // A point still held from before (the tool was put away while turning
    // it) goes back as it was.
    PutBackEdited(true);
    if (ElementByHandle(self) != this) return;
    // An editor that is already active and has a tree keeps it; otherwise the tree is built anew
    // from the layer.
    if (!GetActive() || !levelTree_.get()) {
      StartProgress("Příprava vrstev...", 0, 0);
      if (TRectEntityQTree* old = levelTree_.get()) {
        // The reference is cleared before the old tree is freed, so nothing finds it through the
        // member.
        levelTree_ = nullptr;
        FreeElement(old);
      }
      auto* tree = new TRectEntityQTree();
      tree->SetName("LEVEL QT");
      SetNextElement(tree);
      levelTree_ = tree;
      Owned<TAddEntityToQTree> build(new TAddEntityToQTree());
      build->SetInput(level_.get());
      build->SetOutput(tree);
      build->DoIt();
      if (ElementByHandle(self) != this) return;
      // The member is read again because the build may have run other code that dropped the tree.
      if (TRectEntityQTree* built = levelTree_.get()) built->PrepareWalks();
      EndProgress();
    }
    // FindUnderMouse gives up on a busy finder, so a flag left set would stop existing points from
    // being found.
    GetPointFinder()->SetBusy(false);
    TGraphicEditor::Activate();
    if (ElementByHandle(self) != this) return;
    step.Leave(kPointStatePlacing);
  }
  SetHighActivity(false);
}

void TPointEditor::FindUnderMouse() {
  // Cleared first, so a miss, a missing tree or a busy finder leaves no earlier hit for Press to
  // take.
  found_ = nullptr;
  TFindRectEntityInQTreeByXY* finder = GetPointFinder();
  TRectEntityQTree* tree = levelTree_.get();
  if (!tree || finder->GetBusy()) return;
  finder->SetInput(tree);
  finder->X = X;
  finder->Y = Y;
  // The tolerance is set in pixels and converted to model units, so the reach on screen stays the
  // same at different zooms. A negative setting counts as 0.
  finder->Tolerance = PixelsToModel(GetDevice(), std::max(0, PixelTolerance));
  finder->DoIt();
  TElement* hit = finder->GetOutput();
  finder->SetOutput(nullptr);
  if (hit && hit->As<TGeometryElement>()) found_ = hit;
}

void TPointEditor::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !ModelPoint(e->X, e->Y)) return;
  if (EditState == kPointStatePlacing) {
    // FindUnderMouse would clear the hit before noticing the busy finder; returning here keeps the
    // last hit and its cursor.
    if (GetPointFinder()->GetBusy()) return;
    FindUnderMouse();
    SetCursorIndex(found_.get() ? kCursorOld : kCursorNew);
  } else if (EditState == kStateTurning) {
    targetX_ = X;
    targetY_ = Y;
    TurnToTarget();
  }
}

void TPointEditor::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !ModelPoint(e->X, e->Y)) return;
  Press(e->Button);
}

// Takes the hit of the last FindUnderMouse into edit, or makes a new point at X, Y when there is
// none. The right button only opens the attribute dialog. A press during turning is ignored
// because the release that follows it ends the turning.
void TPointEditor::Press(uint8_t button) {
  if (EditState == kPointStateNotReady || EditState == kStateTurning || GetZeroActivity()) return;
  if (button != kPointLeft && button != kPointRight) return;
  // A point still in edit (a drop that did not finish it) is settled
  // before another is taken.
  if (edited_.get()) return;
  SetHighActivity(true);
  saved_ = false;
  if (button == kPointRight) {
    DefaultAttributes();
    SetHighActivity(false);
    return;
  }
  const int32_t self = HandleOf(this);
  // The release can arrive while the press is still inside a dialog call. With busy_ set, Release
  // only notes it and its silent flag, and the end of this method carries it out.
  busy_ = true;
  TElement* found = found_.get();
  SetInput(found);
  try {
    if (found) TakeExisting(found->As<TGeometryElement>());
    else TakeNew();
  } catch (...) {
    // A failed press leaves no release waiting for it.
    if (ElementByHandle(self) == this) busy_ = releaseWaiting_ = false;
    throw;
  }
  if (ElementByHandle(self) != this) return;
  // Nothing is in edit when the dialog made no feature or the found point has no geometry.
  if (TGeometryElement* point = edited_.get()) {
    if (TInterpret* in = GetInterpret()) in->SetInput(point);
    DrawEdited();
  }
  busy_ = false;
  if (releaseWaiting_) {
    releaseWaiting_ = false;
    Release(releaseSilent_);
  }
}

// Shows the dialog over a temporary point at X, Y, so that attributes can be set without putting a
// point in the layer. Both the temporary point and the dialog's output are freed afterwards unless
// something owns them.
void TPointEditor::DefaultAttributes() {
  TFenraDialog* dialog = GetDialog();
  if (!dialog) return;
  const int32_t self = HandleOf(this);
  const int32_t dialogHandle = HandleOf(dialog);
  auto* temp = new TPointElement();
  temp->SetMinX(X);
  temp->SetMinY(Y);
  // The handle tells after the dialog whether the temporary point still exists; the bare pointer
  // could not.
  const int32_t tempHandle = HandleOf(temp);
  dialog->SetCaption("Vlastnost bodu");
  dialog->DontShowForm = false;
  PlaceDialogAtMouse(dialog);
  dialog->SetInput(temp);
  dialog->SetOutput(nullptr);
  try {
    dialog->DoIt();
  } catch (...) {
    if (ElementByHandle(dialogHandle) == dialog) dialog->SetInput(nullptr);
    if (TElement* t = ElementByHandle(tempHandle); t && t->GetOwnersCount() == 0) t->Free();
    throw;
  }
  if (ElementByHandle(self) != this) return;
  if (ElementByHandle(dialogHandle) == dialog) {
    TElement* out = dialog->GetOutput();
    dialog->SetInput(nullptr);
    dialog->SetOutput(nullptr);
    // The output may be the temporary point itself, which is freed below, so it is skipped here to
    // avoid freeing it twice.
    if (out && out != temp && out->GetOwnersCount() == 0) out->Free();
  }
  if (TElement* t = ElementByHandle(tempHandle); t && t->GetOwnersCount() == 0) t->Free();
}

// Makes the point to edit from a bare geometry at X, Y. With a dialog, the dialog turns it into a
// feature without showing its form; without one it is wrapped in a block point. It enters the
// layer only in Store.
void TPointEditor::TakeNew() {
  isNew_ = true;
  // A new point has no former containers, and places left from an earlier edit would make Store
  // put it into them.
  places_.clear();
  auto* bare = new TPointElement();
  bare->SetMinX(X);
  bare->SetMinY(Y);
  const int32_t bareHandle = HandleOf(bare);
  // The bare point is freed unless a feature took it.
  auto dropBare = [bareHandle] {
    if (TElement* b = ElementByHandle(bareHandle); b && b->GetOwnersCount() == 0) b->Free();
  };
  TGeometryElement* made = nullptr;
  if (TFenraDialog* dialog = GetDialog()) {
    const int32_t self = HandleOf(this);
    const int32_t dialogHandle = HandleOf(dialog);
    dialog->SetInput(bare);
    dialog->SetOutput(nullptr);
    dialog->DontShowForm = true;
    try {
      dialog->DoIt();
    } catch (...) {
      dropBare();
      throw;
    }
    if (ElementByHandle(self) != this || ElementByHandle(dialogHandle) != dialog) {
      dropBare();
      return;
    }
    TElement* out = dialog->GetOutput();
    dialog->SetInput(nullptr);
    dialog->SetOutput(nullptr);
    made = out ? out->As<TGeometryElement>() : nullptr;
    if (!made) {
      // The dialog made no feature of the point: nothing to edit.
      if (out && out->GetOwnersCount() == 0 && HandleOf(out) != bareHandle) out->Free();
      dropBare();
      return;
    }
    // Does nothing when the new feature owns the bare point as its geometry.
    dropBare();
  } else {
    // Without a dialog the point becomes a block point of the layer.
    auto* point = new TMavelPointElement();
    point->SetGeometry(bare);
    made = point;
  }
  SetNextElement(made);
  edited_ = made;
  SetOutput(made);
}

// Takes a point out of its containers into edit and remembers where it stood. A point without
// geometry is left alone, and edited_ stays empty.
void TPointEditor::TakeExisting(TGeometryElement* point) {
  isNew_ = false;
  TGeometry* g = PointGeometry(point);
  if (!point || !g) return;
  // Store needs these places to return the point to the same containers.
  places_ = DetachFromOwners(point);
  SetNextElement(point);
  edited_ = point;
  SetOutput(point);
  // Position and angle serve twice: PutBackEdited restores them, and AnnounceOldPlace compares
  // them to see whether the point changed.
  savedX_ = g->GetX();
  savedY_ = g->GetY();
  savedAngle_ = g->Angle;
  saved_ = true;
  // The map picture already shows the point, so that drawing is covered before Press draws the
  // reversible one over it.
  PaintOut(point);
}

// Draws the point once in copy mode with its Barva property set to 0. The real value is put back
// on both paths, since a throw would otherwise leave the stored attribute changed.
void TPointEditor::PaintOut(TGeometryElement* point) {
  const int32_t barva = point->GetPropertyInteger("Barva");
  point->SetPropertyInteger("Barva", 0);
  try {
    DrawPoint(point, false);
  } catch (...) {
    point->SetPropertyInteger("Barva", barva);
    throw;
  }
  point->SetPropertyInteger("Barva", barva);
}

void TPointEditor::DrawPoint(TGeometryElement* point, bool reversible) {
  TInterpret* in = GetInterpret();
  // drawing_ keeps a drawing from starting inside another; Destroying also sets it to stop drawing
  // altogether.
  if (!in || !point || !GetDevice() || drawing_) return;
  if (!fontsReported_ && in->As<TInterpretMavBodu>()) {
    std::string bytes;
    if (!ReadFileBytes(ServiceFile("Fonty.txt"), bytes)) {
      // Set with the first warning, so a missing list is not reported again at each redraw.
      fontsReported_ = true;
      Report(GetName() + ": chybí seznam značkových písem \"Fonty.txt\", body se kreslí bez značek.",
             MsgKind::Warning);
    }
  }
  drawing_ = true;
  const int32_t self = HandleOf(this);
  try {
    // In pmNotXor mode drawing the same shape twice restores the picture, which is how the edited
    // point is erased. pmCopy overwrites and cannot be undone that way.
    TOverlayDrawing overlay(this, 0, 1, TPenStyle::psSolid, reversible ? TPenMode::pmNotXor : TPenMode::pmCopy);
    if (TDevice* d = overlay.Device()) {
      in->SetInput(point);
      in->Start(d);
      in->DoIt();
      in->Finish();
    }
  } catch (const std::exception& ex) {
    // A point that cannot be drawn is still edited; the picture stays.
    PostText(this, MessageCode::ProtocolText, ex.what());
  }
  if (ElementByHandle(self) == this) drawing_ = false;
}

// Works as a toggle: one call shows the point, the next with the same position and angle erases
// it. Calls around a change must therefore come in pairs, the first before the geometry changes.
void TPointEditor::DrawEdited() { DrawPoint(edited_.get(), true); }

void TPointEditor::OnResize(TFenraMessage*&, bool& handled) {
  handled = true;
  DrawEdited();
}

void TPointEditor::MoveEditedTo(double x, double y) {
  TGeometry* g = PointGeometry(edited_.get());
  if (!g) return;
  g->SetMinX(x);
  g->SetMinY(y);
}

void TPointEditor::OnStartDrag(TFenraMessage*&, bool& handled) {
  handled = true;
  if (!edited_.get()) return;
  // The cursor shows whether a new or an existing point is being dragged; the drop sets the
  // matching resting cursor.
  SetCursorIndex(isNew_ ? kCursorNewMove : kCursorOldMove);
}

void TPointEditor::OnDragOver(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || busy_ || drawing_ || !edited_.get()) return;
  const int32_t self = HandleOf(this);
  // Waiting messages are handled before the point is redrawn. They may finish the edit or end the
  // editor, so both are tested again before going on.
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this || !edited_.get() || !ModelPoint(e->X, e->Y)) return;
  // For a point dragged from x 10 to x 12, the first call erases it at 10 and the second shows it
  // at 12. Moving before the first call would leave the image at 10 behind.
  DrawEdited();
  MoveEditedTo(X, Y);
  DrawEdited();
}

void TPointEditor::OnDragDrop(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || !edited_.get() || EditState == kStateTurning) return;
  const int32_t self = HandleOf(this);
  SetCursorIndex(isNew_ ? kCursorNew : kCursorOld);
  if (ElementByHandle(self) != this) return;
  if (ModelPoint(e->X, e->Y)) {
    DrawEdited();
    MoveEditedTo(X, Y);
    DrawEdited();
  }
  // Holding Shift finishes without showing the dialog.
  Finish(ShiftHeld(e));
  if (ElementByHandle(self) == this) SetHighActivity(false);
}

void TPointEditor::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseOf(msg);
  if (!e || e->Button != kPointLeft) return;
  // A failed conversion does not stop the release; it goes on with the last X and Y so the edit
  // can still end.
  ModelPoint(e->X, e->Y);
  Release(ShiftHeld(e));
}

// Ends a press, by mouse or tablet. It finishes the edit unless the dialog asks for an angle; then
// the point stays in edit, moves turn it, and the next release finishes it.
void TPointEditor::Release(bool silent) {
  if (EditState == kPointStateNotReady) return;
  if (GetZeroActivity() && !GetHighActivity()) return;
  if (busy_) {
    releaseWaiting_ = true;
    releaseSilent_ = silent;
    return;
  }
  const int32_t self = HandleOf(this);
  if (EditState == kStateTurning) {
    // The state is reset before Finish, because Finish may choose turning again and that must
    // last.
    EditState = kPointStatePlacing;
    Finish(silent);
  } else if (edited_.get()) {
    if (TFenraDialog* dialog = GetDialog()) {
      const int32_t dialogHandle = HandleOf(dialog);
      // The dialog runs without its form here, only so that its AngleChange property can be read
      // for this point.
      dialog->DontShowForm = true;
      dialog->SetInput(edited_.get());
      dialog->DoIt();
      if (ElementByHandle(self) != this) return;
      if (ElementByHandle(dialogHandle) == dialog) {
        // The point is the editor's: the dialog only looked at it.
        dialog->SetInput(nullptr);
        dialog->SetOutput(nullptr);
      }
      if (DialogWantsAngle()) {
        EditState = kStateTurning;
        targetX_ = X;
        targetY_ = Y;
      } else {
        Finish(silent);
      }
    } else {
      Finish(silent);
    }
  } else {
    Finish(silent);
  }
  if (ElementByHandle(self) == this) SetHighActivity(false);
}

// The property is optional: a dialog without it never starts turning.
bool TPointEditor::DialogWantsAngle() {
  TFenraDialog* dialog = GetDialog();
  if (!dialog || !dialog->HasProperty("AngleChange")) return false;
  return dialog->GetPropertyBoolean("AngleChange");
}

// Turns the edited point towards the target, erasing it at the old angle and showing it at the new
// one.
void TPointEditor::TurnToTarget() {
  TGeometry* g = PointGeometry(edited_.get());
  if (!g || busy_ || drawing_) return;
  DrawEdited();
  double distance = 0, angle = 0;
  GeoMath::PolarDiff({g->GetX(), g->GetY()}, {targetX_, targetY_}, distance, angle);
  // The stored angle is the direction to the target less a quarter turn, without wrapping: a
  // direction of 0 gives about -1.571, and one of 3.142 gives about 1.571.
  g->Angle = angle - kPointQuarterTurn;
  DrawEdited();
}

// Runs the dialog for the edited point and acts on its result. After a turn result the point stays
// in edit; the other results let go of it.
void TPointEditor::Finish(bool silent) {
  const int32_t self = HandleOf(this);
  TGeometryElement* point = edited_.get();
  if (!point) {
    DrawEdited();
    return;
  }
  // The result stays OK without a dialog or when silent, so the point is then stored whatever the
  // dialog's Result holds.
  int32_t result = kResultOK;
  if (TFenraDialog* dialog = GetDialog()) {
    const int32_t dialogHandle = HandleOf(dialog);
    dialog->SetCaption(isNew_ ? "Nový" : "Starý");
    dialog->SetInput(point);
    dialog->DontShowForm = silent;
    if (!silent) PlaceDialogAtMouse(dialog);
    dialog->DoIt();
    if (ElementByHandle(self) != this) return;
    if (ElementByHandle(dialogHandle) == dialog) {
      if (!silent) result = dialog->Result;
      dialog->SetInput(nullptr);
      dialog->SetOutput(nullptr);
    }
    // Read again because code run by the dialog may have ended this edit.
    point = edited_.get();
    if (!point) return;
  }
  // Erases the reversible drawing while the point still exists and before its geometry is put
  // back.
  DrawEdited();
  switch (result) {
    case kResultOK: Store(point, true); break;
    case kPointResultDelete:
      // A new point was never in the layer; an existing one was taken out
      // of it at the press and now goes for good.
      edited_ = nullptr;
      SetOutput(nullptr);
      places_.clear();
      FreeElement(point);
      // Deleting a new point changes nothing in the map, so only an existing one asks for a redraw
      // and marks the project modified.
      if (!isNew_) {
        PostToOwners(this, MessageCode::Redraw, nullptr);
        PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
      }
      break;
    case kResultTurn:
      EditState = kStateTurning;
      targetX_ = X;
      targetY_ = Y;
      // Shows the point again after the erasing above, so that the first TurnToTarget has an image
      // to erase.
      DrawEdited();
      return;
    default: PutBackEdited(true); break;
  }
  if (ElementByHandle(self) != this) return;
  LetGo();
}

// Puts the edited point into the layer and the search tree and ends its edit. Without announce no
// messages are posted or pumped, which Destroying relies on.
void TPointEditor::Store(TGeometryElement* point, bool announce) {
  TEntity* layer = level_.get();
  if (!layer) {
    // The layer went meanwhile: the point stays out of the map.
    ReportMissingLevel(levelName_);
    edited_ = nullptr;
    SetOutput(nullptr);
    FreeElement(point);
    return;
  }
  // An existing point goes back where it stood, in its layer and in every
  // other container (a block register keeps its attribute row through it).
  ReturnToContainers(point, places_);
  places_.clear();
  KeepInLayer(layer, point);
  if (TRectEntityQTree* tree = levelTree_.get()) {
    // The point may have moved, so it leaves its old cells before it is added by its present
    // position; otherwise a search could still find it at the old place.
    RemoveFromQTreeCells(point);
    tree->AddElement(point);
  }
  edited_ = nullptr;
  SetOutput(nullptr);
  SetElementToRemove(point);
  if (!announce) return;
  if (TDevice* d = GetDevice())
    if (const TDevicePen* pen = d->GetPen(); pen && pen->Mode != TPenMode::pmCopy) {
      TDevicePen copy = *pen;
      copy.Mode = TPenMode::pmCopy;
      d->SetPen(copy);
    }
  AnnounceOldPlace(point);
  PostToOwners(this, MessageCode::Redraw, point);
  PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr);
  MessagePump().ProcessMessages();
}

void TPointEditor::AnnounceOldPlace(TGeometryElement* point) {
  TGeometry* g = PointGeometry(point);
  if (isNew_ || !saved_ || !g) return;
  // Exact comparison is enough: a point that was not changed still holds the very values that were
  // saved.
  if (g->GetX() == savedX_ && g->GetY() == savedY_ && g->Angle == savedAngle_) return;
  // What painted the point out of the picture stays there until the map
  // is drawn again.
  PostToOwners(this, MessageCode::Redraw, nullptr);
}

// Cancels the edit. A new point is freed, while an existing one gets its saved position and angle
// back and goes through Store like an accepted one.
void TPointEditor::PutBackEdited(bool announce) {
  TGeometryElement* point = edited_.get();
  if (!point) return;
  if (isNew_ || !saved_) {
    edited_ = nullptr;
    SetOutput(nullptr);
    FreeElement(point);
    return;
  }
  MoveEditedTo(savedX_, savedY_);
  if (TGeometry* g = PointGeometry(point)) g->Angle = savedAngle_;
  Store(point, announce);
}

void TPointEditor::LetGo() {
  SetInput(nullptr);
  // A point still in edit keeps its output and saved values, so that it can still be put back.
  if (edited_.get()) return;
  SetOutput(nullptr);
  if (TInterpret* in = GetInterpret()) in->SetInput(nullptr);
  saved_ = false;
}

void TPointEditor::OnExternalDeviceEvent(TFenraMessage*& msg, bool& handled) {
  handled = true;
  auto* e = msg ? msg->As<TFenraExternalDeviceEvent>() : nullptr;
  if (!e || EditState == kPointStateNotReady) return;
  int32_t button = 0;
  double x = 0, y = 0;
  // The button starts at 0, so an event that yields no button is not taken for a click.
  ReadTabletPoint(e->Values, button, x, y);
  if (button != kTabletClick) return;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    // A puck read wrong: no box for every point it sends.
    Desktop().Play(DesktopSound::Exclamation);
    PostTextToOwners(this, MessageCode::StatusText, kPointBadTabletPoint);
    return;
  }
  X = x;
  Y = y;
  const int32_t self = HandleOf(this);
  if (EditState == kPointStatePlacing) {
    // The search is made here because a click can come without a mouse move before it, and Press
    // relies on found_.
    FindUnderMouse();
    Press(kPointLeft);
    if (ElementByHandle(self) != this) return;
  } else if (EditState == kStateTurning) {
    targetX_ = x;
    targetY_ = y;
    TurnToTarget();
    if (ElementByHandle(self) != this) return;
  }
  // A tablet click stands for press and release together; it is not silent, so Finish may show the
  // dialog.
  Release(false);
}

void TPointEditor::Destroying() {
  // Freed with its window while a point is in edit: an existing point goes
  // back into the layer where it stood, a new one is dropped.
  try {
    // Keeps DrawPoint from drawing while the editor is being taken down.
    drawing_ = true;
    PutBackEdited(false);
  } catch (const std::exception& ex) {
    // The error is reported and not passed on, so the base class still gets its own Destroying
    // call.
    Report(ex.what());
  }
  TGraphicEditor::Destroying();
}

void RegisterPointEditorModule() { RegisterElementClass(TPointEditor::StaticClass()); }

}  // namespace sulka
