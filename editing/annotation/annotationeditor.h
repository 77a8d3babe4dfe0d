#pragma once
// The label editor of the map window: picks the label under the mouse and
// drags it (with its linked label), turns it, moves the anchor ends of its
// leaders inside their areas, switches its visibility, alternative text and
// style by modifier clicks, and through its dialog (TTextAnnotationDialog)
// adds or detaches anchored areas, copies, deletes, links and unlinks
// labels. The labels of the edited layer, and of the same layer in the
// auxiliary projects, are kept in a quadtree for picking.
//
// Edit states: 0 not ready, 1 picking and moving labels, 2 turning the
// label, 3 choosing areas, 4 moving leader ends.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/grapheditor.h"

namespace sulka {

class TAnnotationAbscissa;
class TCreateTextAnnotation;
class TEntity;
class TFenraMouseEvent;
class TGeometry;
class TGeometryAnnotationCollection;
class TGeometryTextAnnotation;
class TRectEntity;
class TRectEntityQTree;

class TGeometryTextAnnotationEditor : public TGraphicEditor {
  SULKA_CLASS(TGeometryTextAnnotationEditor, TGraphicEditor)
 public:
  TGeometryTextAnnotationEditor() = default;
  explicit TGeometryTextAnnotationEditor(RawInit r) : TGraphicEditor(r) {}

  void RegisterCursors() override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnEndDrag(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  void DrawEdited() override;
  // The label quadtree (and the by-text one) made anew from the layers.
  virtual void PrepareLevels();

  // --- published ---
  const std::string& GetLevelName() const { return levelName_; }
  void SetLevelName(const std::string& line);
  bool ByText = false;
  const std::string& GetByTextLevelName() const { return byTextLevelName_; }
  void SetByTextLevelName(const std::string& line);
  std::string AuxProjectsName;
  std::string AuxLevelName;
  std::string AuxByTextLevelName;
  int32_t PixelTolerance = 0;
  bool NoGeometry = false;
  // Comma lists of style kinds; items that are no numbers are skipped.
  std::string GetStyles() const;
  void SetStyles(const std::string& text);
  std::string GetAltStyles() const;
  void SetAltStyles(const std::string& text);
  bool Link = false;
  const std::string& GetLinkLevelName() const { return linkLevelName_; }
  void SetLinkLevelName(const std::string& line);
  std::string AuxLinkLevelName;
  double LinkDistance = 2;

  // --- for the window and tests ---
  TGeometryTextAnnotation* Edited() const;
  TGeometryTextAnnotation* LinkedLabel() const;
  TRectEntityQTree* LevelTree() const;
  TRectEntityQTree* ByTextTree() const;
  TRectEntity* RedrawRect();

 private:
  bool ToModel(const TFenraMouseEvent* e, double& x, double& y);
  void SetEdited(TGeometryTextAnnotation* label);
  TCreateTextAnnotation* LeaderTool();
  void Measure(TGeometryTextAnnotation* label);
  void UpdateLeaders(TGeometryTextAnnotation* label);
  // The label's box and its leaders' boxes into the redraw rectangle.
  void Extend(TGeometryTextAnnotation* label, bool withLeaders);
  void ResetRect();
  void SendRect();
  void PostModified(TGeometryTextAnnotation* label);
  // The label drawn in the exclusive-or grey, or painted in the colour.
  void DrawLabel(TGeometryTextAnnotation* label, bool xorPen, int32_t color);
  void Paint(TGeometryTextAnnotation* label, int32_t color);
  void Reindex(TGeometryTextAnnotation* label);
  TRectEntityQTree* BuildTree(const char* name, const char* progress, TEntity* level, const std::string& auxLine);
  TEntity* AuxProjects();
  // The auxiliary project the label belongs to; nil for the current one.
  TEntity* AuxProjectOf(TGeometryTextAnnotation* label);
  void ReadLinkDistance();

  void Pick(double x, double y);
  void ChooseArea(double x, double y);
  void PickLeader(double x, double y);
  void RunDialog(TFenraMouseEvent* e);
  void Modifiers(TFenraMouseEvent* e);
  void CycleStyle(TGeometryTextAnnotation* label);
  // False when there is nothing to choose.
  bool CollectCandidates(bool detach);
  void ApplyArea();
  void CopyLabel();
  void DeleteLabel();
  void ToggleLink();
  bool CanBeDeleted(TGeometryTextAnnotation* label);

  std::string levelName_;
  std::string byTextLevelName_;
  std::string linkLevelName_;
  std::vector<int32_t> styles_;
  std::vector<int32_t> altStyles_;
  ElementRef<TEntity> level_;
  ElementRef<TEntity> byTextLevel_;
  ElementRef<TEntity> linkLevel_;
  ElementRef<TRectEntityQTree> levelTree_;
  ElementRef<TRectEntityQTree> byTextTree_;
  ElementRef<TCreateTextAnnotation> leaderTool_;
  ElementRef<TRectEntity> rect_;
  ElementRef<TGeometryTextAnnotation> edited_;
  ElementRef<TGeometryTextAnnotation> linked_;
  ElementRef<TAnnotationAbscissa> leader_;
  ElementRef<TGeometry> area_;
  std::vector<ElementRef<TGeometry>> candidates_;
  bool detach_ = false;
  std::string comparedProperty_;
  double savedAngle_ = 0;
  double lastX_ = 0, lastY_ = 0;
  bool dragging_ = false;
  // A left press on a label that no release or drag end has followed yet.
  bool pressed_ = false;
  bool levelReported_ = false;
  bool lostTold_ = false;
};

void RegisterAnnotationEditorModule();

}  // namespace sulka
