#pragma once
// The vertex editors of line-like geometry on the map window. Clicks add
// points at the growing end of the line, a drag moves a vertex (or, on a
// segment, inserts one and moves it), keys delete, close, reverse and end
// the edit, and points may snap onto other lines. The line editor edits an
// open line, the shape editor an outline drawn as a polygon; the frameless
// line editor and the tools built on it derive from the base here.
//
// Everything the editor shows (the line, its vertex markers, the snap
// circle) is an exclusive-or overlay: it is erased before every change of
// the geometry and drawn again after it.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/grapheditor.h"
#include "editing/editors/overlay.h"

namespace sulka {

class TBooleanTool;
class TPointLineSnapTool;
class TPolyElement;
class TGeometryElement;
class TPolyLineElement;
class TQuickEntity;

// The absolute area of the line taken as a ring, 0 without a line; below
// 1e-7 (a sliver, two vertices) it reads 0.
double RingArea(const TPolyElement* line);

class TPolyElementEditor : public TGraphicEditor {
  SULKA_CLASS(TPolyElementEditor, TGraphicEditor)
 public:
  // The half-size of a vertex marker in pixels, also the hit tolerance.
  static constexpr double kMarker = 3;

  TPolyElementEditor();
  explicit TPolyElementEditor(RawInit r) : TGraphicEditor(r) {}

  // --- overridable, in slot order ---
  // Hit test at the current point: a vertex, a segment, else a snap onto
  // another line; chooses the cursor.
  virtual void HitTest();
  // Stores the working geometry and restarts (the point menu's choice).
  virtual void ConfirmFromMenu();
  // Posts the length text (message 58).
  virtual void ShowStatus();
  // The first step of a drag: a segment under the mouse gets a vertex.
  virtual void BeginDrag();
  // The current point becomes a vertex at the growing end.
  virtual void AddPoint();
  // The pop-up menu of the current point at the screen position.
  virtual void ShowPointMenu(int32_t screenX, int32_t screenY);
  // Ends the edit, asking first when it changed anything; false when the
  // user chose to go on editing.
  virtual bool CancelEdit();
  virtual void RestoreGeometry();
  // Stores the working geometry (when it is a line) and restarts.
  virtual void FinishEdit();
  // Lets the dialog apply its data without showing its form, then finishes.
  virtual void FinishWithDialog();
  virtual void DeleteObject();
  virtual void DeleteCurrentVertex();
  virtual void CloseRing();
  virtual void SwapDirection();
  // The elements of the point finder's tree under its point.
  virtual void CollectFoundElements();
  virtual void EditNextFound() {}
  virtual void EvaluateAllowDelete();
  virtual void EvaluateAllowChangeGeometry();
  // Draws (or erases) what of the overlay depends on the vertex, so that a
  // drag need not redraw a long line whole; here the whole overlay. A
  // descendant that draws more in DrawEdited overrides this as well.
  virtual void DrawAroundVertex(int index) {
    (void)index;
    DrawEdited();
  }

  // --- overrides ---
  void Activate() override;
  void Deactivate() override;
  bool CanCloseActive() override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnExternalDeviceEvent(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void RegisterCursors() override;
  void DrawEdited() override;
  void AnnounceChange() override;
  Owned<TElement> WorkingCopy() override;
  void ShowObjectDialog() override;
  void SelectionDone(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  TPointLineSnapTool* GetSnapTool() const;
  void SetSnapTool(TPointLineSnapTool* tool);
  TBooleanTool* GetAllowDeleteTool() const;
  void SetAllowDeleteTool(TBooleanTool* tool);
  TBooleanTool* GetAllowChangeGeometryTool() const;
  void SetAllowChangeGeometryTool(TBooleanTool* tool);
  bool AllowSwapDirection = false;

  // --- the state of the edit ---
  // The geometry whose vertices are edited (the tool's Output); nil none.
  TPolyElement* Working() const;
  // The feature whose geometry is edited; nil for a bare line.
  TGeometryElement* GetEditedElement() const;
  // The feature's geometry becomes the working geometry.
  void SetEditedElement(TGeometryElement* feature);
  // The vertices taken when an existing object was selected, for undoing
  // the edit; setting them also forgets the current vertex.
  bool HasSavedGeometry() const { return hasSaved_; }
  void SaveGeometry();
  void ForgetSavedGeometry();

  double X = 0;
  double Y = 0;
  int32_t CurrentIndex = -1;
  int32_t HitIndex = -1;
  bool HitOnBody = false;
  bool AtStart = false;
  bool RingClosable = false;
  bool DragStarted = false;
  bool Reversed = false;
  bool FreeToDelete = true;
  bool FreeToChangeGeometry = true;
  // The elements found under the mouse, held without being owned.
  TQuickEntity* GetFoundList();
  const TSnapCircle& SnapCircle() const { return snapCircle_; }

 protected:
  // Replaces the working geometry: one the editor holds as its child is
  // released (freed unless something else keeps it); a geometry nobody
  // holds becomes the editor's child.
  void SetWorking(TPolyElement* geometry);
  // Drops the working geometry, the edited feature and the saved vertices.
  void DropEdit();
  // Whether snapping can catch anything.
  bool CanSnap() const;
  // Runs the snap tool at the current point; 0 nothing, 1 a vertex, 2 a
  // segment. A catch replaces the current point.
  int32_t Snap();
  // The current point from window pixels; false without a projection.
  bool ModelPoint(int32_t px, int32_t py);
  // The snap circle about the window point; (0, 0) erases it.
  void MoveSnapCircle(int32_t px, int32_t py);
  // The vertex where new points go: 0 with AtStart, else the last one.
  int GrowingEnd() const;
  // A refusal of the permission tools: a beep and a status text.
  bool Refuse(bool allowed, const char* text);
  // A new empty line becomes the working geometry (the line and shape
  // editors' new object); the edited feature goes unless kept.
  void StartNewLine(bool keepEdited);
  // The outline in the thin pen, a polygon from three vertices on when
  // asked, with its markers.
  void DrawOutline(bool polygon);
  // The vertex markers and the cross the line and shape editors draw over
  // the outline.
  void DrawMarkers(TOverlayDrawing& drawing);
  // The cross through the growing end that says the ring closes on a drop.
  void DrawRingCross(TOverlayDrawing& drawing, double x, double y);
  // Lets pending window messages run; false when the editor is gone.
  bool ProcessPending(int rounds);
  void DrawSquareMarker(TOverlayDrawing& drawing, double halfPixels, double x, double y);

 private:
  struct SavedVertex {
    double x, y, z;
    uint8_t cs;
  };
  static std::vector<SavedVertex> TakeVertices(const TPolyElement* g);
  // Replaces the vertices of the geometry.
  static void PutVertices(TPolyElement* g, const std::vector<SavedVertex>& vertices);
  template <class T> static T* HeldTool(const ElementRef<TTool>& ref) {
    TTool* t = ref.get();
    return t ? t->As<T>() : nullptr;
  }
  void HoldTool(ElementRef<TTool>& ref, TTool* tool);
  // Lets go of a child of the editor's own (not the held object): freed
  // unless something else holds it too.
  void ReleaseChild(TElement* e);
  // Inverts the orientation bit of the working line in every area of
  // lines that holds it.
  void InvertOrientationInAreas();
  void KeyInEditing(uint16_t key, uint8_t shift, bool& handled);
  void KeyWaiting(uint16_t key, uint8_t shift, bool& handled);
  // The dialog's new feature, if any, becomes the edited one.
  void TakeDialogOutput(TFenraDialog* dialog);

  ElementRef<TTool> snapTool_;
  ElementRef<TTool> allowDeleteTool_;
  ElementRef<TTool> allowChangeTool_;
  ElementRef<TGeometryElement> edited_;
  ElementRef<TQuickEntity> found_;
  std::vector<SavedVertex> saved_;
  bool hasSaved_ = false;
  // A drag the permission tools refused moves nothing.
  bool dragRefused_ = false;
  TSnapCircle snapCircle_;
};

// An open line.
class TPolyLineEditor : public TPolyElementEditor {
  SULKA_CLASS(TPolyLineEditor, TPolyElementEditor)
 public:
  TPolyLineEditor();
  explicit TPolyLineEditor(RawInit r) : TPolyElementEditor(r) {}

  void StartNewObject() override;
  void DrawEdited() override;
  // The segments to the neighbours and the markers of the vertex.
  void DrawAroundVertex(int index) override;
  void OnDragDrop(TFenraMessage*& msg, bool& handled) override;

  // The working geometry's length; 0 without one.
  double GetLength() const;

 private:
  // The vertex and its neighbours, drawn as one path.
  Owned<TPolyLineElement> piece_;
};

// A closed outline, held in a line and drawn as a polygon.
class TShapeEditor : public TPolyElementEditor {
  SULKA_CLASS(TShapeEditor, TPolyElementEditor)
 public:
  TShapeEditor();
  explicit TShapeEditor(RawInit r) : TPolyElementEditor(r) {}

  void StartNewObject() override;
  void DrawEdited() override;
  void ShowStatus() override {}
  void FinishEdit() override;

  double GetLength() const;
  // The working geometry's absolute area; below 1e-7 it reads 0.
  double GetArea() const;
};

void RegisterPolyEditorModule();

}  // namespace sulka
