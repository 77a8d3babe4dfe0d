#pragma once
// The point editor: places, moves, turns and edits the point features of one
// point layer. A click on empty map makes a new point there, a click on a
// point takes it out of the layer; a drag moves it, and the object dialog
// (the point dialog) decides whether it is stored, deleted, put back or
// turned after the mouse. The edited point is drawn by an interpret of its
// own in the reversible not-XOR pen, so it can be drawn over the map and
// taken off again.

#include <cstdint>
#include <string>

#include "editing/editors/grapheditor.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TEntity;
class TGeometry;
class TGeometryElement;

class TPointEditor : public TGraphicEditor {
  SULKA_CLASS(TPointEditor, TGraphicEditor)
 public:
  TPointEditor() = default;
  explicit TPointEditor(RawInit r) : TGraphicEditor(r) {}

  void RegisterCursors() override;
  void Activate() override;
  void DrawEdited() override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnDragDrop(TFenraMessage*& msg, bool& handled) override;
  void OnResize(TFenraMessage*& msg, bool& handled) override;
  // A tablet point with the first puck button is a click at that place.
  void OnExternalDeviceEvent(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  std::string GetInterpretName() const;
  void SetInterpretName(const std::string& name);
  const std::string& GetLevelName() const { return levelName_; }
  void SetLevelName(const std::string& line);
  int32_t PixelTolerance = 0;

  // The current mouse point in model units.
  double X = 0;
  double Y = 0;
  TEntity* Level() const { return level_.get(); }
  TRectEntityQTree* LevelTree() const { return levelTree_.get(); }
  // The point being edited; nil when none.
  TGeometryElement* EditedPoint() const;

 protected:
  void Destroying() override;

 private:
  bool ModelPoint(int32_t px, int32_t py);
  // The point under the current mouse point, as the cursor shows it.
  void FindUnderMouse();
  // A press of the button at the current point (0 left, 1 right).
  void Press(uint8_t button);
  // A release of the left button at the current point.
  void Release(bool silent);
  void Finish(bool silent);
  void DefaultAttributes();
  void TakeNew();
  void TakeExisting(TGeometryElement* point);
  // The point goes into the layer and its index.
  // Announced, the window redraws it and the project counts as changed.
  void Store(TGeometryElement* point, bool announce);
  // The edited point goes back where it was, a new one is dropped.
  void PutBackEdited(bool announce);
  // A point stored elsewhere or turned: the window draws the map anew.
  void AnnounceOldPlace(TGeometryElement* point);
  void LetGo();
  void MoveEditedTo(double x, double y);
  void TurnToTarget();
  // The point drawn once in the background colour: it leaves the picture.
  void PaintOut(TGeometryElement* point);
  void DrawPoint(TGeometryElement* point, bool reversible);
  // Whether the dialog asks for turning the point (its property
  // "AngleChange"; false for a dialog without it).
  bool DialogWantsAngle();
  static TGeometry* PointGeometry(TGeometryElement* point);

  std::string levelName_;
  ElementRef<TEntity> level_;
  ElementRef<TRectEntityQTree> levelTree_;
  ElementRef<TGeometryElement> edited_;
  ElementRef<TElement> found_;
  bool isNew_ = false;
  // The containers an existing point was taken out of.
  std::vector<HeldPlace> places_;
  // Where the point stood and how it was turned before the edit.
  bool saved_ = false;
  double savedX_ = 0, savedY_ = 0, savedAngle_ = 0;
  double targetX_ = 0, targetY_ = 0;
  bool busy_ = false;
  // A release that came while the press was still being handled (the
  // dialog lets messages run then): it is handled once the press is done.
  bool releaseWaiting_ = false;
  bool releaseSilent_ = false;
  bool drawing_ = false;
  bool fontsReported_ = false;
};

void RegisterPointEditorModule();

}  // namespace sulka
